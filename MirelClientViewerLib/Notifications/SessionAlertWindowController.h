#pragma once

#include "Interfaces/ISessionAlertWindowController.h"
#include "Logging/LogManager.h"

#include <QPointer>

namespace skyloom {

class FloatingWindow;
class SessionAlertBoxViewController;

// Shows a session alert in a small borderless window one level above the main streaming window, centred on it.
// Each alert gets a fresh box; a box that a newer alert replaces, or whose window is closed, stops counting down,
// so an old countdown never closes a newer alert. Main thread only.
class SessionAlertWindowController : public ISessionAlertWindowController,
                                     public std::enable_shared_from_this<SessionAlertWindowController> {
public:
    SessionAlertWindowController();
    ~SessionAlertWindowController() override;

    void configure(std::weak_ptr<IViewerManager> delegate,
                   std::shared_ptr<ISessionAlertBoxViewControllerFactory> sessionAlertViewControllerFactory) override;
    QWidget* getWindow() const override;
    void showSessionAlertWindow(const std::shared_ptr<const ViewerInfoJobItem>& infoJobItem) override;
    void close() override;

    // The box on show; null before the first alert.
    SessionAlertBoxViewController* currentBox() const;

private:
    // Takes ownership of the box.
    void show(SessionAlertBoxViewController* box);

    LoggerPtr logger = LogManager::defaultLogger();
    std::weak_ptr<IViewerManager> viewerManager;
    std::shared_ptr<ISessionAlertBoxViewControllerFactory> sessionAlertViewControllerFactory;
    // Also deleted with the streaming window once attached to it.
    QPointer<FloatingWindow> fWindow;
};

} // namespace skyloom
