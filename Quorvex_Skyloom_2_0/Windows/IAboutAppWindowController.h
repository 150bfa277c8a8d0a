#pragma once

class QWidget;

namespace skyloom {

// The About window, as the window manager reaches it.
class IAboutAppWindowController {
public:
    virtual ~IAboutAppWindowController() = default;

    // The window, made and prepared on first use; kept by the controller.
    virtual QWidget* getWindow() = 0;
};

} // namespace skyloom
