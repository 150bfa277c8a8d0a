#pragma once

#include <QMargins>

class QWidget;

namespace skyloom {

// The window system frames a top-level window in its own time once it is shown; until then a fit into a screen's free
// area took the window's inside for its frame, and the frame reaches past the area by its title bar and borders. A fit
// notes the frame's margins it counted with, and the window is due another fit once they differ: the window system has
// framed it since. A user's move or resize leaves the margins as they are, and the window where the user put it.
class FramedFit {
public:
    // What the window system's frame adds around the window's inside; nothing until it has framed the window.
    static QMargins frameMargins(const QWidget& window);

    // Whether the window's frame differs from the one its last fit counted with.
    bool isDue(const QWidget& window) const { return frameMargins(window) != fFitted; }
    // Notes the window's frame as the one the fit under way counts with; its margins.
    QMargins fitting(const QWidget& window);
    // The window lost its frame (full screen): whatever frame it gets next is a new one.
    void forget() { fFitted = {}; }

private:
    QMargins fFitted;
};

} // namespace skyloom
