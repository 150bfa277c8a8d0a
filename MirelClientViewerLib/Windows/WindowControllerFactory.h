#pragma once

#include "Interfaces/IWindowControllerFactory.h"
#include "Screens/ScreenProvider.h"

namespace skyloom {

// The viewer's one maker of windows. Each call returns new objects owned by
// the caller; only the streaming window comes back configured, with a
// streaming view controller of its own. The streaming windows and the monitor
// picker see the screens of the given provider. Main thread only.
class WindowControllerFactory : public IWindowControllerFactory {
public:
    // Without a provider the streaming windows use the application's screens.
    explicit WindowControllerFactory(std::shared_ptr<const ScreenProvider> screenProvider = nullptr);

    std::shared_ptr<IStreamingWindowController>
    createStreamingWindowController(std::optional<QPointF> initialOrigin, bool isMainWindow,
                                    std::weak_ptr<IViewerManager> viewerManager,
                                    const ViewerSize& initialContentSize) override;
    std::shared_ptr<IFileStorageManagerWindowController> createFileStorageManagerWindowController() override;
    std::shared_ptr<IUserSettingsWindowController> createUserSettingsWindowController() override;
    std::vector<std::shared_ptr<SidebarButtonConfiguration>>
    createUserSettingsPages(std::weak_ptr<IViewerManager> viewerManager) override;
    std::shared_ptr<IStreamingPerformanceWindowController> createStreamingPerformanceWindowController() override;
    std::shared_ptr<ISelectedMonitorsWindowController> createSelectedMonitorsWindowController() override;
    std::shared_ptr<IFileStorageManagerViewController>
    createFileStorageManagerViewController(std::weak_ptr<IViewerManager> viewerManager,
                                           std::weak_ptr<INotificationManager> notificationManager) override;

private:
    std::shared_ptr<const ScreenProvider> fScreenProvider;
};

} // namespace skyloom
