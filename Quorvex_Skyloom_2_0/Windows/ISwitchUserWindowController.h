#pragma once

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace skyloom {

class ISkyloomClientManager;

// The user-switch window, as the window manager reaches it. The window
// manager configures it with the instance's current user list before each
// showing.
class ISwitchUserWindowController {
public:
    virtual ~ISwitchUserWindowController() = default;

    // Brings the window to the front with the buttons of the current user list.
    virtual void show() = 0;
    virtual void configure(std::shared_ptr<ISkyloomClientManager> skyloomClientManager,
                           std::vector<std::string> instanceUsers) = 0;
    // Closes the window and returns it to its first tab.
    virtual void closeWindow() = 0;
    virtual QWidget* getWindow() = 0;
};

} // namespace skyloom
