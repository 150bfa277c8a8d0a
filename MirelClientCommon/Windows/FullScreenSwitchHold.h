#pragma once

class QWidget;

namespace skyloom {

// Qt 6.4's Wayland plugin takes the state of a configure the moment it arrives, and its size only on the loop's next
// turn. A paint in between (a streamed frame) drops the title bar the plugin draws itself where the compositor draws
// none (GNOME's) for full screen while the window keeps its old size, and that smaller picture goes out with the
// acknowledgement of full screen: mutter centres it on the output and leaves the full-screen window there once it has
// grown, its right and bottom edges beyond the output. A window about to switch is not painted until its new size
// reaches it, nor for longer than a second where the compositor answers with none (the switch refused).
// Main thread only.
class FullScreenSwitchHold {
public:
    FullScreenSwitchHold() = delete;

    // Holds the window's painting where a switch needs it: on Wayland, for a window shown already (a new window takes
    // its first configure at once).
    static void holdPainting(QWidget* window);

    // Holds the window's painting until its size changes, kMaxHoldMs at most; again while held does nothing.
    static void holdUntilResized(QWidget* window);

    static constexpr int kMaxHoldMs = 1000;
};

} // namespace skyloom
