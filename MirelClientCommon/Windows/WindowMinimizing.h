#pragma once

class QWidget;

namespace skyloom {

// How the client puts one of its windows out of the way and brings it back. On X11 it minimises the window and later
// un-minimises it. Wayland's shell lets an application minimise its window but has no request that brings it back,
// and never tells the application that its window is minimised: there a window the client must bring back is hidden
// instead, and its show brings it back. A window the user minimised through the desktop stays the desktop's to bring
// back on Wayland: the client still sees it as shown. Main thread only.
class WindowMinimizing {
public:
    WindowMinimizing() = delete;

    // Whether the client can bring back a window that it minimised: everywhere but on Wayland.
    static bool canBringBackMinimized();

    // Minimises the window where the client can bring it back, else hides it.
    static void putAway(QWidget& window);

    // Ends the window's minimised state where the client can; elsewhere it does nothing, as nothing can. The caller
    // shows, raises and activates the window as it needs.
    static void unminimize(QWidget& window);

    // Ends the minimised state of a window that the client must bring back, everywhere: on Wayland a window that the
    // client minimised at the user's word (the Minimize menu item) is hidden, as a window mapped anew comes back
    // un-minimised. The caller shows it. One that the user minimised through the desktop stays out of reach there.
    static void bringBack(QWidget& window);
};

} // namespace skyloom
