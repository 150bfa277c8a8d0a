/*
 * Replaces the factory of the viewer's window and view controllers with a gMock mock, so that a
 * test decides which controllers the code under test receives and can check that a window was
 * asked for. It creates nothing itself: each method hands back what the test has set up for it.
 */
#pragma once

#include "Interfaces/IWindowControllerFactory.h"

#include <gmock/gmock.h>

namespace skyloom {

class MockWindowControllerFactory : public IWindowControllerFactory {
public:
    MOCK_METHOD(std::shared_ptr<IStreamingWindowController>, createStreamingWindowController,
                (std::optional<QPointF>, bool, std::weak_ptr<IViewerManager>, const ViewerSize&), (override));
    MOCK_METHOD(std::shared_ptr<IFileStorageManagerWindowController>, createFileStorageManagerWindowController, (),
                (override));
    MOCK_METHOD(std::shared_ptr<IUserSettingsWindowController>, createUserSettingsWindowController, (), (override));
    // Without an action set, gMock returns a default-constructed value: an empty vector here, a
    // null pointer from the methods that return a shared_ptr.
    MOCK_METHOD(std::vector<std::shared_ptr<SidebarButtonConfiguration>>, createUserSettingsPages,
                (std::weak_ptr<IViewerManager>), (override));
    MOCK_METHOD(std::shared_ptr<IStreamingPerformanceWindowController>, createStreamingPerformanceWindowController, (),
                (override));
    MOCK_METHOD(std::shared_ptr<ISelectedMonitorsWindowController>, createSelectedMonitorsWindowController, (),
                (override));
    MOCK_METHOD(std::shared_ptr<IFileStorageManagerViewController>, createFileStorageManagerViewController,
                (std::weak_ptr<IViewerManager>, std::weak_ptr<INotificationManager>), (override));
};

} // namespace skyloom
