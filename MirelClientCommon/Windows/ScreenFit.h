#pragma once

#include <QRect>

#include <vector>

class QWidget;

namespace skyloom {

// Where a window may be shown: inside the free area of one screen (its available geometry, without the desktop's
// panels), so that its title bar, its menu bar and its edges can be reached. Frames and areas are in the windowing
// system's coordinates (origin at the top left of the virtual desktop, y down).
class ScreenFit {
public:
    // The frame a window gets on screens with the given free areas. A frame wholly inside one area stays as it is.
    // Any other frame goes onto the area it overlaps most (the nearest area when it overlaps none; the first of
    // equals), shrunk to that area's size where it is larger, and moved only as far as it must to lie inside it.
    // Without areas the frame stays as it is.
    static QRect fitted(const QRect& frame, const std::vector<QRect>& areas);

    // The free areas of the application's screens, the primary screen's first.
    static std::vector<QRect> availableAreas();

    // Moves a top-level window, and shrinks it as far as its minimum size allows, so that its frame lies inside the
    // free area of a screen; a full-screen or maximised window is left to the window manager. On Wayland the
    // compositor places every window itself and ignores the move; the shrink still keeps a window no larger than the
    // screen. Main thread only.
    static void keepOnScreen(QWidget* window, const std::vector<QRect>& areas = availableAreas());
};

} // namespace skyloom
