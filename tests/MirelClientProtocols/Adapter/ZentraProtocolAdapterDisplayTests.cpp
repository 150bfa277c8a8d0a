/*
 * Runs a protocol adapter against a simulated streaming instance and follows a display layout on
 * its way: the adapter asks the viewer for heads, the instance answers, the viewer returns
 * windows, and the result of the mapping decides whether the session becomes streaming. Order is
 * checked through the viewer's recorded timeline, details through the harness log and the
 * instance's signals. Connecting requests the first layout by itself, so a test that needs certain
 * heads or windows sets the viewer's callbacks before it connects. Answers arrive asynchronously,
 * hence the waits before the checks.
 */
#include "MirelClientProtocols/Support/AdapterHarness.h"
#include "Threading/MainThread.h"
#include "Types/ProtocolAdapterError.h"

#include "ZentraCocoaDisplay.h"

#include <QSignalSpy>
#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace skyloom::test {
namespace {

using S = ProtocolState;
using Instance = simulator::StreamingInstanceServer;

class ZentraProtocolAdapterDisplay : public testing::Test {
protected:
    // The viewer asks for `heads` heads and answers what `answer` makes of a received layout.
    void viewerShows(std::size_t heads,
                     std::function<std::vector<std::shared_ptr<ProtocolStreamingWindow>>(const DisplayLayout&)> answer,
                     bool scaling = false) {
        // The callbacks stay with the viewer after this helper returns, so they capture by value.
        // The request's bool argument is ignored: any request gets the same heads until a test
        // replaces the callback.
        viewer->layoutToRequest = [heads, scaling](bool) {
            return layoutOf(heads, scaling);
        };
        // Runs for each received layout, so one setup also serves the repeated requests of a test.
        viewer->windowsForLayout = [answer = std::move(answer)](const std::shared_ptr<DisplayLayout>& layout) {
            return answer(*layout);
        };
    }
    void viewerShowsInOrder(const Windows& shown, bool scaling = false) {
        viewerShows(
            shown.size(), [shown](const DisplayLayout& layout) { return inHeadOrder(shown, layout); }, scaling);
    }
    // The timeline from the last entry that is `from` on.
    std::vector<std::string> timelineFrom(const std::string& from) const {
        // The search runs backwards to find the latest match. In {A, requested, B, requested, C}
        // the reverse iterator for the second "requested" has a base() pointing at C, so one step
        // back gives {requested, C}. An entry that has not been recorded gives an empty vector,
        // which the tests use as "not yet happened".
        const auto all = viewer->timeline();
        const auto start = std::find(all.rbegin(), all.rend(), from);
        return start == all.rend() ? std::vector<std::string>{} : std::vector<std::string>(start.base() - 1, all.end());
    }
    int headShownBy(TestStreamingWindow& window) { return harness.headShownBy(window.getStreamingView()); }

    // Must stay declared before viewer, whose initializer calls into it.
    AdapterHarness harness;
    std::shared_ptr<RecordingViewer> viewer = harness.viewer();
};

TEST_F(ZentraProtocolAdapterDisplay, TheFirstMappedLayoutStartsStreamingThenLaterLayoutsOnlyUpdate) {
    const Windows windows{std::make_shared<TestStreamingWindow>("Left"),
                          std::make_shared<TestStreamingWindow>("Right")};
    viewerShowsInOrder(windows, true);
    // The spy has to exist before connecting, or the answer to the automatic first request would
    // be missed and the counts of 1 and 2 below would be off.
    QSignalSpy answered(&harness.server(), &Instance::layoutAnswered);
    auto adapter = harness.makeAdapter();
    harness.connect(*adapter);
    ASSERT_TRUE(waitUntil([&] { return adapter->state() == S::streaming; }));
    // Waiting for the streaming state alone is too early, because "ready" and "updated true" are
    // recorded after it.
    ASSERT_TRUE(waitUntil([&] { return !timelineFrom("updated true").empty(); }));

    EXPECT_EQ(timelineFrom("state Connected"), (std::vector<std::string>{"state Connected", "requested", "received 2",
                                                                         "state Streaming", "ready", "updated true"}));
    EXPECT_EQ(harness.viewer()->stateChanges().back().transport, "WEBSOCKET");
    EXPECT_EQ(answered.size(), 1);
    EXPECT_EQ(headShownBy(*windows[0]), 0);
    EXPECT_EQ(headShownBy(*windows[1]), 1);
    EXPECT_TRUE(adapter->isImageScalingActive());

    // A request from another thread, as the viewer's layout manager may make it.
    auto requested = std::async(std::launch::async, [&] { adapter->requestNewLayout(true); });
    // Polling the future lets the main thread go on handling events while the other thread makes
    // its request; an immediate get() would block it.
    ASSERT_TRUE(waitUntil([&] { return requested.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    // requestNewLayout can throw, and get() rethrows here whatever the other thread caught.
    requested.get();
    // Until the second request is recorded, the tail from "requested" still has the first layout's
    // five entries. The second adds no "state Streaming" or "ready", so its tail is complete at
    // three.
    ASSERT_TRUE(waitUntil([&] { return answered.size() == 2 && timelineFrom("requested").size() == 3; }));
    EXPECT_EQ(timelineFrom("requested"), (std::vector<std::string>{"requested", "received 2", "updated true"}));
    EXPECT_EQ(adapter->state(), S::streaming);
}

TEST_F(ZentraProtocolAdapterDisplay, DisplaySettingsAndFiguresComeFromTheConnection) {
    auto adapter = harness.makeAdapter();
    EXPECT_FALSE(adapter->getMaxDisplayResolution());
    EXPECT_FALSE(adapter->getMaxDisplayHeads());
    EXPECT_FALSE(adapter->setDisplayMode(true));
    EXPECT_EQ(adapter->getFps() + adapter->getLatency() + adapter->getConnectToFirstFrameDuration(), 0u);
    // Without a client the request is only logged, whereas a bad layout on a live connection
    // throws, as checked further down.
    EXPECT_NO_THROW(adapter->requestNewLayout(false));
    EXPECT_TRUE(harness.logged("requestNewLayout cannot be made since ZENTRA Client is nil"));

    const Windows windows{std::make_shared<TestStreamingWindow>("Main")};
    // An empty window list leaves nothing to map, so the session stays short of streaming while
    // the adapter already has a client.
    viewerShows(1, [](const DisplayLayout&) { return std::vector<std::shared_ptr<ProtocolStreamingWindow>>{}; });
    harness.connect(*adapter);
    // Not yet streaming: the mode can be set but is not reported.
    EXPECT_TRUE(adapter->setDisplayMode(false));
    EXPECT_FALSE(adapter->isDisplayModeBestQuality());
    EXPECT_EQ(adapter->getMaxDisplayResolution(), QSizeF(3840, 2160));
    EXPECT_EQ(adapter->getMaxDisplayHeads(), 4u);

    // A layout without heads is refused before anything reaches the display.
    const auto scaling = adapter->currentClient()->display()->imageScaling();
    // No heads, but scaling switched on: if the request applied scaling before it checked the
    // heads, the comparison after the catch could show the change.
    viewer->layoutToRequest = [](bool) {
        return layoutOf(0, true);
    };
    // The exception is caught by hand so that its text can be compared; ADD_FAILURE covers the
    // case where nothing is thrown.
    try {
        adapter->requestNewLayout(false);
        ADD_FAILURE() << "a layout without heads was requested";
    } catch (const ProtocolAdapterError& error) {
        EXPECT_STREQ(error.what(), "RequestToplogyFailed: List of display heads is empty");
    }
    EXPECT_EQ(adapter->currentClient()->display()->imageScaling(), scaling);

    viewerShowsInOrder(windows);
    adapter->requestNewLayout(false);
    ASSERT_TRUE(waitUntil([&] { return adapter->state() == S::streaming; }));
    // Compares with false because an unreported mode also passed EXPECT_FALSE above. The value is
    // the one set before streaming began.
    EXPECT_EQ(adapter->isDisplayModeBestQuality(), false);
    EXPECT_TRUE(adapter->setDisplayMode(true));
    EXPECT_EQ(adapter->isDisplayModeBestQuality(), true);
    EXPECT_FALSE(adapter->isImageScalingActive());
    // The figures may still be zero when streaming starts, so they are awaited and not read once.
    ASSERT_TRUE(waitUntil([&] { return adapter->getFps() > 0 && adapter->getConnectToFirstFrameDuration() > 0; }));
}

// The viewer is given no layout callback here, so the automatic request after connecting fails.
// The error is logged and does not end the session.
TEST_F(ZentraProtocolAdapterDisplay, WithoutALayoutToAskForTheSessionStaysConnected) {
    auto adapter = harness.makeAdapter();
    harness.connect(*adapter);
    EXPECT_TRUE(waitUntil([&] {
        return harness.logged("requestNewLayout in OnConnectSucceed failed: RequestToplogyFailed: requestNewLayout "
                              "cannot be made since returned screens displayLayot is nil");
    }));
    EXPECT_EQ(adapter->state(), S::connected);
    // Not even "requested" follows the connected state, unlike in the tests where the viewer
    // supplies a layout.
    EXPECT_EQ(viewer->timeline().back(), "state Connected");
}

// A window without a head or a view is left out; every other window still
// shows the head it was given.
TEST_F(ZentraProtocolAdapterDisplay, EachWindowShowsItsOwnHeadWhateverTheOthersLack) {
    // The third window is built with false and has no streaming view, as the log line expected
    // below confirms.
    const Windows windows{
        std::make_shared<TestStreamingWindow>("Left"), std::make_shared<TestStreamingWindow>("Centre"),
        std::make_shared<TestStreamingWindow>("Right", false), std::make_shared<TestStreamingWindow>("Far right")};
    viewerShows(4, [windows](const DisplayLayout& layout) {
        // Starts at 1 so that the first window never receives a head.
        for (std::size_t k = 1; k < windows.size(); ++k) {
            windows[k]->setReceivedDisplayHead(layout.heads[k]);
        }
        return std::vector<std::shared_ptr<ProtocolStreamingWindow>>(windows.begin(), windows.end());
    });
    auto adapter = harness.makeAdapter();
    harness.connect(*adapter);
    ASSERT_TRUE(waitUntil([&] { return adapter->state() == S::streaming; }));

    EXPECT_TRUE(
        harness.logged("Controller[Left] displayHead is not assigned after onDisplayLayoutReceivedFromProtocol"));
    EXPECT_TRUE(harness.logged("Controller [Right] StreamingView is null after onDisplayLayoutReceivedFromProtocol"));
    // The head's x of 1920 is 3 × 640, the fourth place in a row of heads 640 wide.
    EXPECT_TRUE(harness.logged("head[3] {name: head-3, props: {x: 1920, y: 0, size: 640x360, isPrimary: false, dpi: "
                               "96}} is MAPPED to taregetController[3] { screenName: Far right, screenOrigin: (0.0, "
                               "0.0),  width: 640, height: 360 }"));
    // Heads keep their own numbers. If only the usable windows were counted, these two would show
    // 0 and 1 instead of 1 and 3.
    EXPECT_EQ(headShownBy(*windows[1]), 1);
    EXPECT_EQ(headShownBy(*windows[3]), 3);
}

TEST_F(ZentraProtocolAdapterDisplay, ARefusedMappingKeepsTheSessionConnectedUntilOneIsAccepted) {
    const Windows windows{std::make_shared<TestStreamingWindow>("Left"),
                          std::make_shared<TestStreamingWindow>("Right")};
    // One window answered twice: the framework refuses to show two heads in one view.
    viewerShows(2, [windows](const DisplayLayout& layout) {
        // Called for its effect on the windows; the list it returns is dropped in favour of the
        // one with the duplicate.
        inHeadOrder(windows, layout);
        return std::vector<std::shared_ptr<ProtocolStreamingWindow>>{windows[0], windows[0]};
    });
    auto adapter = harness.makeAdapter();
    harness.connect(*adapter);
    ASSERT_TRUE(waitUntil([&] { return !timelineFrom("updated false").empty(); }));
    // A refused mapping still counts as an update, reported as false, but neither "state
    // Streaming" nor "ready" appears.
    EXPECT_EQ(timelineFrom("state Connected"),
              (std::vector<std::string>{"state Connected", "requested", "received 2", "updated false"}));
    EXPECT_TRUE(harness.logged("Unable to map layout displays: "));
    EXPECT_EQ(adapter->state(), S::connected);

    // Replaces both viewer callbacks on the same connection, so the next request can succeed
    // without reconnecting.
    viewerShowsInOrder(windows);
    adapter->requestNewLayout(false);
    ASSERT_TRUE(waitUntil([&] { return !timelineFrom("updated true").empty(); }));
    // Streaming starts with the first accepted mapping, even though this is the second layout
    // received.
    EXPECT_EQ(timelineFrom("requested"),
              (std::vector<std::string>{"requested", "received 2", "state Streaming", "ready", "updated true"}));
}

// The instance runs on a thread of its own and ends the connection right after
// answering a layout request, while the main thread runs no events: the answer
// and the end both wait for the main thread, which finds the answer's
// connection over and leaves it unmapped, then reports the end; nothing
// follows Disconnected.
TEST(ZentraProtocolAdapterDisplayEnd, ALayoutAnswerOfAConnectionThatHasEndedIsNotMapped) {
    AdapterHarness harness(true, AdapterHarness::InstanceThread::own);
    const auto viewer = harness.viewer();
    const Windows windows{std::make_shared<TestStreamingWindow>("Main")};
    viewer->layoutToRequest = [](bool) {
        return layoutOf(1);
    };
    viewer->windowsForLayout = [windows](const std::shared_ptr<DisplayLayout>& layout) {
        return inHeadOrder(windows, *layout);
    };
    auto adapter = harness.makeAdapter();
    harness.connect(*adapter);
    ASSERT_TRUE(waitUntil([&] { return adapter->state() == S::streaming; }));
    // Hooked up only after streaming has begun, so the first layout's answer does not end the
    // session. With the server as context object, the slot runs on the server's thread.
    harness.onInstanceThread([](Instance& server) {
        QObject::connect(&server, &Instance::layoutAnswered, &server, [&server] { server.disconnectSessions(1); });
    });
    const auto before = viewer->timeline().size();
    // Kept so that the connection's status can be read directly while the adapter, whose events
    // are held back, still reports streaming.
    const auto client = adapter->currentClient();

    adapter->requestNewLayout(false);
    // Handling events here would let the main thread map the answer before the connection is over,
    // and the case under test would not arise.
    ASSERT_TRUE(AdapterHarness::waitWithoutEvents(
        [&] { return client->status() == zentra::ZentraCocoaClient::StatusDisconnected; }));
    // Lets the framework finish queueing its reports, so that the marker below is posted behind
    // them.
    AdapterHarness::drainFrameworkThread();
    EXPECT_EQ(adapter->state(), S::streaming);
    // Everything the framework reported was queued before this marker, so all of it has been handled once it ran.
    bool markerRan = false;
    QMetaObject::invokeMethod(
        qApp, [&markerRan] { markerRan = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([&] { return markerRan; }));
    EXPECT_EQ(adapter->state(), S::disconnected);

    const auto timeline = viewer->timeline();
    // Only entries added since the request are compared. There is no "received" or "updated" among
    // them, so the late answer never reached the viewer.
    EXPECT_EQ(std::vector<std::string>(timeline.begin() + static_cast<std::ptrdiff_t>(before), timeline.end()),
              (std::vector<std::string>{"requested", "state Disconnecting", "state Disconnected"}));
    EXPECT_TRUE(harness.logged("Layout changed callback when protocol status is disconnected"));
    EXPECT_TRUE(harness.logLinesWith("Invalid transition").empty());
}

} // namespace
} // namespace skyloom::test
