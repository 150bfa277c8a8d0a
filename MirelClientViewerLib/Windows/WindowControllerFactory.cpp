/*
 * Builds the viewer's window and view controllers and hands them out as interface pointers, so
 * callers need not know the concrete classes. The screen provider taken at construction is the one
 * piece of state, shared by the streaming windows and monitor pickers made here. Managers arrive
 * with each call and are passed on without being stored, so this factory never extends their
 * lifetime.
 */
#include "Windows/WindowControllerFactory.h"

#include "FileBrowser/FileStorageManagerViewController.h"
#include "FileBrowser/FileStorageManagerWindowController.h"
#include "UserSettings/SidebarViewController.h"
#include "UserSettings/UserSettingsPages.h"
#include "UserSettings/UserSettingsWindowController.h"
#include "Views/StreamingViewController.h"
#include "Windows/SelectedMonitorsWindowController.h"
#include "Windows/StreamingPerformanceWindowController.h"
#include "Windows/StreamingWindowController.h"

namespace skyloom {

WindowControllerFactory::WindowControllerFactory(std::shared_ptr<const ScreenProvider> screenProvider)
    : fScreenProvider(std::move(screenProvider)) {}

std::shared_ptr<IStreamingWindowController>
WindowControllerFactory::createStreamingWindowController(std::optional<QPointF> initialOrigin, bool isMainWindow,
                                                         std::weak_ptr<IViewerManager> viewerManager,
                                                         const ViewerSize& initialContentSize) {
    auto controller = std::make_shared<StreamingWindowController>(fScreenProvider);
    // Configuring happens before the pointer is handed out, so a caller never sees a half-set-up
    // window. An absent origin is passed on as it is, and the manager goes in as a weak pointer.
    controller->configure(initialOrigin, isMainWindow, std::move(viewerManager),
                          std::make_shared<StreamingViewController>(), initialContentSize);
    return controller;
}

std::shared_ptr<IFileStorageManagerWindowController>
WindowControllerFactory::createFileStorageManagerWindowController() {
    return std::make_shared<FileStorageManagerWindowController>();
}

std::shared_ptr<IUserSettingsWindowController> WindowControllerFactory::createUserSettingsWindowController() {
    return std::make_shared<UserSettingsWindowController>();
}

std::vector<std::shared_ptr<SidebarButtonConfiguration>>
WindowControllerFactory::createUserSettingsPages(std::weak_ptr<IViewerManager> viewerManager) {
    return user_settings_pages::makePages(viewerManager);
}

std::shared_ptr<IStreamingPerformanceWindowController>
WindowControllerFactory::createStreamingPerformanceWindowController() {
    return std::make_shared<StreamingPerformanceWindowController>();
}

std::shared_ptr<ISelectedMonitorsWindowController> WindowControllerFactory::createSelectedMonitorsWindowController() {
    return std::make_shared<SelectedMonitorsWindowController>(fScreenProvider);
}

std::shared_ptr<IFileStorageManagerViewController> WindowControllerFactory::createFileStorageManagerViewController(
    std::weak_ptr<IViewerManager> viewerManager, std::weak_ptr<INotificationManager> notificationManager) {
    // The two managers are treated differently: the viewer manager stays weak, while the
    // notification manager is locked here, once. If it has already expired, the view controller is
    // given a null pointer.
    return std::make_shared<FileStorageManagerViewController>(std::move(viewerManager), notificationManager.lock());
}

} // namespace skyloom
