#pragma once

#include <QRect>
#include <QtGlobal>

#include <vector>

class QScreen;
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

    // The screen's geometry and its available geometry in the logical pixels of the windows shown on it. Where the
    // compositor lays its outputs out in device pixels (OutputLayout), the toolkit's geometry counts device pixels
    // while a window takes the screen's ratio of them for each of its logical pixels: each keeps its place from the
    // screen's corner, and its size is the logical pixels that fit in it. Elsewhere they are the toolkit's.
    static QRect geometry(const QScreen& screen);
    static QRect availableGeometry(const QScreen& screen);

    // The part of the screen that windows may use: its available geometry. Wayland tells an application no panel
    // (the available geometry is the whole screen), while the compositor keeps new windows clear of its panels: there
    // a band of kPanelRoom is left at the top and at the bottom, where the desktops put theirs. In logical pixels, as
    // availableGeometry().
    static QRect freeArea(const QScreen& screen);
    static constexpr int kPanelRoom = 48;
    // An area of a scaled screen, given in its device pixels, as the logical pixels that lie wholly on it: `ratio`
    // device pixels to a logical pixel, counted from the screen's corner, which is at deviceCorner in device pixels and
    // at logicalCorner in logical ones. The free area takes the screen's exact device extent from the platform.
    static QRect inWholeDevicePixels(const QRect& device, const QPoint& deviceCorner, const QPoint& logicalCorner,
                                     qreal ratio);

    // Whether the window system places the windows itself and tells the application nowhere where they are (Wayland):
    // a window's position there is the toolkit's guess, and a move does nothing.
    static bool windowSystemPlacesWindows();

    // The screen that a new window of the application opens on: the screen of the window the user works in, which
    // is where the compositor puts new windows; the primary screen when no window of the application has the focus.
    static QScreen* screenInUse();

    // Moves a top-level window, and shrinks it as far as its minimum size allows, so that its frame lies inside the
    // free area of a screen; a full-screen or maximised window is left to the window manager. Where the window system
    // places the windows itself, the window is taken to lie on the free area of the screen it is shown on (the one it
    // will open on, while hidden), whatever its position says: it is only shrunk to that area. Main thread only.
    static void keepOnScreen(QWidget* window, const std::vector<QRect>& areas = availableAreas());
};

} // namespace skyloom
