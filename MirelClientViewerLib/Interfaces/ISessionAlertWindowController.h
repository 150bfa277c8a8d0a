#pragma once

#include "Models/ViewerInfoJobItem.h"

#include <memory>

class QWidget;

namespace skyloom {

class IViewerManager;
// Declared with the session-alert window.
class ISessionAlertBoxViewControllerFactory;

// The window that alerts the user to the end of the session. Main thread only.
class ISessionAlertWindowController {
public:
    virtual ~ISessionAlertWindowController() = default;

    // The viewer is held weakly: it owns the window.
    virtual void
    configure(std::weak_ptr<IViewerManager> delegate,
              std::shared_ptr<ISessionAlertBoxViewControllerFactory> sessionAlertViewControllerFactory) = 0;
    // Null before the window exists. Owned by the controller.
    virtual QWidget* getWindow() const = 0;
    virtual void showSessionAlertWindow(const std::shared_ptr<const ViewerInfoJobItem>& infoJobItem) = 0;
    virtual void close() = 0;
};

} // namespace skyloom
