#include "WholeSessionFixture.h"

#include "StreamingInstanceServer.h"
#include "TestSupport/WaitUntil.h"
#include "Viewer/ViewerLayoutWaits.h"
#include "Viewer/ViewerManager.h"

#include <QGuiApplication>
#include <QPoint>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <set>

namespace skyloom::test {
namespace {

// Whole sessions on two side-by-side screens: ctest runs these under the offscreen platform configured with
// TwoMonitors.json (the tests named "TwoMonitors.…"); on the single screen of the other runs they are skipped.
class WholeSessionOnTwoMonitors : public WholeSession {
protected:
    void SetUp() override {
        if (QGuiApplication::screens().size() < 2) {
            GTEST_SKIP() << "needs two screens";
        }
    }

    // A skipped test started no client: nothing to stop and no log to scan.
    void TearDown() override {
        if (!IsSkipped()) {
            WholeSession::TearDown();
        }
    }

    // Full screen on both monitors, each window showing its own head of the instance.
    static bool fullScreenOnBoth() {
        const auto windows = streamingWindows();
        std::set<int> heads;
        std::set<QScreen*> screens;
        for (auto* window : windows) {
            if (!window->isFullScreen()) {
                return false;
            }
            for (const int head : {0, 1}) {
                if (showsHead(window, head)) {
                    heads.insert(head);
                }
            }
            screens.insert(window->screen());
        }
        return windows.size() == 2 && heads.size() == 2 && screens.size() == 2;
    }

    // One ordinary window, the main one, showing the instance's picture.
    bool oneWindowShowingThePicture(bool fullScreen) const {
        const auto windows = streamingWindows();
        return windows.size() == 1 && windows.front() == streamingWindow() &&
               streamingWindow()->isFullScreen() == fullScreen && showsInstancePicture();
    }
};

// The connection drops while the session is full screen on both monitors. The automatic reconnect brings back one
// ordinary window, and multi-monitor mode ends with the windows that made it: full screen on one monitor then shows
// the instance's picture, not a cover with a spinner that no layout ever takes away; leaving it puts the window back
// where it was, not back on the monitor where it stood before the monitors were taken; and both monitors can be taken
// again.
TEST_F(WholeSessionOnTwoMonitors, ADropDuringFullScreenOnBothLeavesEveryFullScreenWorking) {
    startClientWith(fPortal->portalUrl());
    ASSERT_TRUE(waitForFrames());
    // The first frames come while the session's first layout still settles, for the layout waits' delay and settle
    // after its answer; a request for several monitors in that time is dropped. The user waits it out.
    const ViewerLayoutWaits waits;
    QTest::qWait(static_cast<int>((waits.delay + waits.settle).count()));
    // The user had put the window on the right monitor.
    streamingWindow()->move(QGuiApplication::screens().at(1)->geometry().topLeft() + QPoint(300, 200));
    triggerToolbarItem("toggle-fullscreen-all-monitors");
    ASSERT_TRUE(waitUntil([&] { return fullScreenOnBoth(); }, kWaitMs));
    const int accepted = sessionsAccepted();

    ASSERT_TRUE(runOnInstance(0, [](simulator::StreamingInstanceServer& server) { server.dropConnections(); }));
    ASSERT_TRUE(waitUntil([&] { return sessionsAccepted() > accepted && streaming(); }, kWaitMs))
        << "the client connects again";
    ASSERT_TRUE(waitUntil([&] { return oneWindowShowingThePicture(false); }, kWaitMs));
    EXPECT_FALSE(viewer()->isInMultiMonitorMode());
    const auto place = streamingWindow()->geometry();

    triggerToolbarItem("toggle-fullscreen");
    EXPECT_TRUE(waitUntil([&] { return oneWindowShowingThePicture(true); }, kWaitMs))
        << "full screen shows the instance's picture";

    triggerToolbarItem("toggle-fullscreen");
    EXPECT_TRUE(waitUntil([&] { return oneWindowShowingThePicture(false); }, kWaitMs));
    const auto now = streamingWindow()->geometry();
    EXPECT_EQ(now, place) << "the window went back where it was: it stands at (" << now.x() << ", " << now.y()
                          << "), it was at (" << place.x() << ", " << place.y() << ")";

    triggerToolbarItem("toggle-fullscreen-all-monitors");
    EXPECT_TRUE(waitUntil([&] { return fullScreenOnBoth(); }, kWaitMs));
}

} // namespace
} // namespace skyloom::test
