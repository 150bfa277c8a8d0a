/*
 * Drives the session alert window controller through a mock viewer and a timer factory that moves
 * only when a test calls tick, so no test waits for real seconds. An alert goes in as a job item,
 * and the controller puts a box for it into its window. The tests then read the box text, the
 * window's visibility and the number of running timers. A controller must be configured with a
 * viewer and a box factory before it can show an alert.
 */
#include "Notifications/SessionAlertBoxViewController.h"
#include "Notifications/SessionAlertBoxViewControllerFactory.h"
#include "Notifications/SessionAlertWindowController.h"

#include "MirelClientViewerLib/Support/ManualCountdownTimerFactory.h"
#include "MirelClientViewerLib/Support/MockViewerManager.h"
#include "TestSupport/CapturedLog.h"

#include <QLabel>
#include <QToolButton>

#include <QWindow>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace skyloom {
namespace {

using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

// Id and message are fixed, so the cases differ only in title, timer flag and seconds. An empty
// optional stands for a value the alert doesn't carry, which is not the same as false or zero.
std::shared_ptr<const ViewerInfoJobItem> alert(std::string title, std::optional<bool> showTimer,
                                               std::optional<std::int64_t> seconds) {
    return std::make_shared<ViewerInfoJobItem>("alert-1", std::move(title), "Your session ends in", showTimer, seconds,
                                               JobItem::Timestamp{});
}

struct SessionAlertFixture {
    // The box factory receives this same object, so tick and runningCount reach the countdowns
    // that the boxes start.
    std::shared_ptr<ManualCountdownTimerFactory> timers = std::make_shared<ManualCountdownTimerFactory>();
    std::shared_ptr<NiceMock<MockViewerManager>> viewer = std::make_shared<NiceMock<MockViewerManager>>();
    std::shared_ptr<SessionAlertWindowController> controller = std::make_shared<SessionAlertWindowController>();
    QWidget streamingWindow;

    SessionAlertFixture() {
        // This is a default and not an expectation, so tests that don't care how often the
        // streaming window is asked for still pass.
        ON_CALL(*viewer, getStreamingWindow()).WillByDefault(Return(&streamingWindow));
        controller->configure(viewer, std::make_shared<SessionAlertBoxViewControllerFactory>(timers));
    }

    // Both helpers dereference the current box, so an alert must have been shown first. This one
    // reads the text the box reports, while shown reads what the label displays.
    std::string text() const { return controller->currentBox()->getSessionAlertText(); }
    QString shown() const { return controller->currentBox()->messageTextField()->text(); }
};

TEST(SessionAlertWindowControllerTests, TheTextIsTheTitleAndMessageWithoutARunningCountdownWhenNoneIsAsked) {
    struct Case {
        std::string title;
        std::optional<bool> showTimer;
        std::optional<std::int64_t> seconds;
        std::string text;
    };
    // Title and message are joined by a carriage return and line feed. A title that is empty or
    // only whitespace is dropped together with that line break. A count of -4 is raised to zero
    // and reads 0:00.
    for (const auto& [title, showTimer, seconds, text] : {
             Case{"Idle session", std::nullopt, std::nullopt, "Idle session\r\nYour session ends in"},
             Case{"", true, std::nullopt, "Your session ends in"},
             Case{" \n\t", false, 30, "Your session ends in"},
             // A moment already come stands at zero instead of leaving the sentence unfinished.
             Case{"Idle session", true, 0, "Idle session\r\nYour session ends in 0:00"},
             Case{"Idle session", true, -4, "Idle session\r\nYour session ends in 0:00"},
         }) {
        // A new fixture for each case keeps a box from an earlier case out of the result.
        SessionAlertFixture f;
        f.controller->showSessionAlertWindow(alert(title, showTimer, seconds));
        EXPECT_EQ(f.text(), text);
        // This holds for the zero and negative counts too: their 0:00 is fixed text with no timer
        // behind it.
        EXPECT_FALSE(f.controller->currentBox()->isCountingDown());
    }
}

TEST(SessionAlertWindowControllerTests, ACountdownShowsNThenCountsToZeroAndClosesTheWindow) {
    SessionAlertFixture f;
    // The mock shows nothing on its own, so the action shows the window; the visibility checks
    // below depend on it. The expectation has to be set before the alert is shown.
    EXPECT_CALL(*f.viewer, centerOnStreamingWindow(f.controller->getWindow(), false))
        .WillOnce([](QWidget* window, bool) { window->show(); });
    f.controller->showSessionAlertWindow(alert("", true, 3));
    // Qt gives a widget a window handle only once its native window exists, so this check has to
    // come after the alert window was shown.
    EXPECT_EQ(f.controller->getWindow()->windowHandle()->transientParent(), f.streamingWindow.windowHandle());
    EXPECT_TRUE(f.controller->getWindow()->isVisible());
    EXPECT_EQ(f.text(), "Your session ends in 0:03");
    EXPECT_EQ(f.shown(), "Your session ends in 0:03");
    // The first tick repeats the starting value, so an alert of 3 seconds takes four ticks: 0:03,
    // 0:02, 0:01, then 0:00, which hides the window.
    for (const char* shown : {"Your session ends in 0:03", "Your session ends in 0:02", "Your session ends in 0:01"}) {
        f.timers->tick();
        EXPECT_EQ(f.shown(), shown);
        EXPECT_TRUE(f.controller->getWindow()->isVisible());
    }
    f.timers->tick();
    EXPECT_EQ(f.shown(), "Your session ends in 0:00");
    EXPECT_FALSE(f.controller->getWindow()->isVisible());
    // The countdown has to stop its own timer at zero, not merely hide the window.
    EXPECT_EQ(f.timers->runningCount(), 0);
}

TEST(SessionAlertWindowControllerTests, ANewAlertStopsTheCountdownOfTheOneItReplaces) {
    SessionAlertFixture f;
    f.controller->showSessionAlertWindow(alert("Idle", true, 2));
    // Kept only to compare addresses; it must not be dereferenced once the second alert has taken
    // its place.
    auto* first = f.controller->currentBox();
    f.controller->showSessionAlertWindow(alert("Ends", true, 10));
    EXPECT_NE(f.controller->currentBox(), first);
    EXPECT_EQ(f.timers->runningCount(), 1);
    // No action is set on the mock here, so the test shows the window itself. Otherwise the
    // visibility check below could not tell whether something had closed it.
    f.controller->getWindow()->show();
    // Five ticks are more than the three that would end the first alert's 2 seconds, so a leftover
    // countdown would have hidden the window. The second alert goes 0:10, 0:09, 0:08, 0:07, 0:06.
    f.timers->tick(5);
    EXPECT_TRUE(f.controller->getWindow()->isVisible());
    EXPECT_EQ(f.text(), "Ends\r\nYour session ends in 0:06");
}

TEST(SessionAlertWindowControllerTests, ABoxRestartedWithNewSecondsRunsOneCountdown) {
    test::CapturedLog log;
    SessionAlertFixture f;
    f.controller->showSessionAlertWindow(alert("Idle", true, 2));
    // Called on the box already showing, so the timer is replaced inside one box, whereas a new
    // alert replaces the box as well. A count of one means the old timer stopped when the new one
    // started.
    f.controller->currentBox()->setSessionAlertTextWithTimer("Idle", "Now ends in", 5);
    EXPECT_EQ(f.timers->runningCount(), 1);
    EXPECT_THAT(log.text(), ::testing::HasSubstr("The previous sessionAlert with timer: Your session ends in was "
                                                 "overridden with 5 left to show, invalidating the timer."));
}

TEST(SessionAlertWindowControllerTests, TheCloseButtonOrTheViewerClosingStopsTheCountdown) {
    SessionAlertFixture f;
    f.controller->showSessionAlertWindow(alert("Idle", true, 30));
    f.controller->getWindow()->show();
    // click() runs the connected handlers before it returns, so the results can be checked at
    // once.
    f.controller->currentBox()->closeButton()->click();
    EXPECT_FALSE(f.controller->getWindow()->isVisible());
    EXPECT_EQ(f.timers->runningCount(), 0);

    // The same controller takes another alert after its window was closed, and close() must end
    // that countdown as well.
    f.controller->showSessionAlertWindow(alert("Idle", true, 30));
    f.controller->close();
    EXPECT_EQ(f.timers->runningCount(), 0);
}

TEST(SessionAlertWindowControllerTests, WithoutFactoryNothingShowsWithoutStreamingWindowItStillCentres) {
    test::CapturedLog log;
    auto viewer = std::make_shared<NiceMock<MockViewerManager>>();
    auto controller = std::make_shared<SessionAlertWindowController>();
    // Without a box factory the alert is dropped with a log line and the current box stays null,
    // so callers can't count on a box after showing an alert.
    controller->configure(viewer, nullptr);
    controller->showSessionAlertWindow(alert("Idle", true, 3));
    EXPECT_EQ(controller->currentBox(), nullptr);
    EXPECT_THAT(log.text(), ::testing::HasSubstr("SessionAlertBoxViewControllerFactory is not set"));

    // Configuring again replaces the missing factory, and the same controller can then show
    // alerts.
    controller->configure(viewer, std::make_shared<SessionAlertBoxViewControllerFactory>(
                                      std::make_shared<ManualCountdownTimerFactory>()));
    // A null streaming window leaves the alert window without a parent, but the viewer is still
    // asked to centre it.
    EXPECT_CALL(*viewer, getStreamingWindow()).WillOnce(Return(nullptr));
    EXPECT_CALL(*viewer, centerOnStreamingWindow(controller->getWindow(), false));
    controller->showSessionAlertWindow(alert("Idle", true, 3));
    EXPECT_EQ(controller->getWindow()->parentWidget(), nullptr);
}

} // namespace
} // namespace skyloom
