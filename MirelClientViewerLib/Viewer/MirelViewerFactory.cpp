/*
 * Builds the viewer's collaborators, passes them to ViewerManager::create, and then gives the
 * popup, the session alert and the notification manager the finished viewer they could not have
 * had earlier.
 */
#include "Viewer/MirelViewerFactory.h"

#include "Adapter/ProtocolAdapterFactory.h"
#include "Layout/DisplayLayoutManager.h"
#include "Notifications/NotificationBoxViewControllerFactory.h"
#include "Notifications/NotificationManager.h"
#include "Notifications/SessionAlertBoxViewControllerFactory.h"
#include "Notifications/SessionAlertWindowController.h"
#include "Viewer/ViewerManager.h"
#include "Windows/PopupWindowController.h"
#include "Windows/WindowControllerFactory.h"

namespace skyloom {

std::shared_ptr<MirelViewer> MirelViewerFactory::create() {
    auto protocolAdapterFactory = std::make_shared<ProtocolAdapterFactory>();
    auto windowControllerFactory = std::make_shared<WindowControllerFactory>();
    auto popup = std::make_shared<PopupWindowController>();
    auto sessionAlert = std::make_shared<SessionAlertWindowController>();
    auto displayLayoutManager = std::make_shared<DisplayLayoutManager>();
    auto notificationManager = std::make_shared<NotificationManager>();
    // The popup, session alert and notification manager are passed as copies because they are
    // configured below; the pointers nothing here uses again are moved.
    auto viewer = ViewerManager::create(std::move(protocolAdapterFactory), std::move(windowControllerFactory), popup,
                                        sessionAlert, std::move(displayLayoutManager), notificationManager);
    // Configuring has to follow create, which returns the viewer these calls need. The layout
    // manager is absent here because create configures it itself.
    popup->configure(viewer, notificationManager, std::make_shared<NotificationBoxViewControllerFactory>());
    sessionAlert->configure(viewer, std::make_shared<SessionAlertBoxViewControllerFactory>());
    notificationManager->configure(viewer, popup);
    return viewer;
}

} // namespace skyloom
