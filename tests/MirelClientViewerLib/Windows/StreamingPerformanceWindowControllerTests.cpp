/*
 * Checks the small window that shows a stream's transport, frame rate and latency. Showing it goes
 * through the viewer, reads the figures from the protocol adapter at once and starts a timer that
 * reads them again every second. Closing it by button, by call or because the figures can no
 * longer be read must stop that timer. The tests watch the labels, the captured log and the number
 * of timers still running.
 */
#include "MirelClientViewerLib/Support/MockProtocolAdapter.h"
#include "MirelClientViewerLib/Support/MockViewerManager.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/WaitUntil.h"

#include "Windows/StreamingPerformanceWindowController.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace skyloom {
namespace {

using ::testing::NiceMock;
using ::testing::Return;

// Searches the owner's children at every depth and counts active timers only, so a stopped timer
// that still exists does not count. A second timer left behind by a repeated show would raise the
// result to 2.
int runningTimers(const QObject& owner) {
    int running = 0;
    for (const auto* timer : owner.findChildren<QTimer*>()) {
        running += timer->isActive() ? 1 : 0;
    }
    return running;
}

class StreamingPerformanceWindowTests : public ::testing::Test {
protected:
    StreamingPerformanceWindowTests() {
        ON_CALL(*adapter, getTransportSelection()).WillByDefault(Return("WEBSOCKET"));
        // Shows the window as the streaming window's centring does.
        ON_CALL(*viewer, centerOnStreamingWindow).WillByDefault([](QWidget* window, bool) { window->show(); });
        window->configure(viewer, adapter);
    }
    // Closes the window while the log and the viewer still exist, since members are destroyed only
    // after this body has run.
    ~StreamingPerformanceWindowTests() override { window->closeStreamingPerformanceWindow(); }

    bool logged(const std::string& text) const { return log.text().find(text) != std::string::npos; }

    // Declared first, so it is made before the controller and destroyed after it.
    test::CapturedLog log;
    std::shared_ptr<NiceMock<MockViewerManager>> viewer = std::make_shared<NiceMock<MockViewerManager>>();
    std::shared_ptr<NiceMock<MockProtocolAdapter>> adapter = std::make_shared<NiceMock<MockProtocolAdapter>>();
    std::shared_ptr<StreamingPerformanceWindowController> window =
        std::make_shared<StreamingPerformanceWindowController>();
};

TEST_F(StreamingPerformanceWindowTests, TheFiguresReadAsTheUserExpectsThem) {
    struct Case {
        std::string transport;
        std::uint64_t fps;
        std::uint64_t latency;
        QString shownTransport, shownFps, shownLatency;
    };
    // QUIC and WEBSOCKET are reworded for the user, AUTO is shown as it is. A zero is a valid
    // figure and appears as "0 fps" or "0 ms", not as a blank.
    const Case cases[] = {
        {"AUTO", 30, 12, "AUTO", "30 fps", "12 ms"},
        {"QUIC", 0, 25, "QUIC / UDP", "0 fps", "25 ms"},
        {"WEBSOCKET", 60, 0, "WS / TCP", "60 fps", "0 ms"},
    };
    ASSERT_NE(window->window(), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transport);
        // On each round the newest expectation takes precedence over those of earlier rounds, so
        // they need no clearing.
        EXPECT_CALL(*adapter, getTransportSelection()).WillRepeatedly(Return(c.transport));
        EXPECT_CALL(*adapter, getFps()).WillRepeatedly(Return(c.fps));
        EXPECT_CALL(*adapter, getLatency()).WillRepeatedly(Return(c.latency));
        window->setupPerformanceMetrics();
        EXPECT_EQ(window->transportState()->text(), c.shownTransport);
        EXPECT_EQ(window->frameRate()->text(), c.shownFps);
        EXPECT_EQ(window->networkLatency()->text(), c.shownLatency);
        EXPECT_EQ(window->frameRate()->accessibleName(), c.shownFps);
    }
}

TEST_F(StreamingPerformanceWindowTests, TwoShowsLeaveOneTimerAndEveryCloseStopsIt) {
    ASSERT_TRUE(window->show());
    ASSERT_TRUE(window->show());
    EXPECT_TRUE(window->window()->isVisible());
    EXPECT_EQ(runningTimers(*window), 1);
    EXPECT_EQ(window->timer()->interval(), 1000);

    window->btnClose()->click();
    EXPECT_FALSE(window->window()->isVisible());
    EXPECT_EQ(runningTimers(*window), 0);
    // The pointer is cleared as well, so timer() tells an open window from a closed one.
    EXPECT_EQ(window->timer(), nullptr);

    ASSERT_TRUE(window->show());
    EXPECT_EQ(runningTimers(*window), 1);
    window->closeStreamingPerformanceWindow();
    EXPECT_EQ(runningTimers(*window), 0);
    EXPECT_TRUE(logged("Streaming performance window closing"));
}

TEST_F(StreamingPerformanceWindowTests, WithoutAViewerNoWindowOpensAndNoTimerRuns) {
    StreamingPerformanceWindowController lonely;
    // An empty viewer pointer: show() has nobody to place the window and must report false before
    // it starts a timer.
    lonely.configure({}, adapter);
    EXPECT_FALSE(lonely.show());
    EXPECT_EQ(runningTimers(lonely), 0);
}

TEST_F(StreamingPerformanceWindowTests, FiguresThatCannotBeReadCloseTheWindowAndLeaveTheLastOnesShown) {
    EXPECT_CALL(*adapter, getFps()).WillRepeatedly(Return(24));
    ASSERT_TRUE(window->show());
    // Already filled in without a turn of the event loop, so the first reading comes from show()
    // and not from the timer.
    ASSERT_EQ(window->frameRate()->text(), "24 fps");

    // The transport can no longer be told: nothing more is read or written.
    EXPECT_CALL(*adapter, getTransportSelection()).WillRepeatedly(Return("(nil)"));
    // The transport has to be read first and stop everything else: a single read of the frame rate
    // now fails the test.
    EXPECT_CALL(*adapter, getFps()).Times(0);
    window->setupPerformanceMetrics();
    EXPECT_FALSE(window->window()->isVisible());
    EXPECT_EQ(runningTimers(*window), 0);
    EXPECT_EQ(window->transportState()->text(), "WS / TCP");
    EXPECT_EQ(window->frameRate()->text(), "24 fps");
    EXPECT_TRUE(logged("Transporation Type Not available. Closing the window"));

    // The session's adapter is gone: the window closes at the next tick.
    ::testing::Mock::VerifyAndClearExpectations(adapter.get());
    ON_CALL(*adapter, getTransportSelection()).WillByDefault(Return("WEBSOCKET"));
    ASSERT_TRUE(window->show());
    // Drops the fixture's pointer, after which the controller must find the adapter gone; a shared
    // pointer held by the controller would keep it alive and the window open.
    adapter.reset();
    // The timer ticks every 1000 ms, so 3000 ms leaves room for a late tick.
    ASSERT_TRUE(test::waitUntil([&] { return !window->window()->isVisible(); }, 3000));
    EXPECT_TRUE(logged("Protocol adapter is nil, no performance metrics available"));
    EXPECT_EQ(runningTimers(*window), 0);
}

} // namespace
} // namespace skyloom
