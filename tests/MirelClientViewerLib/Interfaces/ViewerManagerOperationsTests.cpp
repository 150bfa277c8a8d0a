#include "Interfaces/ViewerManagerOperations.h"
#include "MirelClientViewerLib/Support/MockDisplayLayoutManager.h"
#include "MirelClientViewerLib/Support/MockMirelViewerDelegate.h"
#include "MirelClientViewerLib/Support/MockStreamingWindowController.h"
#include "MirelClientViewerLib/Support/MockViewerManager.h"
#include "Threading/MainThread.h"

#include <QTest>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <thread>
#include <type_traits>

namespace skyloom::viewer_operations {
namespace {

// The shared mocks stand in for every requirement of their interfaces.
static_assert(!std::is_abstract_v<MockViewerManager>);
static_assert(!std::is_abstract_v<MockDisplayLayoutManager>);
static_assert(!std::is_abstract_v<MockStreamingWindowController>);
static_assert(!std::is_abstract_v<MockMirelViewerDelegate>);

using ::testing::InSequence;
using ::testing::Return;
using ::testing::StrictMock;

TEST(ViewerManagerOperationsTests, TransitionViewReachesEveryWindowInOrder) {
    auto main = std::make_shared<StrictMock<MockStreamingWindowController>>();
    auto second = std::make_shared<StrictMock<MockStreamingWindowController>>();
    StrictMock<MockDisplayLayoutManager> layoutManager;
    EXPECT_CALL(layoutManager, windowControllers())
        .WillOnce(Return(MockDisplayLayoutManager::Controllers{main, second}))
        .WillOnce(Return(MockDisplayLayoutManager::Controllers{}));
    {
        InSequence order;
        EXPECT_CALL(*main, updateTransitionView(true, "Reconnecting", true));
        EXPECT_CALL(*second, updateTransitionView(true, "Reconnecting", true));
    }
    updateTransitionView(layoutManager, true, "Reconnecting", true);
    // Without windows nothing is reached.
    updateTransitionView(layoutManager, false, "", false);
}

TEST(ViewerManagerOperationsTests, StreamingWindowIsTheMainControllersWindow) {
    StrictMock<MockDisplayLayoutManager> layoutManager;
    auto main = std::make_shared<StrictMock<MockStreamingWindowController>>();
    QWidget window;
    EXPECT_CALL(layoutManager, mainWindowController())
        .WillOnce(Return(nullptr))
        .WillOnce(Return(main))
        .WillOnce(Return(main));
    EXPECT_CALL(*main, window()).WillOnce(Return(nullptr)).WillOnce(Return(&window));
    EXPECT_EQ(getStreamingWindow(layoutManager), nullptr);
    EXPECT_EQ(getStreamingWindow(layoutManager), nullptr);
    EXPECT_EQ(getStreamingWindow(layoutManager), &window);
}

TEST(ViewerManagerOperationsTests, SwitchUserAndRememberAVWithAndWithoutCollaborators) {
    triggerSwitchUser(nullptr);
    auto delegate = std::make_shared<StrictMock<MockMirelViewerDelegate>>();
    EXPECT_CALL(*delegate, onSwitchUserTriggered());
    triggerSwitchUser(delegate);

    EXPECT_FALSE(isRememberAVSettingsEnabled(nullptr));
    auto configuration = std::make_shared<ViewerConfiguration>();
    EXPECT_FALSE(isRememberAVSettingsEnabled(configuration));
    configuration->viewerUserSettings->RememberAVSettingsForEachSession = true;
    EXPECT_TRUE(isRememberAVSettingsEnabled(configuration));
    configuration->viewerUserSettings = nullptr;
    EXPECT_FALSE(isRememberAVSettingsEnabled(configuration));
}

TEST(ViewerManagerOperationsTests, RefreshFromAWorkerRunsOnTheMainThreadRelativeModeFirst) {
    auto layoutManager = std::make_shared<StrictMock<MockDisplayLayoutManager>>();
    std::vector<std::string> steps;
    QThread* ranOn = nullptr;
    EXPECT_CALL(*layoutManager, refreshToolbars()).WillOnce([&] {
        steps.push_back("refreshToolbars");
        ranOn = QThread::currentThread();
    });
    std::thread worker([&] {
        refreshToolbar(layoutManager, [&] { steps.push_back("relativeMouseMode"); });
        // Handed to the main thread, which is waiting for this worker: not run yet.
        EXPECT_TRUE(steps.empty());
    });
    worker.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return steps.size() == 2; }, 5000));
    EXPECT_EQ(steps, (std::vector<std::string>{"relativeMouseMode", "refreshToolbars"}));
    EXPECT_EQ(ranOn, QThread::currentThread());
}

TEST(ViewerManagerOperationsTests, RefreshOnTheMainThreadRunsAtOnceAndSkipsAGoneManager) {
    auto layoutManager = std::make_shared<StrictMock<MockDisplayLayoutManager>>();
    EXPECT_CALL(*layoutManager, refreshToolbars());
    bool updated = false;
    refreshToolbar(layoutManager, [&] { updated = true; });
    EXPECT_TRUE(updated);

    std::weak_ptr<IDisplayLayoutManager> gone;
    {
        auto shortLived = std::make_shared<StrictMock<MockDisplayLayoutManager>>();
        gone = shortLived;
    }
    updated = false;
    refreshToolbar(gone, [&] { updated = true; });
    EXPECT_TRUE(updated);
}

} // namespace
} // namespace skyloom::viewer_operations
