#include "MirelClientViewerLib/Viewer/ViewerManagerFixture.h"

#include "MirelClientViewerLib/Support/MockNotificationManager.h"

#include "Notifications/NotificationBoxViewControllerFactory.h"
#include "Views/StreamingTransitionView.h"
#include "Windows/PopupWindowController.h"

#include <QSignalSpy>
#include <QWindow>

#include <cmath>
#include <functional>

namespace skyloom::test {
namespace {

using ::testing::_;
using WindowAction = ViewerStreamingWindowStateAction;
using Instance = simulator::StreamingInstanceServer;

std::string describe(const ViewerRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

bool sameFrame(const ViewerRect& a, const ViewerRect& b) {
    return std::abs(a.x - b.x) <= 2 && std::abs(a.y - b.y) <= 2 && std::abs(a.width - b.width) <= 1 &&
           std::abs(a.height - b.height) <= 1;
}

class ViewerFullscreen : public ViewerManagerFixture {
protected:
    // The test screens start where the desktop's own screen is, so that a full-screen window is as large as the
    // screen it stands for.
    ViewerFullscreen() {
        screens->setScreens({{"Main", {0, 0, 800, 800}, 1.0}});
        ON_CALL(*delegate, onStreamingWindowStatusChanged(_))
            .WillByDefault([this](const ViewerStreamingWindowState& state) { reportedStates.push_back(state); });
    }

    std::vector<std::shared_ptr<StreamingWindowController>> windows() const {
        std::vector<std::shared_ptr<StreamingWindowController>> all;
        for (const auto& controller : layoutManager->windowControllers()) {
            all.push_back(std::dynamic_pointer_cast<StreamingWindowController>(controller));
        }
        return all;
    }

    // Every window settled: the layout request ended and each window is (or is not) in full screen.
    bool settled(std::size_t count, bool fullscreen) const {
        const auto all = windows();
        return all.size() == count && !layoutManager->isRequestDisplayLayoutInProgress() &&
               std::all_of(all.begin(), all.end(), [&](const auto& w) { return w && w->isFullscreen() == fullscreen; });
    }

    bool transitionShown() const {
        auto* transition = mainWindow()->window()->findChild<StreamingTransitionView*>();
        return transition && transition->isVisible();
    }

    std::vector<ViewerStreamingWindowState> reportedStates;
};

TEST_F(ViewerFullscreen, WindowCommandsNeedAVisibleStreamingWindowAndOnlyTheTogglesChangeIt) {
    const auto hidden = viewer->updateStreamingWindowState(WindowAction::toggleFullscreen);
    EXPECT_FALSE(hidden.success);
    EXPECT_EQ(hidden.errorMessage, std::nullopt);

    startStreaming();
    for (const auto action : {WindowAction::minimize, WindowAction::activate, WindowAction::deactivate}) {
        SCOPED_TRACE(std::string(description(action)));
        EXPECT_TRUE(viewer->updateStreamingWindowState(action).success);
        EXPECT_TRUE(mainWindow()->isVisible());
        EXPECT_FALSE(mainWindow()->isFullscreen());
    }
}

TEST_F(ViewerFullscreen, OneScreenGoesFullScreenWithANewLayoutAndBackToItsFrame) {
    startStreaming();
    const auto main = mainWindow();
    QSignalSpy answered(&harness.server(), &Instance::layoutAnswered);
    // A window that fits the desktop's screen, which the test screens do not describe.
    main->window()->resize(640, 420);
    ASSERT_TRUE(waitUntil([&] { return !answered.isEmpty() && settled(1, false) && !transitionShown(); }));
    answered.clear();
    const auto before = main->getWindowFrame();

    ASSERT_TRUE(viewer->updateStreamingWindowState(WindowAction::toggleFullscreen).success);
    // The automatic resolution covers the window first; the change follows without blocking this thread.
    EXPECT_TRUE(transitionShown());
    EXPECT_FALSE(main->isFullscreen());
    ASSERT_TRUE(waitUntil([&] { return settled(1, true) && !answered.isEmpty() && !transitionShown(); }));
    EXPECT_EQ(layoutManager->getFullScreenMode(), FullScreenMode::fullscreen);
    EXPECT_EQ(mainWindow(), main);
    ASSERT_FALSE(reportedStates.empty());
    EXPECT_TRUE(reportedStates.back().isFullscreen);

    viewer->toggleFullscreen();
    ASSERT_TRUE(waitUntil([&] { return settled(1, false) && answered.size() >= 2 && !transitionShown(); }));
    EXPECT_EQ(mainWindow(), main);
    EXPECT_TRUE(sameFrame(main->getWindowFrame(), before))
        << describe(main->getWindowFrame()) << " != " << describe(before);
    EXPECT_FALSE(reportedStates.back().isFullscreen);
}

TEST_F(ViewerFullscreen, AllScreensGetAWindowEachShowingItsHeadAndLeavingRestoresTheMainWindow) {
    screens->setScreens({{"Main", {0, 0, 800, 800}, 1.0}, {"Right", {800, 0, 640, 480}, 1.0}});
    startStreaming();
    const auto before = mainWindow()->getWindowFrame();

    QSignalSpy answered(&harness.server(), &Instance::layoutAnswered);
    ASSERT_TRUE(viewer->updateStreamingWindowState(WindowAction::toggleFullscreenAllMonitors).success);
    ASSERT_TRUE(waitUntil([&] {
        const auto all = windows();
        return settled(2, true) && !answered.isEmpty() && std::all_of(all.begin(), all.end(), [](const auto& w) {
                   return w->getReceivedDisplayHead() != nullptr;
               });
    }));
    EXPECT_TRUE(viewer->isInMultiMonitorMode());
    EXPECT_EQ(layoutManager->getFullScreenMode(), FullScreenMode::fullscreenMultiMonitor);
    const auto set = windows();
    std::vector<std::string> shown;
    for (const auto& window : set) {
        const auto head = window->getReceivedDisplayHead();
        ASSERT_NE(head, nullptr);
        // A key typed into the window's view reaches the instance on the head the view shows.
        shown.push_back(window->getScreenName() + " " + std::to_string(head->width) + " wide, head " +
                        std::to_string(harness.headShownBy(window->getStreamingView())));
    }
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"Main 800 wide, head 0", "Right 640 wide, head 1"}));

    // Leaving full screen ends the whole set and brings back one window where the main window was.
    viewer->toggleFullscreenAllMonitors();
    ASSERT_TRUE(waitUntil([&] { return settled(1, false) && !viewer->isInMultiMonitorMode(); }));
    const auto restored = mainWindow();
    ASSERT_TRUE(restored && restored->isMainWindow() && restored->isVisible());
    EXPECT_TRUE(sameFrame(restored->getWindowFrame(), before))
        << describe(restored->getWindowFrame()) << " != " << describe(before);
    EXPECT_EQ(harness.headShownBy(restored->getStreamingView()), 0);
    for (const auto& window : set) {
        EXPECT_FALSE(window->isVisible());
    }
}

TEST_F(ViewerFullscreen, SeveralMonitorsAreRefusedWithOneScreenBeforeAnythingChanges) {
    startStreaming();
    const auto result = viewer->updateStreamingWindowState(WindowAction::toggleFullscreenAllMonitors);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.errorMessage,
              std::optional<std::string>("Full screen on several monitors needs at least two screens"));
    EXPECT_FALSE(viewer->isInMultiMonitorMode());
    EXPECT_FALSE(transitionShown());
    EXPECT_TRUE(settled(1, false));
    EXPECT_NE(log.text().find("updateStreaminWindow(state: ToggleFullscreenAllMonitors) failed"), std::string::npos);
}

bool nativeFullScreen(const QWidget* window) {
    return window->windowHandle() != nullptr && window->windowHandle()->windowStates().testFlag(Qt::WindowFullScreen);
}

TEST_F(ViewerFullscreen, TheViewerNeverMovesAFullScreenWindowAndFollowsWhenSomethingElseEndsIt) {
    struct Case {
        const char* what;
        std::function<void(QWidget*)> end;
    };
    const std::vector<Case> cases{
        {"moved by other code",
         [](QWidget* w) {
             w->move(w->x() + 40, w->y() + 30);
         }},
        {"resized by other code",
         [](QWidget* w) {
             w->resize(w->width() - 100, w->height() - 100);
         }},
        {"ended by the window manager",
         [](QWidget* w) {
             w->windowHandle()->setWindowStates(Qt::WindowNoState);
         }},
    };
    startStreaming();
    const auto main = mainWindow();
    QSignalSpy answered(&harness.server(), &Instance::layoutAnswered);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        viewer->toggleFullscreen();
        ASSERT_TRUE(waitUntil([&] { return settled(1, true) && !transitionShown() && !main->isTogglingFullscreen(); }));
        QWidget* window = main->window();
        const QRect fullScreenGeometry = window->geometry();

        // The viewer's own placing leaves the full-screen window where it is.
        main->center();
        QWidget other;
        viewer->centerOnStreamingWindow(&other, false);
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->isFullScreen());
        EXPECT_TRUE(nativeFullScreen(window));
        EXPECT_EQ(window->geometry(), fullScreenGeometry);
        EXPECT_TRUE(reportedStates.back().isFullscreen);

        // Full screen ends elsewhere: the window, its native window and the viewer all leave it, and the layout
        // follows the window's new size.
        answered.clear();
        c.end(window);
        ASSERT_TRUE(
            waitUntil([&] { return settled(1, false) && !answered.isEmpty() && !main->isTogglingFullscreen(); }));
        EXPECT_FALSE(nativeFullScreen(window));
        EXPECT_EQ(layoutManager->getFullScreenMode(), FullScreenMode::windowed);
        EXPECT_FALSE(reportedStates.back().isFullscreen);
    }
}

// The popup and the session alert stand over the streaming window without belonging to it: the windows of full
// screen on several monitors, and the main window made anew after it, come and go while the two stay usable.
TEST_F(ViewerFullscreen, ThePopupAndTheSessionAlertOutliveTheWindowsTheyWereShownOver) {
    screens->setScreens({{"Main", {0, 0, 800, 800}, 1.0}, {"Right", {800, 0, 640, 480}, 1.0}});
    auto cards = std::make_shared<NiceMock<MockNotificationManager>>();
    auto notices = std::make_shared<PopupWindowController>();
    notices->configure(viewer, cards, std::make_shared<NotificationBoxViewControllerFactory>());
    const auto showBoth = [&] {
        notices->show();
        viewer->showSessionAlertWindow(std::make_shared<ViewerInfoJobItem>(
            "alert-1", "Title", "Message", std::nullopt, std::nullopt, std::chrono::system_clock::now()));
        return waitUntil([&] {
            return notices->getWindow() && notices->getWindow()->isVisible() && alert->getWindow() &&
                   alert->getWindow()->isVisible();
        });
    };
    startStreaming();
    const auto firstMain = mainWindow();
    ASSERT_TRUE(showBoth());

    viewer->toggleFullscreenAllMonitors();
    ASSERT_TRUE(waitUntil([&] { return settled(2, true) && viewer->isInMultiMonitorMode(); }));
    ASSERT_TRUE(showBoth());
    viewer->toggleFullscreenAllMonitors();
    ASSERT_TRUE(waitUntil([&] { return settled(1, false) && !viewer->isInMultiMonitorMode(); }));
    ASSERT_NE(mainWindow(), firstMain);

    ASSERT_TRUE(showBoth());
    EXPECT_EQ(notices->getWindow()->windowHandle()->transientParent(), mainWindow()->window()->windowHandle());
    EXPECT_EQ(alert->getWindow()->windowHandle()->transientParent(), mainWindow()->window()->windowHandle());
}

// On several monitors one layout covers every window: a new one is asked for once each window has reported its new
// size, not at the first report, and the count starts again after it.
TEST_F(ViewerFullscreen, OnSeveralMonitorsANewLayoutWaitsForEveryWindowsNewSize) {
    screens->setScreens({{"Main", {0, 0, 800, 800}, 1.0}, {"Right", {800, 0, 640, 480}, 1.0}});
    startStreaming();
    viewer->toggleFullscreenAllMonitors();
    ASSERT_TRUE(waitUntil([&] { return settled(2, true) && viewer->isInMultiMonitorMode(); }));
    QSignalSpy answered(&harness.server(), &Instance::layoutAnswered);
    const auto set = windows();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // What each window reports at the end of a resize.
        set[0]->notifyResolutionChange(set[0]->getContentSize());
        EXPECT_FALSE(layoutManager->isRequestDisplayLayoutInProgress()) << "asked before every window reported";
        set[1]->notifyResolutionChange(set[1]->getContentSize());
        EXPECT_TRUE(layoutManager->isRequestDisplayLayoutInProgress());
        ASSERT_TRUE(waitUntil([&] { return settled(2, true) && answered.size() == round; }));
        EXPECT_EQ(answered.last().at(0).toInt(), 2);
    }
}

} // namespace
} // namespace skyloom::test
