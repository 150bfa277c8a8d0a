/*
 * Abstract factory that gives the viewer its windows and settings pages as shared pointers to
 * interfaces. The streaming window's call takes the origin, main-window flag, viewer and size
 * because it passes them on to the window's own configure(). The other window calls take no
 * arguments, so the caller must configure those windows itself. The viewer is passed weakly
 * because it owns what is made here, and a strong pointer back would keep both alive for good.
 */
#pragma once

#include "Interfaces/IFileStorageManagerWindowController.h"
#include "Interfaces/ISelectedMonitorsWindowController.h"
#include "Interfaces/IStreamingPerformanceWindowController.h"
#include "Interfaces/IStreamingWindowController.h"
#include "Interfaces/IUserSettingsWindowController.h"
#include "Interfaces/SidebarButtonConfiguration.h"
#include "ViewerModels/ViewerSize.h"

#include <QPointF>

#include <memory>
#include <optional>
#include <vector>

namespace skyloom {

class IViewerManager;
class INotificationManager;

// Makes the viewer's windows and settings pages. Only the streaming window
// comes back configured. Main thread only.
class IWindowControllerFactory {
public:
    virtual ~IWindowControllerFactory() = default;

    virtual std::shared_ptr<IStreamingWindowController>
    createStreamingWindowController(std::optional<QPointF> initialOrigin, bool isMainWindow,
                                    std::weak_ptr<IViewerManager> viewerManager,
                                    const ViewerSize& initialContentSize) = 0;
    virtual std::shared_ptr<IFileStorageManagerWindowController> createFileStorageManagerWindowController() = 0;
    virtual std::shared_ptr<IUserSettingsWindowController> createUserSettingsWindowController() = 0;
    // The result has the type that IUserSettingsWindowController::configure() takes, so pages are
    // made first and then handed to the settings window.
    virtual std::vector<std::shared_ptr<SidebarButtonConfiguration>>
    createUserSettingsPages(std::weak_ptr<IViewerManager> viewerManager) = 0;
    virtual std::shared_ptr<IStreamingPerformanceWindowController> createStreamingPerformanceWindowController() = 0;
    virtual std::shared_ptr<ISelectedMonitorsWindowController> createSelectedMonitorsWindowController() = 0;
    virtual std::shared_ptr<IFileStorageManagerViewController>
    createFileStorageManagerViewController(std::weak_ptr<IViewerManager> viewerManager,
                                           std::weak_ptr<INotificationManager> notificationManager) = 0;
};

} // namespace skyloom
