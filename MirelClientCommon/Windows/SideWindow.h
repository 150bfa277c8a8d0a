#pragma once

class QWidget;

namespace skyloom {

// A window the user opens from one of the application's main windows (the file browser of a streaming window) that
// is nevertheless not the transient of that window. A transient belongs to its window's modal hierarchy: a dialog over
// either would block both, though the user works in the two side by side. Such a window says here that it is no main
// window itself, which its lack of a transient parent would otherwise suggest. Main thread.
class SideWindow {
public:
    SideWindow() = delete;

    static void mark(QWidget& window);
    static bool is(const QWidget& window);
};

} // namespace skyloom
