#pragma once

#include "Navigation/INavigatorSetter.h"

#include <memory>
#include <string>

namespace skyloom {

class IApplicationMenuManager;
class INavigationController;
class IViewController;

// The main window, as the window manager and the pages drive it. Main thread only.
class INavigationWindowController : public INavigatorSetter {
public:
    // The navigation controller; asking before the factory set it is a programming error.
    virtual std::shared_ptr<INavigationController> navigator() const = 0;
    virtual std::shared_ptr<IApplicationMenuManager> menuManager() const = 0;
    virtual void setCurrentViewController(const std::shared_ptr<IViewController>& page) = 0;
    virtual void centerWindow() = 0;
    virtual void goBack() = 0;
    virtual void showWindow() = 0;
    // Closes the window without asking whether the route allows it.
    virtual void closeWindow() = 0;
    // Shows the window again, closed or put away.
    virtual void restoreWindow() = 0;
    // Puts the window away until restoreWindow(): minimised, or hidden where the platform could not bring a minimised
    // window back (WindowMinimizing).
    virtual void minimizeWindow() = 0;
    virtual bool isWindowVisible() const = 0;
    virtual void updateLocalizedTexts(const std::string& language) = 0;
    virtual void setCloseButtonEnabled(bool enabled) = 0;
};

} // namespace skyloom
