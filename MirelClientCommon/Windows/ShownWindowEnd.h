#pragma once

namespace skyloom {

// A window whose native window the toolkit ends while the window stays shown has it unmapped first, as a hide unmaps
// it. The toolkit does so when the first widget that draws through the graphics stack (a web view's) comes into a
// shown window that draws in memory: it ends the window's native window and makes one that draws through that stack,
// and the window stays shown. Whatever the order of making, placing and focusing that widget, the window it comes into
// is the one that has the keyboard (the page that shows it was just brought forward in it).
// Qt 6.4's Wayland plugin, ending a native window, first frees the title bar it draws itself where the compositor
// draws none (GNOME's) and only then lets the keyboard go from the window; letting it go redraws the title bar of the
// window that lost it, the freed one: the client dies, or not, as the freed memory was reused meanwhile. A window
// unmapped first lets the keyboard go while its title bar is whole, and its end finds nothing more to let go.
// Main thread only.
class ShownWindowEnd {
public:
    ShownWindowEnd() = delete;

    // From now on, for the life of the application; again does nothing.
    static void unmapFirst();
};

} // namespace skyloom
