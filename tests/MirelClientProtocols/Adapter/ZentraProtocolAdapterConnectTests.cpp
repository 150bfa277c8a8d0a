/*
 * Drives the adapter through whole connection sequences against a simulated streaming instance and
 * checks the errors, state changes and events that come of them: retries, transport fallback,
 * closes at different moments and the replacement of a running connection. openSession gives back
 * the error of the sequence as a whole; the Connected state is waited for separately. An attempt
 * has steps on the main thread, so an open runs on a worker while the test keeps events running.
 * startSession lets a test close in between, and waitWithoutEvents holds those main-thread steps
 * back.
 */
#include "Adapter/ProtocolAdapterFactory.h"
#include "MirelClientProtocols/Support/AdapterHarness.h"
#include "Types/ProtocolAdapterError.h"
#include "Threading/BlockingCallError.h"
#include "Types/ProtocolConnectCancelledError.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace skyloom::test {
namespace {

using S = ProtocolState;
using T = ProtocolTransportSelection;
using Instance = simulator::StreamingInstanceServer;

// Writes an event as name, transport, fallback and retries, for example "attemptTransportFallback
// QUIC true 1", so that a whole sequence can be compared as a list.
std::vector<std::string> describe(const std::vector<RecordingViewer::Event>& events) {
    std::vector<std::string> texts;
    for (const auto& e : events) {
        texts.push_back(std::string(description(e.event)) + " " + e.transport + " " + (e.fallback ? "true" : "false") +
                        " " + std::to_string(e.retries));
    }
    return texts;
}

// The same form without a name: "WEBSOCKET true 1" is a connection over WebSocket after a
// fallback, with one failure counted before it.
std::string describe(const RecordingViewer::StateChange& change) {
    return change.transport + " " + (change.fallback ? "true" : "false") + " " + std::to_string(change.retries);
}

// The last match wins, because an adapter that is opened several times reports the same state once
// per session. The result is empty if the state was never reported, so it may be dereferenced only
// after a check or after the state has been reached.
std::optional<RecordingViewer::StateChange> lastChangeTo(const RecordingViewer& viewer, S state) {
    std::optional<RecordingViewer::StateChange> found;
    for (const auto& change : viewer.stateChanges()) {
        if (change.newState == state) {
            found = change;
        }
    }
    return found;
}

// One row: the instance refuses the next connects, as many as refusals says, with the given code,
// and the other fields say what must follow. Either connectedAs or error is filled, and an empty
// error selects the connected branch of the test.
struct AttemptCase {
    const char* name;
    T transport;
    int refusals;
    qint64 code;
    std::string connectingAs;
    std::vector<std::string> events;
    // Attempts that reached the instance. A failed QUIC attempt is not among them: the first row
    // makes two attempts and has one introduction.
    int introductions;
    // Waits before a repeated attempt. A fallback goes on without one, so the first row expects 0.
    size_t retryWaits;
    // "transport fallback retries" of the Connected change, or the error thrown.
    std::string connectedAs;
    std::string error;
};

// In the second row QUIC fails and the fallback is reported with one failure counted. WebSocket is
// then refused with code 3, waits once and gets through, which makes two introductions. The count
// still reads 1 at the end, because failures after the fallback no longer add to it; without a
// fallback, as in the TCP rows, each failure counts.
TEST(ZentraProtocolAdapterConnect, AttemptsRetryAndFallBackAsTheTransportAndCodeSay) {
    const std::vector<AttemptCase> cases{
        {"QUIC code 8 falls back at once",
         T::UDP,
         0,
         0,
         "QUIC",
         {"attemptTransportFallback QUIC true 1"},
         1,
         0,
         "WEBSOCKET true 1",
         ""},
        {"QUIC fallback, then a refused WebSocket attempt retried",
         T::UDP,
         1,
         3,
         "QUIC",
         {"attemptTransportFallback QUIC true 1"},
         2,
         1,
         "WEBSOCKET true 1",
         ""},
        {"QUIC fallback, then WebSocket failing twice",
         T::UDP,
         2,
         5,
         "QUIC",
         {"attemptTransportFallback QUIC true 1", "ConnectAttemptFailed WEBSOCKET true 1"},
         2,
         1,
         "",
         "ConnectFailed: 5 refused by the test"},
        {"TCP: two attempts, code 8 does not fall back",
         T::TCP,
         2,
         8,
         "WEBSOCKET",
         {"ConnectAttemptFailed WEBSOCKET false 2"},
         2,
         1,
         "",
         "ConnectFailed: 8 refused by the test"},
        {"AUTO: two attempts and no fallback",
         T::AUTO,
         2,
         4,
         "AUTO",
         {"ConnectAttemptFailed AUTO false 2"},
         2,
         1,
         "",
         "ConnectFailed: 4 refused by the test"},
        {"a non-fallback code is retried once", T::TCP, 1, 5, "WEBSOCKET", {}, 2, 1, "WEBSOCKET false 1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A harness for each row, so that no refusals, log lines or viewer events carry over into
        // the next.
        AdapterHarness harness;
        QSignalSpy introductions(&harness.server(), &Instance::helloReceived);
        // The failing QUIC attempt uses up no refusal. With two refusals on UDP, both WebSocket
        // attempts after the fallback are therefore refused.
        harness.server().failNextConnects(c.refusals, c.code, "refused by the test");
        auto adapter = harness.makeAdapter(c.transport);

        const auto error = AdapterHarness::openSession(*adapter);

        EXPECT_EQ(errorText(error), c.error);
        EXPECT_EQ(describe(harness.viewer()->events()), c.events);
        EXPECT_EQ(introductions.size(), c.introductions);
        EXPECT_EQ(harness.logLinesWith("will try again after 1 sec").size(), c.retryWaits);
        // A retry or fallback keeps the state Connecting, so only the first attempt reports it.
        const auto firstConnecting = lastChangeTo(*harness.viewer(), S::connecting);
        ASSERT_TRUE(firstConnecting);
        EXPECT_EQ(firstConnecting->transport, c.connectingAs);
        if (c.error.empty()) {
            ASSERT_TRUE(waitUntil([&] { return adapter->state() == S::connected; }));
            EXPECT_EQ(describe(*lastChangeTo(*harness.viewer(), S::connected)), c.connectedAs);
        } else {
            // A sequence that fails for good reports no Disconnected; the adapter stays in
            // Connecting and can be opened again from there, as the next test does.
            EXPECT_EQ(adapter->state(), S::connecting);
        }
    }
}

TEST(ZentraProtocolAdapterConnect, CountersStartAfreshAfterASuccessAndAfterAFinalFailure) {
    AdapterHarness harness;
    auto adapter = harness.makeAdapter(T::UDP);
    harness.connect(*adapter);
    // UDP starts with QUIC, which fails once against this instance and falls back: hence
    // WebSocket, true and 1.
    EXPECT_EQ(describe(*lastChangeTo(*harness.viewer(), S::connected)), "WEBSOCKET true 1");

    // The end of the connection is reported with the counters set back.
    harness.server().disconnectSessions(1);
    ASSERT_TRUE(waitUntil([&] { return adapter->state() == S::disconnected; }));
    EXPECT_EQ(describe(*lastChangeTo(*harness.viewer(), S::disconnected)), "WEBSOCKET false 0");

    // A failed sequence counts from zero, and so does the one after it.
    auto tcp = harness.makeAdapter(T::TCP);
    harness.server().failNextConnects(2, 5, "refused by the test");
    EXPECT_EQ(errorText(AdapterHarness::openSession(*tcp)), "ConnectFailed: 5 refused by the test");
    EXPECT_EQ(describe(harness.viewer()->events()).back(), "ConnectAttemptFailed WEBSOCKET false 2");
    // The sequence before ended at 2. With one refusal the next must read 1; a count carried over
    // would give 3.
    harness.server().failNextConnects(1, 5, "refused by the test");
    EXPECT_EQ(errorText(AdapterHarness::openSession(*tcp)), "");
    ASSERT_TRUE(waitUntil([&] { return tcp->state() == S::connected; }));
    EXPECT_EQ(describe(*lastChangeTo(*harness.viewer(), S::connected)), "WEBSOCKET false 1");
}

TEST(ZentraProtocolAdapterConnect, ReconnectInformationOfWrongTypesReadsAsOffAndZero) {
    AdapterHarness harness;
    harness.server().setReconnectInfo(true, 300, "reconnect-secret");
    auto adapter = harness.makeAdapter();
    harness.connect(*adapter);
    EXPECT_TRUE(harness.logged("ReconnectInfo extracted from server extension data (enabled: true, timeOut: 300)"));

    // Keys of another type read as off, 0 and ""; absent keys keep their values.
    harness.close(*adapter);
    // The flag is a string and not a boolean, so it reads as false although its text is "true".
    // The timeout is absent, so the 300 of the first session survives the close and the new
    // connect.
    harness.server().setExtensionData(R"({"reconnectInfo":{"reconnectEnabled":"true","reconnectToken":7}})");
    harness.connect(*adapter);
    EXPECT_TRUE(harness.logged("ReconnectInfo extracted from server extension data (enabled: false, timeOut: 300)"));

    harness.close(*adapter);
    // Now the timeout has the wrong type and becomes 0, not 30, while the absent flag stays false
    // from the session before.
    harness.server().setExtensionData(R"({"reconnectInfo":{"reconnectTimeout":"30"}})");
    harness.connect(*adapter);
    EXPECT_TRUE(harness.logged("ReconnectInfo extracted from server extension data (enabled: false, timeOut: 0)"));
    // The log line carries the flag and the timeout but must not reveal the token.
    EXPECT_FALSE(harness.logged("reconnect-secret"));
}

TEST(ZentraProtocolAdapterConnect, AReasonWithoutACaseEndsAsGenericErrorWithItsRawValue) {
    AdapterHarness harness;
    auto adapter = harness.makeAdapter();
    harness.connect(*adapter);

    harness.server().disconnectSessions(13);
    ASSERT_TRUE(waitUntil([&] { return adapter->state() == S::disconnected; }));

    const auto changes = harness.viewer()->stateChanges();
    // Guards the index below: with fewer than two changes, size() - 2 would wrap around, being
    // unsigned.
    ASSERT_GE(changes.size(), 2u);
    const auto& disconnecting = changes[changes.size() - 2];
    const auto& disconnected = changes.back();
    EXPECT_EQ(disconnecting.newState, S::disconnecting);
    EXPECT_EQ(disconnecting.transport, "WEBSOCKET");
    // The reason comes with the Disconnected change alone; Disconnecting carries none.
    EXPECT_FALSE(disconnecting.reasonCode);
    EXPECT_EQ(disconnected.reasonCode, ProtocolDisconnectReasonCode::GenericError);
    EXPECT_EQ(disconnected.reasonRawValue, 13u);
    EXPECT_TRUE(harness.logged("Zentra disconnect callback. reason(code: 13, description: Unknown)"));
    // With no client left, the transport reads as the text "(nil)".
    EXPECT_EQ(adapter->getTransportSelection(), "(nil)");
}

TEST(ZentraProtocolAdapterConnect, ClosingEndsTheConnectionThroughTheFrameworksReport) {
    AdapterHarness harness;
    QSignalSpy ended(&harness.server(), &Instance::sessionEnded);
    auto adapter = harness.makeAdapter();
    harness.connect(*adapter);
    EXPECT_EQ(adapter->getTransportSelection(), "WEBSOCKET");

    harness.close(*adapter);
    // The instance learns of the close on its own turn, so its signal is waited for rather than
    // expected at once.
    ASSERT_TRUE(waitUntil([&] { return ended.size() == 1; }));
    // One close seen from both ends: the instance is given 12 as the reason, and the viewer is
    // told DisconnectByUser.
    EXPECT_EQ(ended.at(0).at(0).toUInt(), 12u);
    const auto disconnected = harness.viewer()->stateChanges().back();
    EXPECT_EQ(disconnected.reasonCode, ProtocolDisconnectReasonCode::DisconnectByUser);
    EXPECT_EQ(adapter->getTransportSelection(), "(nil)");

    // Closing again finds nothing to close.
    const auto reported = harness.viewer()->stateChanges().size();
    adapter->closeSession();
    EXPECT_TRUE(harness.logged("Zentra Protocol is already in disconnected state when closSession is called"));
    EXPECT_EQ(harness.viewer()->stateChanges().size(), reported);
}

// The viewer hears nothing of a close without a session. It is not without effect, though: it
// cancels the open that follows, as a later test shows.
TEST(ZentraProtocolAdapterConnect, ClosingAFreshAdapterOnlyWarns) {
    AdapterHarness harness;
    QSignalSpy introductions(&harness.server(), &Instance::helloReceived);
    auto adapter = harness.makeAdapter();
    adapter->closeSession();
    EXPECT_TRUE(harness.logged("Zentra Protocol is already in disconnected state when closSession is called"));
    EXPECT_TRUE(harness.viewer()->stateChanges().empty());
    EXPECT_EQ(adapter->getTransportSelection(), "(nil)");
    EXPECT_TRUE(harness.logged("ZentraClient is nil, cannot collect connection bandwidth data"));
    EXPECT_EQ(introductions.size(), 0);
}

struct CloseCase {
    const char* name;
    T transport;
    // How the attempt is kept going until the close: an unanswered
    // introduction, or a refusal followed by a long retry wait.
    bool holdIntroduction;
    // Events the viewer has had when the close comes. Only the UDP row has one, the fallback from
    // QUIC, which is reported before the WebSocket attempt is held.
    size_t events;
};

TEST(ZentraProtocolAdapterConnect, ClosingDuringAnAttemptStopsTheSequence) {
    const std::vector<CloseCase> cases{
        {"close while the instance has not answered", T::TCP, true, 0},
        {"close while the fallback connection is being made", T::UDP, true, 1},
        {"close during the retry wait", T::TCP, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdapterHarness harness;
        QSignalSpy introductions(&harness.server(), &Instance::helloReceived);
        auto adapter = harness.makeAdapter(c.transport);
        // Far beyond the ten seconds allowed below, so a close that sat out the retry wait would
        // fail the test.
        adapter->setRetryDelay(std::chrono::seconds(60));
        harness.server().holdGreetings(c.holdIntroduction);
        // Rows that hold the greeting get no refusal. The retry row gets exactly one, which sends
        // the adapter into its wait.
        harness.server().failNextConnects(c.holdIntroduction ? 0 : 1, 5, "refused by the test");

        auto opened = AdapterHarness::startSession(*adapter);
        // The attempt has reached the instance. In the UDP row this is already the WebSocket
        // attempt, since the failed QUIC one sends no introduction.
        ASSERT_TRUE(waitUntil([&] { return introductions.size() == 1; }));
        if (!c.holdIntroduction) {
            // The refusal alone does not show that the wait has begun; the log line does.
            ASSERT_TRUE(waitUntil([&] { return harness.logged("will try again after 1 sec"); }));
        }
        const auto closedAt = std::chrono::steady_clock::now();
        adapter->closeSession();
        ASSERT_TRUE(waitUntil([&] { return opened.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));

        // The open ends with the cancellation error and not with ConnectFailed, even where a
        // refusal came before the close.
        EXPECT_EQ(errorText(opened.get()), ProtocolConnectCancelledError().what());
        EXPECT_LT(std::chrono::steady_clock::now() - closedAt, std::chrono::seconds(10));
        EXPECT_EQ(harness.viewer()->events().size(), c.events);
        EXPECT_EQ(adapter->getTransportSelection(), "(nil)");
        // A later session of another adapter is the second introduction: the closed one made no further attempt.
        harness.server().holdGreetings(false);
        harness.connect(*harness.makeAdapter());
        EXPECT_EQ(introductions.size(), 2);
    }
}

TEST(ZentraProtocolAdapterConnect, AnAttemptWhoseMainThreadStepComesAfterTheCloseIsNeverMade) {
    AdapterHarness harness;
    QSignalSpy introductions(&harness.server(), &Instance::helloReceived);
    auto adapter = harness.makeAdapter();
    auto opened = AdapterHarness::startSession(*adapter);
    // The main thread runs no events here, so the attempt's main-thread step
    // stays queued while the session is closed.
    ASSERT_TRUE(
        AdapterHarness::waitWithoutEvents([&] { return harness.logged("Zentra Protocol Adapter connecting..."); }));
    adapter->closeSession();

    // Events run again only here, so the queued step is reached after the close and has to find
    // its attempt cancelled. Otherwise it would report Connecting, make a client and send an
    // introduction, which the checks below rule out.
    ASSERT_TRUE(waitUntil([&] { return opened.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(errorText(opened.get()), ProtocolConnectCancelledError().what());
    EXPECT_TRUE(harness.viewer()->stateChanges().empty());
    EXPECT_FALSE(adapter->currentClient());
    EXPECT_EQ(introductions.size(), 0);
}

// The viewer calls openSessionAsync on a task of its own; a close that comes
// before that task starts must not be overtaken by the connect.
TEST(ZentraProtocolAdapterConnect, ACloseBeforeTheOpenStartsCancelsThatOpenOnly) {
    AdapterHarness harness;
    QSignalSpy introductions(&harness.server(), &Instance::helloReceived);
    auto adapter = harness.makeAdapter();
    // No open is running yet, so the close has to be remembered until the next one starts.
    adapter->closeSession();

    EXPECT_EQ(errorText(AdapterHarness::openSession(*adapter)), ProtocolConnectCancelledError().what());
    EXPECT_TRUE(harness.viewer()->stateChanges().empty());
    EXPECT_EQ(introductions.size(), 0);

    // The open above used up the remembered close. If it stayed in force, no later open of this
    // adapter could connect.
    harness.connect(*adapter);
    EXPECT_EQ(introductions.size(), 1);
}

TEST(ZentraProtocolAdapterConnect, OpeningOnTheMainThreadIsRefused) {
#ifndef QT_NO_DEBUG
    GTEST_SKIP() << "debug builds stop at the assertion instead";
#endif
    AdapterHarness harness;
    QSignalSpy introductions(&harness.server(), &Instance::helloReceived);
    auto adapter = harness.makeAdapter();
    // The open blocks its caller until the attempt is over, while the attempt needs steps on the
    // main thread. Called there it would wait for itself, so it throws before any state is
    // reported.
    EXPECT_THROW(adapter->openSessionAsync(), BlockingCallError);
    EXPECT_TRUE(harness.logged("openSessionAsync was called on the main thread"));
    EXPECT_TRUE(harness.viewer()->stateChanges().empty());
    // The refusal left nothing behind: the next open from a worker connects.
    harness.connect(*adapter);
    EXPECT_EQ(introductions.size(), 1);
}

// The viewer holds the main thread in its Connecting report while the instance
// accepts the connection and drops it at once: the framework reports both
// before the main thread is free again. The adapter handles them in that
// order, so the viewer sees a legal road to Disconnected and no client stays.
TEST(ZentraProtocolAdapterConnect, ADropDuringConnectWhileTheMainThreadIsHeldEndsDisconnected) {
    AdapterHarness harness(true, AdapterHarness::InstanceThread::own);
    std::atomic<int> ended = 0;
    harness.onInstanceThread([&ended](Instance& server) {
        // With the server as context object, both handlers run on the instance's thread and so do
        // not need the main thread, which is held meanwhile.
        QObject::connect(&server, &Instance::sessionAccepted, &server, [&server] { server.disconnectSessions(1); });
        QObject::connect(&server, &Instance::sessionEnded, &server, [&ended] { ++ended; });
    });
    auto adapter = harness.makeAdapter();
    bool held = false;
    harness.viewer()->onStateReported = [&](ProtocolState state) {
        // exchange sets the flag and returns its old value, so only the first Connecting report
        // holds the thread. Other states end the condition early and leave the flag alone.
        if (state != S::connecting || std::exchange(held, true)) {
            return;
        }
        const auto client = adapter->currentClient();
        // A failed ASSERT leaves only this lambda, not the test.
        ASSERT_TRUE(client);
        // Both ends must know of the drop: the instance has counted the end, and the framework's
        // client shows Disconnected.
        EXPECT_TRUE(AdapterHarness::waitWithoutEvents(
            [&] { return ended == 1 && client->status() == zentra::ZentraCocoaClient::StatusDisconnected; }));
        // Lets the framework's thread finish its work, so that its reports are already waiting
        // when the main thread is released.
        AdapterHarness::drainFrameworkThread();
    };

    // The connection was accepted before it was dropped, so the open succeeds and the drop shows
    // only in the states.
    EXPECT_EQ(errorText(AdapterHarness::openSession(*adapter)), "");
    ASSERT_TRUE(waitUntil([&] { return adapter->state() == S::disconnected; }));

    // Without this, a run in which the hold never took place could pass unnoticed.
    EXPECT_TRUE(held);
    EXPECT_EQ(harness.viewer()->states(),
              (std::vector<S>{S::connecting, S::connected, S::disconnecting, S::disconnected}));
    EXPECT_EQ(harness.viewer()->stateChanges().back().reasonRawValue, 1u);
    EXPECT_FALSE(adapter->currentClient());
    EXPECT_TRUE(harness.logLinesWith("Invalid transition").empty());
    // The callback refers to the local adapter and flag, which are destroyed before the harness.
    harness.viewer()->onStateReported = nullptr;
}

TEST(ZentraProtocolAdapterConnect, OpeningAgainReplacesTheClientAndIgnoresTheOldConnectionsEnd) {
    AdapterHarness harness;
    QSignalSpy ended(&harness.server(), &Instance::sessionEnded);
    auto adapter = harness.makeAdapter();
    harness.connect(*adapter);
    // Kept only to compare addresses; the second open replaces this client, so the pointer must
    // not be dereferenced afterwards.
    const auto* firstClient = adapter->currentClient().get();

    EXPECT_EQ(errorText(AdapterHarness::openSession(*adapter)), "");
    EXPECT_TRUE(harness.logged("ZentraClient is not nil when openSessionAsync is called"));
    // The state alone proves nothing, as it was Connected before the second open too; the end of
    // the first session has to be seen as well.
    ASSERT_TRUE(waitUntil([&] { return ended.size() == 1 && adapter->state() == S::connected; }));
    // The old connection's end is reported while the new client is in place. Taken for the new
    // connection's end, it would move the adapter to Disconnected under a running session.
    ASSERT_TRUE(
        waitUntil([&] { return harness.logged("Zentra disconnect callback of an earlier connection ignored"); }));
    ASSERT_TRUE(adapter->currentClient());
    EXPECT_NE(adapter->currentClient().get(), firstClient);
    EXPECT_EQ(adapter->state(), S::connected);
    EXPECT_EQ(harness.server().establishedSessionCount(), 1);
}

TEST(ZentraProtocolAdapterConnect, TheFactoryMakesAZentraAdapterThatHoldsTheViewerWeakly) {
    AdapterHarness harness;
    // A viewer held by this test alone, apart from the harness's own.
    auto viewer = std::make_shared<RecordingViewer>();
    auto adapter = ProtocolAdapterFactory().createProtocolAdapter(harness.configuration(), viewer, viewer, viewer,
                                                                  viewer, viewer, viewer, {});
    ASSERT_TRUE(adapter);
    EXPECT_EQ(adapter->protocolName(), "ZENTRA");
    EXPECT_EQ(adapter->state(), S::disconnected);
    EXPECT_EQ(adapter->getDisplayLayoutChangeDelegate(), viewer);
    // Drops the last strong reference. If the adapter held one itself, the viewer would live on
    // and the delegate below would not be null.
    viewer.reset();
    EXPECT_EQ(adapter->getDisplayLayoutChangeDelegate(), nullptr);
}

} // namespace
} // namespace skyloom::test
