/*
 * Tests what the viewer does when its connection ends: how the disconnect is classified and
 * worded, which windows stay, and when the automatic reconnect retries, gives up or is stopped.
 * The first fixture works against a simulated streaming instance: a test starts a session, has the
 * server drop or refuse connections, and runs the main loop until the delegate, the adapter count
 * or the log shows the outcome. The second fixture uses scripted adapters to place state changes
 * at chosen moments. Heard events collect in one mutex-guarded list, emptied between phases so
 * that counts belong to the phase under test. Two tests cover restoring microphone and webcam.
 */
#include "MirelClientViewerLib/Support/ScriptedAdapterFactory.h"
#include "MirelClientViewerLib/Viewer/ViewerManagerFixture.h"

#include "ZentraCocoaError.h"
#include "ZentraCocoaWebcam.h"

#include <QSignalSpy>

#include <algorithm>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace skyloom::test {
namespace {

using ::testing::_;
using ::testing::SaveArg;

// Recording is opt-in: a test that counts or orders events calls recordSessionEvents first, others
// set expectations on the delegate directly.
class ViewerConnectionStates : public ViewerManagerFixture {
protected:
    // Waits for the one disconnect the delegate hears; null when none came.
    std::shared_ptr<const ViewerDisconnectEvent> waitForDisconnect() {
        std::shared_ptr<const ViewerDisconnectEvent> event;
        // The expectation exists from this call on, so a disconnect the delegate heard earlier is
        // missed. WillOnce also makes a second disconnect fail the test until the expectations are
        // cleared.
        EXPECT_CALL(*delegate, onProtocolDisconnected(_)).WillOnce(SaveArg<0>(&event));
        waitUntil([&] { return event != nullptr; });
        return event;
    }

    // With on false, maxTry is still written but the feature is off. The count is eight bits wide,
    // so 255 is the most a test can ask for.
    static std::shared_ptr<ViewerConfiguration> autoReconnect(bool on, std::uint8_t maxTry = 1) {
        auto config = configuration();
        config->viewerFeatureConfiguration->autoReconnectFeature = on;
        config->viewerFeatureConfiguration->autoReconnectMaxTry = maxTry;
        return config;
    }

    // Records what the application hears of the session, in order; the adapter's thread reports failed connects.
    void recordSessionEvents() {
        // The callbacks below hold copies of this lambda, so they outlive this method; what they
        // share is the fixture's list, reached through this.
        const auto record = [this](const char* what) {
            std::lock_guard lock(fHeardMutex);
            fHeard.emplace_back(what);
        };
        // These are defaults, not expectations: they demand no calls, and an EXPECT_CALL with its
        // own action takes their place. VerifyAndClearExpectations leaves them standing. Calling
        // this method again is harmless, as the newest default wins and an event is still recorded
        // once.
        ON_CALL(*delegate, onProtocolDisconnected(_)).WillByDefault([record](const auto&) { record("disconnected"); });
        ON_CALL(*delegate, onStreamingStopped(_, _)).WillByDefault([record](bool, bool) {
            record("streamingStopped");
        });
        ON_CALL(*delegate, onViewerStopped()).WillByDefault([record] { record("viewerStopped"); });
        ON_CALL(*delegate, onStreamingStarted()).WillByDefault([record] { record("streamingStarted"); });
        ON_CALL(*delegate, onViewerStarted()).WillByDefault([record] { record("viewerStarted"); });
    }
    std::vector<std::string> heard() const {
        // The caller gets a copy made under the lock, so it can walk the list while another thread
        // goes on recording.
        std::lock_guard lock(fHeardMutex);
        return fHeard;
    }
    long heardCount(const std::string& what) const {
        // Works on the copy from heard() and takes no lock itself; the mutex is not recursive, so
        // locking here as well would deadlock.
        const auto all = heard();
        return std::count(all.begin(), all.end(), what);
    }
    void forgetHeard() {
        std::lock_guard lock(fHeardMutex);
        fHeard.clear();
    }
    // Lets the main loop run for a while, so that what would still come has the time to come.
    static void runEventsFor(int milliseconds) {
        // The condition never holds, so waitUntil uses up the whole time instead of returning
        // early.
        waitUntil([] { return false; }, milliseconds);
    }

    // Counts occurrences that do not overlap: the search resumes behind the last match, so "aa" is
    // found twice in "aaaa". The text must not be empty, or the search would not advance.
    int logCount(const std::string& text) const {
        const auto all = log.text();
        int count = 0;
        for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) {
            ++count;
        }
        return count;
    }

private:
    // Mutable because the const readers lock it too.
    mutable std::mutex fHeardMutex;
    std::vector<std::string> fHeard;
};

TEST_F(ViewerConnectionStates, EveryDisconnectReasonIsClassifiedAndShownWithItsText) {
    struct Row {
        std::uint32_t code;
        std::string name;
        ViewerDisconnectOrigin origin;
        ViewerDisconnectReason reason;
        // Empty where no final text is checked, which is the case for the rows with the reason
        // Normal.
        std::string finalTextKey;
    };
    using O = ViewerDisconnectOrigin;
    using R = ViewerDisconnectReason;
    const std::string internal = "DisconnectedDueToInternalSystemError";
    const std::string access = "DisconnectedDueToAccessPermission";
    // One row for each code from 0 to 12. Codes 11 and 12 have an origin of their own, the others
    // come from the system; 0 is treated as a server error although its name says that nothing was
    // disconnected.
    const std::vector<Row> rows{
        {0, "NotDisconnected", O::system, R::ServerError, internal},
        {1, "Normal", O::system, R::Normal, ""},
        {2, "GenericError", O::system, R::ServerError, internal},
        {3, "InternalServerError", O::system, R::ServerError, internal},
        {4, "TransportError", O::system, R::TransportError, "DisconnectedDueToNetworkUnavailability"},
        {5, "ProtocolError", O::system, R::ServerError, internal},
        {6, "AuthorizationDenied", O::system, R::AccessPermissionError, access},
        {7, "AuthorizationRevoked", O::system, R::AccessPermissionError, access},
        {8, "AccessRejected", O::system, R::AccessPermissionError, access},
        {9, "IdleTimeoutExpired", O::system, R::IdleTimeoutExpired, "DisconnectedDueToSessionIdleTimeout"},
        {10, "Evicted", O::system, R::ServerError, internal},
        {11, "DisconnectByOwner", O::owner, R::Normal, ""},
        {12, "DisconnectByUser", O::user, R::Normal, ""},
    };
    // The rows share one fixture, so a pass ends by verifying and clearing the expectations; the
    // next row's single expected disconnect then starts from nothing.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // With the automatic reconnect on, the transport error of code 4 would be retried first
        // instead of being reported at once.
        startStreaming(autoReconnect(false));
        // Drops the texts of the start and of the row before, which could otherwise satisfy the
        // checks below.
        forgetTranslations();
        harness.server().disconnectSessions(row.code);
        const auto event = waitForDisconnect();
        ASSERT_TRUE(event);
        EXPECT_EQ(event->origin(), row.origin);
        EXPECT_EQ(event->reason(), row.reason);
        EXPECT_EQ(event->protocolReasonCode(), row.code);
        EXPECT_EQ(event->protocolReasonDesc(), row.name);
        EXPECT_TRUE(translated("TransitionTextDisconnected"));
        if (!row.finalTextKey.empty()) {
            EXPECT_TRUE(translated(row.finalTextKey));
        }
        // Holds for code 9 alone; after any other row the layout manager has no window left.
        if (row.reason == R::IdleTimeoutExpired) {
            // The main window stays for the application's reconnect offer.
            ASSERT_TRUE(mainWindow());
            EXPECT_TRUE(mainWindow()->isVisible());
            EXPECT_TRUE(viewer->getStreamingWindowState().isVisible);
        } else {
            EXPECT_TRUE(layoutManager->windowControllers().empty());
        }
        ::testing::Mock::VerifyAndClearExpectations(delegate.get());
    }
}

TEST_F(ViewerConnectionStates, AFreshStartClosesTheWindowsLeftOverWhileAReconnectKeepsThem) {
    // Two screens side by side, the second starting at x = 1920, so that the multi-monitor mode
    // has a second screen to put a window on.
    screens->setScreens({{"Main", {0, 0, 1920, 1080}, 1.0}, {"Right", {1920, 0, 1920, 1080}, 1.0}});
    for (const bool isReconnect : {false, true}) {
        SCOPED_TRACE(isReconnect ? "reconnect" : "fresh start");
        startStreaming(autoReconnect(false));
        // Code 9 is the idle timeout, the one reason in the table above that leaves the main
        // window open. Other codes would leave no window over to test with.
        harness.server().disconnectSessions(9);
        ASSERT_TRUE(waitForDisconnect());
        // A window besides the main one, as a multi-monitor session leaves it; the connection is gone, so the
        // layout request itself goes nowhere.
        layoutManager->enterMultiMonitorMode(screens->makeScreenEntities());
        // An exception from the request is accepted here, because what matters is the second
        // window; the size check below makes sure that it exists.
        try {
            layoutManager->sendRequestNewLayout(true);
        } catch (const std::exception&) {
        }
        layoutManager->exitMultiMonitorMode();
        // A copy of the list, so the old windows can still be examined after the new session has
        // put its own in the layout manager.
        const auto leftOver = layoutManager->windowControllers();
        ASSERT_EQ(leftOver.size(), 2u);

        // The previous session's windows are not reported as the end of a stream: a new one is starting.
        EXPECT_CALL(*delegate, onStreamingStopped(_, _)).Times(0);
        ASSERT_TRUE(start(clientInfo(), autoReconnect(false), isReconnect).success);
        ASSERT_TRUE(waitUntilStreaming());
        ASSERT_TRUE(mainWindow());
        // On a fresh start both old windows must be hidden. On a reconnect the old main window
        // must be hidden (true && !true) and the second one visible (true && !false).
        for (const auto& window : leftOver) {
            EXPECT_NE(window, mainWindow());
            // The main window is always made anew; the other one stays open only on a reconnect.
            EXPECT_EQ(window->isVisible(), isReconnect && !window->isMainWindow());
            // The window kept by a reconnect is still open, so the test closes what is left
            // itself.
            window->prepareForClose();
            window->close();
        }
        ::testing::Mock::VerifyAndClearExpectations(delegate.get());
    }
}

TEST_F(ViewerConnectionStates, TheInstanceDroppingMidStreamIsReconnectedAutomatically) {
    startStreaming(autoReconnect(true, 3));
    // Both expectations are set after the first start, so the one onStreamingStarted they allow
    // belongs to the reconnect. The drop itself must stay unheard.
    EXPECT_CALL(*delegate, onProtocolDisconnected(_)).Times(0);
    EXPECT_CALL(*delegate, onStreamingStarted()).Times(1);
    forgetTranslations();

    harness.server().disconnectSessions(4);

    // A reconnect makes a new adapter rather than reusing the old one. Waiting for the second
    // adapter first ties the streaming awaited next to the new connection.
    ASSERT_TRUE(waitUntil([&] { return adapterFactory->adapterCount() == 2; }));
    ASSERT_TRUE(waitUntilStreaming());
    EXPECT_TRUE(translated("TransitionTextReconnecting"));
    ASSERT_TRUE(mainWindow());
    EXPECT_TRUE(mainWindow()->isVisible());
    EXPECT_EQ(harness.headShownBy(mainWindow()->getStreamingView()), 0);
    // The closing log line belongs to a reconnect that ran out of attempts, so a successful one
    // must not write it.
    EXPECT_EQ(logCount("All AutoReconnect attempts failed"), 0);
    ::testing::Mock::VerifyAndClearExpectations(delegate.get());
}

TEST_F(ViewerConnectionStates, WhenEveryAutomaticAttemptFailsTheFirstDisconnectIsReportedOnce) {
    startStreaming(autoReconnect(true, 3));
    // One report per attempt, not per refused connect: three attempts with two connects each use
    // up the six refusals set below.
    EXPECT_CALL(*delegate, onProtocolConnectFailed(_)).Times(3);
    // Two refused connects per attempt: the adapter tries WebSocket twice.
    harness.server().failNextConnects(6, 5, "refused");
    harness.server().disconnectSessions(4);

    const auto event = waitForDisconnect();
    ASSERT_TRUE(event);
    // The event is that of the original drop, code 4. The refusals came with 5 and must not
    // replace it.
    EXPECT_EQ(event->reason(), ViewerDisconnectReason::TransportError);
    EXPECT_EQ(event->protocolReasonCode(), 4u);
    EXPECT_FALSE(event->answeredWithError());
    // The first session's adapter and one for each of the three attempts: 1 + 3 = 4.
    EXPECT_EQ(adapterFactory->adapterCount(), 4u);
    EXPECT_TRUE(waitUntil([&] { return logCount("All AutoReconnect attempts failed") == 1; }));
    EXPECT_TRUE(translated("DisconnectedDueToNetworkUnavailability"));
    // After failed attempts the window stays open, unlike a transport error with the automatic
    // reconnect off, which closes it.
    ASSERT_TRUE(mainWindow());
    EXPECT_TRUE(mainWindow()->isVisible());
}

// Attempts that reached the instance's side and were answered with an HTTP error status leave a text that says so,
// not that the network failed; the disconnect reported says so too, for the reconnect offer made from it.
TEST_F(ViewerConnectionStates, AttemptsAnsweredWithAnErrorStatusAreNotBlamedOnTheNetwork) {
    // Two attempts with two connects each, hence the four failures set below.
    startStreaming(autoReconnect(true, 2));
    EXPECT_CALL(*delegate, onProtocolConnectFailed(_)).Times(2);
    harness.server().failNextConnects(4, static_cast<qint64>(zentra::ZentraCocoaErrorCode::UpgradeRefused),
                                      "answered with the HTTP status 502");
    forgetTranslations();
    harness.server().disconnectSessions(4);

    const auto event = waitForDisconnect();
    ASSERT_TRUE(event);
    // The reason stays that of the original drop; answeredWithError alone carries what the
    // attempts met, and the final text follows it.
    EXPECT_EQ(event->reason(), ViewerDisconnectReason::TransportError);
    EXPECT_TRUE(event->answeredWithError());
    EXPECT_TRUE(waitUntil([&] { return logCount("All AutoReconnect attempts failed") == 1; }));
    EXPECT_TRUE(translated("DisconnectedDueToServiceError"));
    // The texts were forgotten before the drop, so this also rules out that the network text was
    // shown for a moment before the right one.
    EXPECT_FALSE(translated("DisconnectedDueToNetworkUnavailability"));
}

TEST_F(ViewerConnectionStates, ATransportErrorWithoutAutomaticReconnectClosesTheWindows) {
    startStreaming(autoReconnect(false));
    // Without a Times clause exactly one call with these two arguments is expected.
    EXPECT_CALL(*delegate, onStreamingStopped(false, true));
    harness.server().disconnectSessions(4);
    const auto event = waitForDisconnect();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->reason(), ViewerDisconnectReason::TransportError);
    // Still the first session's adapter, so no attempt was made.
    EXPECT_EQ(adapterFactory->adapterCount(), 1u);
    EXPECT_TRUE(layoutManager->windowControllers().empty());
}

TEST_F(ViewerConnectionStates, MicrophoneAndWebcamAreRestoredFromTheUserSettings) {
    auto config = configuration();
    config->viewerUserSettings->MicrophoneEnabled = true;
    config->viewerUserSettings->WebcamEnabled = true;
    // The blanks and the line break around the name must be ignored, but not the case: "Desk
    // camera" has to select device 7 below, not device 3, "desk camera", which comes first in the
    // list.
    config->viewerUserSettings->LastActiveWebcamName = "  Desk camera \n";
    // The camera list of the connection, in place before streaming starts.
    ON_CALL(*delegate, onProtocolConnected(_)).WillByDefault([this](const auto&) {
        adapterFactory->lastAdapter()->currentClient()->webcam()->setDeviceSource([] {
            return QList<zentra::ZentraCocoaWebcamDevice>{{3, "desk camera"}, {7, "Desk camera"}};
        });
    });
    // The spies are in place before the start, since the requests may go out while the session is
    // still coming up.
    QSignalSpy microphone(&harness.server(), &simulator::StreamingInstanceServer::microphoneRequested);
    QSignalSpy webcam(&harness.server(), &simulator::StreamingInstanceServer::webcamAttachRequested);
    startStreaming(config);
    ASSERT_TRUE(waitUntil([&] { return microphone.size() == 1 && webcam.size() == 1; }));
    EXPECT_TRUE(microphone.first().at(0).toBool());
    EXPECT_EQ(webcam.first().at(0).toUInt(), 7u);
}

TEST_F(ViewerConnectionStates, WithoutRememberedSettingsTheViewerRestoresNothing) {
    auto config = configuration();
    // The feature switch outranks the settings below: each of them asks for a device, and none may
    // be turned on.
    config->viewerFeatureConfiguration->rememberUserSettingsFeature = false;
    config->viewerUserSettings->MicrophoneEnabled = true;
    config->viewerUserSettings->WebcamEnabled = true;
    config->viewerUserSettings->LastActiveWebcamName = "Desk camera";
    startStreaming(config);
    // This and the next check match the viewer's log wording literally, so a change of the
    // messages has to be made here too. The first shows that the restore was reached and left
    // early; without it the zero below could also mean that it never ran.
    EXPECT_EQ(logCount("rememberUserSettingsFeature is disabled, hence return from updateAudioVideoFromSettings"), 1);
    EXPECT_EQ(logCount("is enabled in user settings, hence it turned to active"), 0);
}

// The reconnect ends with the session: after the stop no attempt makes a further adapter or window, and the stop is
// the last the application hears.
TEST_F(ViewerConnectionStates, StoppingWhileTheReconnectRetriesEndsItAndTheStopIsHeardLast) {
    struct Way {
        const char* what;
        std::function<void()> stop;
        // The event that must come last differs: stopping through the viewer ends with
        // viewerStopped, closing the window with streamingStopped.
        std::string heardLast;
    };
    const std::vector<Way> ways{
        {"the application stops the viewer", [this] { viewer->stop(false); }, "viewerStopped"},
        {"the user closes the main streaming window", [this] { mainWindow()->window()->close(); }, "streamingStopped"},
    };
    recordSessionEvents();
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        // Takes back the refusals left from the pass before; with them the new session could not
        // start.
        harness.server().failNextConnects(0, 0, "");
        // Enough attempts that the reconnect is still busy when the stop comes; running out would
        // end it by itself and prove nothing.
        startStreaming(autoReconnect(true, 200));
        const auto before = adapterFactory->adapterCount();
        // Far more than the 200 attempts can use at two connects each, so none of them succeeds.
        harness.server().failNextConnects(100000, 5, "refused");
        harness.server().disconnectSessions(4);
        // Three adapters beyond the session's own mean that the stop falls in the middle of the
        // retries, not before the first one.
        ASSERT_TRUE(waitUntil([&] { return adapterFactory->adapterCount() >= before + 3; }));
        forgetHeard();

        way.stop();
        // Read as soon as the stop has returned. An attempt already scheduled would raise the
        // count during the wait that follows.
        const auto atStop = adapterFactory->adapterCount();
        runEventsFor(1500);
        EXPECT_EQ(adapterFactory->adapterCount(), atStop);
        for (const auto& window : layoutManager->windowControllers()) {
            EXPECT_FALSE(window->isVisible());
        }
        EXPECT_EQ(heardCount("disconnected"), 0);
        ASSERT_FALSE(heard().empty());
        // Checked after the wait, so an event arriving late would have taken the last place.
        EXPECT_EQ(heard().back(), way.heardLast);
    }
}

// The connection of the reconnect's own attempt ends with a transport error as soon as the instance has accepted
// it: the reconnect tries again (or, out of attempts, reports the disconnect once); it never ends as a success with
// no connection left.
TEST_F(ViewerConnectionStates, ADropDuringTheReconnectsOwnAttemptIsReconnectedOrReportedOnce) {
    // Three attempts leave two after the dropped one; a single attempt leaves none. Both ends of
    // the retry logic are covered.
    for (const std::uint8_t maxTry : {std::uint8_t{3}, std::uint8_t{1}}) {
        SCOPED_TRACE(testing::Message() << "maxTry " << int(maxTry));
        recordSessionEvents();
        startStreaming(autoReconnect(true, maxTry));
        forgetHeard();
        // Counts from here on, as the signal is connected after the first session has started: 1
        // is the reconnect's first attempt. That one is dropped and later ones are left alone. The
        // queued connection runs the drop from the event loop, not from inside the server's
        // signal.
        int accepted = 0;
        const auto dropFirstAttempt = QObject::connect(
            &harness.server(), &simulator::StreamingInstanceServer::sessionAccepted, &harness.server(),
            [&](const QString&) {
                if (++accepted == 1) {
                    harness.server().disconnectSessions(4);
                }
            },
            Qt::QueuedConnection);
        harness.server().disconnectSessions(4);

        // Both sides have to agree: an adapter may still say streaming when the server has already
        // ended its session. The count of exactly one also rules out a session left over beside
        // the new one.
        const auto reconnected = [&] {
            const auto adapter = viewer->getProtocolAdapter();
            return adapter && adapter->state() == ProtocolState::streaming &&
                   harness.server().establishedSessionCount() == 1;
        };
        ASSERT_TRUE(waitUntil([&] { return accepted >= 1 && (reconnected() || heardCount("disconnected") > 0); }));
        // The outcome has to last, so it is checked again after a second: a success may not
        // collapse and a disconnect may not be reported twice.
        runEventsFor(1000);
        // The slot refers to variables of this pass and must be gone before they are.
        QObject::disconnect(dropFirstAttempt);
        // Either outcome is accepted here, but not a mixture: silence requires a live connection,
        // and a report requires that there is none.
        if (heardCount("disconnected") == 0) {
            EXPECT_TRUE(reconnected());
        } else {
            EXPECT_EQ(heardCount("disconnected"), 1);
            EXPECT_FALSE(reconnected());
        }
        if (maxTry == 3) {
            EXPECT_TRUE(reconnected());
        }
        ::testing::Mock::VerifyAndClearExpectations(delegate.get());
    }
}

// Scripted adapters report in whatever order an adapter's threads may bring the changes. The first session streams;
// its connection ends with a transport error, from the adapter's thread.
class ViewerReconnectAttempts : public ViewerConnectionStates {
protected:
    void startScripted(std::uint8_t maxTry) {
        // The factory has to be exchanged before the start, which makes the first adapter from it.
        useAdapterFactory(scripted);
        recordSessionEvents();
        // Events of an earlier pass, its final stop included, are still in the list and would
        // spoil the count awaited below.
        forgetHeard();
        ASSERT_TRUE(start(clientInfo(), autoReconnect(true, maxTry)).success);
        ASSERT_TRUE(waitUntil([&] { return heardCount("streamingStarted") == 1; }));
        // From here on a streamingStarted can only come from the reconnect.
        forgetHeard();
    }
    bool isStreaming() const {
        const auto adapter = viewer->getProtocolAdapter();
        return adapter && adapter->state() == ProtocolState::streaming;
    }
    void dropFirstConnection() {
        // The adapter is fetched on the calling thread and reports on the new one. The join makes
        // the report complete on return; it also blocks the caller meanwhile, so the report must
        // not wait for the main loop.
        std::thread([adapter = scripted->adapter(0)] {
            adapter->report(ProtocolState::disconnected, ScriptedAdapter::kTransportError);
        }).join();
    }

    // Tests with several passes put in a new factory for each, so that adapter(0) and
    // adapterCount() start over.
    std::shared_ptr<ScriptedAdapterFactory> scripted = std::make_shared<ScriptedAdapterFactory>();
};

// The attempt's connection comes up and drops again before the attempt's start has returned: the reconnect tries
// again, or, out of attempts, reports the disconnect once. It never ends with the window over a dead connection.
TEST_F(ViewerReconnectAttempts, ADropBeforeTheAttemptsStartReturnedIsRetriedOrReported) {
    for (const std::uint8_t maxTry : {std::uint8_t{3}, std::uint8_t{1}}) {
        SCOPED_TRACE(testing::Message() << "maxTry " << int(maxTry));
        scripted = std::make_shared<ScriptedAdapterFactory>();
        startScripted(maxTry);
        // Queued after the first session has started, so it is played by the reconnect's first
        // attempt. All three reports are made before the script, and with it the attempt's start,
        // returns. A further attempt has no script and simply streams.
        scripted->queue([](ScriptedAdapter& adapter) {
            adapter.report(ProtocolState::connecting);
            adapter.report(ProtocolState::connected);
            adapter.report(ProtocolState::disconnected, ScriptedAdapter::kTransportError);
            ScriptedAdapter::awaitMainLoop();
        });
        dropFirstConnection();
        if (maxTry == 3) {
            EXPECT_TRUE(waitUntil([&] { return heardCount("streamingStarted") == 1; }));
            // The first session, the dropped attempt and the successful one. With a single
            // attempt, below, it ends at two.
            EXPECT_EQ(scripted->adapterCount(), 3u);
            EXPECT_TRUE(isStreaming());
            EXPECT_EQ(heardCount("disconnected"), 0);
        } else {
            EXPECT_TRUE(waitUntil([&] { return heardCount("disconnected") == 1; }));
            EXPECT_EQ(scripted->adapterCount(), 2u);
        }
        runEventsFor(300);
        EXPECT_LE(heardCount("disconnected"), 1);
        // Ends the session before the next pass exchanges the factory.
        viewer->stop(false);
    }
}

// A reason that no retry mends ends the reconnect at once, and it is the disconnect the application hears: it then
// offers no reconnect for a session whose authorisation was revoked.
TEST_F(ViewerReconnectAttempts, ADisconnectNoRetryMendsEndsTheReconnectWithItsOwnReason) {
    struct Row {
        const char* what;
        ScriptedAdapter::Script attempt;
    };
    // The same revocation in two shapes: in the first row the attempt's start fails with an
    // exception, in the second it returns normally although the connection is already gone. Both
    // must lead to the same end.
    const std::vector<Row> rows{
        {"refused while connecting",
         [](ScriptedAdapter& adapter) {
             adapter.report(ProtocolState::connecting);
             adapter.report(ProtocolState::disconnected, ScriptedAdapter::kAuthorizationRevoked);
             ScriptedAdapter::awaitMainLoop();
             throw std::runtime_error("The instance refused the session");
         }},
        {"revoked once connected",
         [](ScriptedAdapter& adapter) {
             adapter.report(ProtocolState::connecting);
             adapter.report(ProtocolState::connected);
             adapter.report(ProtocolState::disconnected, ScriptedAdapter::kAuthorizationRevoked);
             ScriptedAdapter::awaitMainLoop();
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        scripted = std::make_shared<ScriptedAdapterFactory>();
        // Three attempts are allowed so that stopping after one shows a decision and not a lack of
        // attempts.
        startScripted(3);
        std::shared_ptr<const ViewerDisconnectEvent> event;
        // This action replaces the recording default, so the disconnect does not appear in the
        // heard list and the event itself is awaited.
        EXPECT_CALL(*delegate, onProtocolDisconnected(_)).WillOnce(SaveArg<0>(&event));
        scripted->queue(row.attempt);
        dropFirstConnection();
        ASSERT_TRUE(waitUntil([&] { return event != nullptr; }));
        // Here the attempt's own reason is reported, in contrast to attempts that fail for
        // transport reasons, after which the original drop is reported.
        EXPECT_EQ(event->reason(), ViewerDisconnectReason::AccessPermissionError);
        EXPECT_EQ(event->protocolReasonCode(), ScriptedAdapter::kAuthorizationRevoked);
        runEventsFor(300);
        // The first session and the one revoked attempt; a retry would have made a third adapter
        // during the wait.
        EXPECT_EQ(scripted->adapterCount(), 2u);
        EXPECT_TRUE(layoutManager->windowControllers().empty());
        ::testing::Mock::VerifyAndClearExpectations(delegate.get());
        viewer->stop(false);
    }
}

} // namespace
} // namespace skyloom::test
