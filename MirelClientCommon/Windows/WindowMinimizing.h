#pragma once

class QWidget;

namespace skyloom {

// How the client puts one of its windows out of the way and brings it back. On X11 it minimises the window and later
// un-minimises it. Wayland's shell lets an application minimise its window but has no request that brings it back,
// and never tells the application that its window is minimised: there the client remembers the windows that it
// minimised itself, at the user's word, and brings such a window back by mapping it anew (hide, then show); a window
// it puts away for its own reasons is hidden instead, and its show brings it back. A window the user minimised through
// the desktop (a compositor's own title bar) stays the desktop's to bring back on Wayland: the client still sees it as
// shown. Main thread only.
class WindowMinimizing {
public:
    WindowMinimizing() = delete;

    // Whether the client can bring back a window that it minimised without mapping it anew: everywhere but on Wayland.
    static bool canBringBackMinimized();

    // The user's own minimise (the Minimize menu item), on every platform, so that the desktop's task bar or dock
    // offers the window back; on Wayland the window is remembered as minimised until it is brought back.
    static void minimize(QWidget& window);

    // Minimises the window where the client can bring it back, else hides it.
    static void putAway(QWidget& window);

    // Whether the window is minimised as far as the client can tell: by the toolkit's word, or, on Wayland, because
    // the client minimised it and has not brought it back since.
    static bool isMinimized(const QWidget& window);

    // Ends the window's minimised state where the client can without mapping it anew; elsewhere it does nothing. The
    // caller shows, raises and activates the window as it needs.
    static void unminimize(QWidget& window);

    // Ends the minimised state of a window that the client must bring back, everywhere: on Wayland a window that the
    // client minimised is hidden, as a window mapped anew comes back un-minimised. The caller shows it. One that the
    // user minimised through the desktop stays out of reach there.
    static void bringBack(QWidget& window);
};

} // namespace skyloom
