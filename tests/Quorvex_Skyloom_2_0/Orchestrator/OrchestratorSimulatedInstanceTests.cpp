/*
 * Runs the orchestrator against a simulated streaming instance, so that requests, replies and
 * notices cross a real client and server exchange. Client messages are collected in fReceived, and
 * the tests push notices or disconnects from the server and then read the window state, the client
 * manager's call log, the metrics and the log files. The server lives on the main thread, so calls
 * that wait for a reply are made on a worker while the main thread goes on serving. Many tests
 * walk through a table of rows on one fixture, so each row has to reset or count from what the row
 * before left behind.
 */
#include "OrchestratorTestData.h"
#include "SimulatedInstanceSession.h"

#include "Errors/ApplicationError.h"
#include "Localization/TranslationErrorMessages.h"
#include "Localization/TranslationLabels.h"

#include "TestSupport/TranslucentFill.h"
#include "ZentraCocoaError.h"

#include <QThreadPool>

#include <gmock/gmock.h>

#include <algorithm>
#include <iostream>
#include <thread>
#include <vector>

namespace skyloom {
namespace {

using Notices = simulator::QuaselInstanceAgentNotices;
using Type = quasel::ClientMessageType;
using test::SimulatedInstanceSession;
using test::waitUntil;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

using OrchestratorWithSimulatedInstance = SimulatedInstanceSession;

// Logged once for each connection that gets both channels, so its count tells how many sessions
// became ready.
constexpr const char* kBothReady =
    "MirelViewerOrchestrator received both CustomChannelOpen and DisplayChannelReady events";

// ---- Sessions, readiness and the pending launch ----------------------------------------------------------

TEST_F(OrchestratorWithSimulatedInstance, EachConnectionLaunchesOnlyItsOwnSessionsApplicationOnce) {
    startSession("notepad", "--open report.txt");

    auto launches = received(Type::LaunchApp);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].launchAppReq.appId, "notepad");
    EXPECT_EQ(launches[0].launchAppReq.launchParams, "--open report.txt");
    EXPECT_EQ(logCount(kBothReady), 1);
    EXPECT_EQ(fMetrics->named("ZentraConnectToFirstFrame").size(), 1u);
    // Looks at all messages together, since filtering by type would lose their order. The launch
    // goes out ahead of the regional settings, and nothing else is sent.
    std::vector<Type::type> order;
    for (const auto& message : fReceived) {
        order.push_back(message.messageType);
    }
    EXPECT_THAT(order, ElementsAre(Type::LaunchApp, Type::GetSupportedRegionalSettings, Type::SetRegionalSettings));

    // A later session without parameters must not send the earlier session's.
    stopSession();
    startSession("calculator");

    launches = received(Type::LaunchApp);
    // Stopping a session does not clear fReceived, so this count and those below run over all
    // sessions so far: the second launch is at index 1.
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[1].launchAppReq.appId, "calculator");
    EXPECT_FALSE(launches[1].launchAppReq.__isset.launchParams);
    EXPECT_EQ(logCount(kBothReady), 2);
    EXPECT_EQ(fMetrics->named("ZentraConnectToFirstFrame").size(), 2u);

    // A session without an application launches nothing, yet its settings are applied.
    stopSession();
    startSession(std::nullopt);
    EXPECT_EQ(received(Type::LaunchApp).size(), 2u);
    // One for each of the three sessions, while the launches stay at the two made before.
    EXPECT_EQ(received(Type::SetRegionalSettings).size(), 3u);
}

// A launch asked for on the main thread never waits there for the instance, which here runs on the main thread too:
// a wait there would hold its answer until the request timed out. The launch is sent from a worker.
TEST_F(OrchestratorWithSimulatedInstance, ALaunchAskedOnTheMainThreadNeverWaitsThere) {
    startSession(std::nullopt);
    // Called directly on the main thread, not through onWorker as the blocking calls are. The wait
    // below then lets the server receive what the worker sent.
    fOrchestrator->launchAppAsync("calculator", "--from-menu");
    ASSERT_TRUE(waitUntil([&] { return received(Type::LaunchApp).size() == 1; }));
    EXPECT_EQ(received(Type::LaunchApp)[0].launchAppReq.appId, "calculator");
    // The reply reaches the worker that waits for it while the main thread runs on.
    EXPECT_TRUE(waitUntil([&] { return fDataChannel->pendingRequestCount() == 0; }));
}

// The instance's agent, busy starting applications: its answers to launches wait until released; everything else it
// answers at once. Called on the server's thread, as the agent is.
class LaunchHoldingAgent : public simulator::StreamingInstanceAgent {
public:
    // Wraps the session's own agent, which still produces every answer; this class only decides
    // when a launch is handed to it.
    explicit LaunchHoldingAgent(std::shared_ptr<simulator::QuaselInstanceAgent> agent) : fAgent(std::move(agent)) {}

    // Only a message that decodes as a LaunchApp is held. One of another type, or one that cannot
    // be decoded, goes straight on to the wrapped agent.
    void onChannelMessage(const QString& channelNamespace, const QString& name, const QByteArray& message,
                          const Reply& reply) override {
        const auto decoded = simulator::QuaselThriftCodec::decode<quasel::ClientMessage>(message);
        if (decoded && decoded->messageType == Type::LaunchApp) {
            // The arguments are references that may end with this call, so the message and its
            // reply callback are copied for the later release.
            fHeld.push_back({channelNamespace, name, message, reply});
            return;
        }
        fAgent->onChannelMessage(channelNamespace, name, message, reply);
    }

    // fHeld has no lock, so held() and release() belong on the thread that delivers the messages,
    // which in these tests is the main thread.
    int held() const { return static_cast<int>(fHeld.size()); }
    void release() {
        // The list is emptied before the replay, which runs in order of arrival. A launch that
        // came in during the replay would be added to the new list and not to the one being
        // walked.
        for (const auto& launch : std::exchange(fHeld, {})) {
            fAgent->onChannelMessage(launch.channelNamespace, launch.name, launch.message, launch.reply);
        }
    }

private:
    struct Launch {
        QString channelNamespace;
        QString name;
        QByteArray message;
        Reply reply;
    };
    std::shared_ptr<simulator::QuaselInstanceAgent> fAgent;
    std::vector<Launch> fHeld;
};

// Launches asked for on the main thread wait for the instance on the client's own threads: Qt's global pool, whose
// threads the main thread's painting waits for, stays free however many launches wait.
TEST_F(OrchestratorWithSimulatedInstance, LaunchesWaitingForTheInstanceLeaveQtsGlobalPoolFree) {
    startSession(std::nullopt);
    const auto agent = std::make_shared<LaunchHoldingAgent>(fAgent);
    // Swapped in once the session is running, so the messages of the start were answered as usual
    // and only the launches below are held.
    fServer->setAgent(agent);
    // As many launches as the pool has threads: with 8 threads, 8 launches would occupy the whole
    // pool if they waited there, and the fill below would find no thread.
    const int launches = QThreadPool::globalInstance()->maxThreadCount();
    for (int launch = 0; launch < launches; ++launch) {
        fOrchestrator->launchAppAsync("calculator", std::nullopt);
    }
    // All launches must be waiting at the same moment before the fill is timed, otherwise some
    // threads might still be free for another reason.
    ASSERT_TRUE(waitUntil([&] { return agent->held() == launches; }));

    const auto fill = test::timeTranslucentFill();
    std::cout << "A translucent fill took " << fill.count() << " ms with " << launches << " launches waiting\n";
    // A bound on time rather than a plain success, because a fill that had to wait for the
    // launches would show up as a delay.
    EXPECT_LT(fill, std::chrono::seconds(2));
    // Released only after the timing. The requests must then all be answered, and the log shows
    // that none of them failed in the meantime.
    agent->release();
    EXPECT_TRUE(waitUntil([&] { return fDataChannel->pendingRequestCount() == 0; }));
    EXPECT_EQ(logCount("launchAppAsync failed"), 0);
}

TEST_F(OrchestratorWithSimulatedInstance, TheApplicationIsLaunchedOnceWhicheverChannelIsReadyFirst) {
    for (const bool displayFirst : {false, true}) {
        SCOPED_TRACE(displayFirst ? "display channel first" : "custom channel first");
        // Both rounds use one fixture, so the messages of the first round must go before the
        // second one counts its launches.
        fReceived.clear();
        // The client manager's log is not cleared between rounds. The wait below therefore looks
        // for one call more than this count, not for the first call.
        const auto adopted =
            fClientManager->log.count("setEffectiveRegionalSettings(de-DE, Europe/Berlin, de-DE-qwertz)");
        // Set before streaming starts, because the channels would otherwise open during the
        // connect.
        fServer->holdChannels(displayFirst);

        // startStreaming returns the failure as an exception pointer, so a null one means that the
        // session started. It is used here because this test does its own waiting for the
        // channels.
        ASSERT_FALSE(startStreaming("notepad", "--open report.txt"));
        if (displayFirst) {
            ASSERT_TRUE(waitUntil([&] { return fOrchestrator->isDisplayChannelReady(); }));
            // Gives a message sent too early the time to arrive; without it the empty list below
            // would prove little.
            settle();
            EXPECT_FALSE(fOrchestrator->isCustomChannelOpen());
            EXPECT_TRUE(fReceived.empty()) << "nothing is sent before the data channel opened";
            fServer->holdChannels(false);
        }

        // The launch is sent before the regional settings, so once the settings are adopted the
        // launch has been sent too, and a count of one is final.
        ASSERT_TRUE(waitUntil([&] {
            return fClientManager->log.count("setEffectiveRegionalSettings(de-DE, Europe/Berlin, de-DE-qwertz)") >
                   adopted;
        }));
        const auto launches = received(Type::LaunchApp);
        ASSERT_EQ(launches.size(), 1u);
        EXPECT_EQ(launches[0].launchAppReq.appId, "notepad");
        EXPECT_EQ(launches[0].launchAppReq.launchParams, "--open report.txt");
        stopSession();
    }
}

TEST_F(OrchestratorWithSimulatedInstance, ConnectionMetricsTellTheTransportAndTheFallback) {
    // The metric values are numbers: connectedWith is 1 for a connection and 0 for a failure, and
    // fallback is 1 when the client left QUIC. An empty quicRetries means that the metric is not
    // sent at all, not that it is sent as 0.
    struct Row {
        const char* name;
        std::string transport;
        int refusedConnects;
        double connectedWith;
        double fallback;
        std::vector<double> quicRetries;
        double connectFailures;
    };
    const std::vector<Row> rows{
        {"WebSocket at once", "TCP", 0, 1, 0, {}, 0},
        {"WebSocket after QUIC fell back", "UDP", 0, 1, 1, {1}, 0},
        {"refused by the instance", "TCP", 2, 0, 0, {}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new recorder for each row, bound before the connect, so that every count below starts
        // from nothing.
        fMetrics = test::RecordingMetrics::bind();
        if (row.refusedConnects == 0) {
            startSession(std::nullopt, std::nullopt, configuration(), row.transport);
        } else {
            // Two refusals are needed to make the connect fail, and together they count as one
            // ZentraConnectionFailure.
            fServer->failNextConnects(row.refusedConnects, 8, "refused by the test");
            const auto failure = startStreaming(std::nullopt, std::nullopt, configuration(), row.transport);
            ASSERT_TRUE(failure);
            // The failure comes back as a pointer, so it is thrown again here to check its type.
            EXPECT_THROW(std::rethrow_exception(failure), ApplicationError);
        }

        const auto connected = fMetrics->named("ConnectionSuccessWithTransportType");
        // Sent exactly once whether the connect succeeds or not; only the value tells the outcome.
        ASSERT_EQ(connected.size(), 1u);
        EXPECT_EQ(connected[0].value, row.connectedWith);
        ASSERT_EQ(connected[0].dimensions.size(), 1u);
        EXPECT_EQ(connected[0].dimensions[0].name, "TransportType");
        // Names the transport in use at the end, not the one asked for: the UDP row reports
        // WEBSOCKET as well.
        EXPECT_EQ(connected[0].dimensions[0].value, "WEBSOCKET");
        const auto fallback = fMetrics->named("TransportFallback");
        ASSERT_EQ(fallback.size(), 1u);
        EXPECT_EQ(fallback[0].value, row.fallback);
        std::vector<double> retries;
        for (const auto& datum : fMetrics->named("QuicRetries")) {
            retries.push_back(datum.value);
        }
        EXPECT_EQ(retries, row.quicRetries);
        EXPECT_EQ(fMetrics->named("ZentraConnectionFailure").size(), static_cast<std::size_t>(row.connectFailures));
        // The refused row never got a session, so there is nothing to stop.
        if (row.refusedConnects == 0) {
            stopSession();
        }
    }
}

TEST_F(OrchestratorWithSimulatedInstance, AReconnectIsOfferedOnlyForIdleOrTransportEndsWithTheWindowVisible) {
    // How the instance refuses the automatic reconnect's connects: a refused connection, or an HTTP error status.
    enum class Refusal { none, connection, errorStatus };
    // The code is what the server ends the session with, and the name is the reason expected in
    // the metric. An empty offered means that no reconnect may be offered.
    struct Row {
        const char* name;
        quint32 code;
        Refusal refusal;
        bool hideWindow;
        std::optional<std::string> offered;
    };
    const std::vector<Row> rows{
        {"IdleTimeoutExpired", 9, Refusal::none, false, "reconnectOnMainThread(IdleTimeoutExpired)"},
        {"IdleTimeoutExpired", 9, Refusal::none, true, std::nullopt},
        {"TransportError", 4, Refusal::connection, false, "reconnectOnMainThread(TransportError)"},
        // The offer names the service's failure, as the text over the window does.
        {"TransportError", 4, Refusal::errorStatus, false,
         "reconnectOnMainThread(TransportError, answered with an error)"},
        // Without an automatic reconnect the viewer closes the session's windows before it reports the end.
        {"TransportError", 4, Refusal::none, false, std::nullopt},
        {"Normal", 1, Refusal::none, false, std::nullopt},
        {"AuthorizationDenied", 6, Refusal::none, false, std::nullopt},
        {"Evicted", 10, Refusal::none, false, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + (row.hideWindow ? ", window hidden" : ""));
        // The automatic reconnect is switched on only for the rows that refuse it. In the others
        // the end of the session is final at once.
        startSession(std::nullopt, std::nullopt, configuration(row.refusal != Refusal::none));
        fClientManager->log.clear();
        if (row.hideWindow) {
            fViewer->getStreamingWindow()->hide();
        }
        // Both WebSocket attempts of the one automatic reconnect are refused.
        if (row.refusal == Refusal::connection) {
            fServer->failNextConnects(2, 5, "refused by the test");
        } else if (row.refusal == Refusal::errorStatus) {
            // The same two refusals, but with the error code of an upgrade that was answered by an
            // HTTP error. That code is what adds "answered with an error" to the offer.
            fServer->failNextConnects(2, static_cast<qint64>(zentra::ZentraCocoaErrorCode::UpgradeRefused),
                                      "answered with the HTTP status 502");
        }
        const auto metric = std::string("DisconnectionReason.") + row.name;
        // Several rows share a reason, such as the three with TransportError, and the metrics are
        // kept between rows. So the test waits for one more than the count before the disconnect.
        const auto counted = fMetrics->named(metric).size();

        fServer->disconnectSessions(row.code);

        ASSERT_TRUE(waitUntil([&] { return fMetrics->named(metric).size() == counted + 1; }));
        // The metric alone does not show that the offer has been made. Whatever is still queued
        // must run first, above all for the rows that expect no offer.
        settle();
        // Both flags must fall back, or the next session would count as ready before its own
        // channels had opened.
        EXPECT_FALSE(fOrchestrator->isCustomChannelOpen());
        EXPECT_FALSE(fOrchestrator->isDisplayChannelReady());
        const auto calls = fClientManager->log.calls();
        if (row.offered) {
            EXPECT_THAT(calls, Contains(*row.offered));
        } else {
            // Matches the bare call name, so an offer for any reason fails the row.
            EXPECT_THAT(calls, Not(Contains(HasSubstr("reconnectOnMainThread"))));
        }
    }
}

// ---- The instance's logon form and logon result --------------------------------------------------------

TEST_F(OrchestratorWithSimulatedInstance, TheLogonFormOpensTheLogonWindowAndHoldsTheSessionUntilTheLogon) {
    startSession(std::nullopt);
    for (const auto& row : test::logonFormCases()) {
        SCOPED_TRACE(row.window);
        fClientManager->imageBuilder = row.imageBuilder;
        // Undoes the form of the row before: the toolbar is enabled again and the orchestrator is
        // told that streaming started. Otherwise the disabled toolbar and the LoggedOut state
        // below could be left over from that row.
        fViewer->setAllToolBarItemsEnabled(true);
        fOrchestrator->onStreamingStarted();
        // Cleared last, so that only calls made for this row's form can satisfy the checks.
        fClientManager->log.clear();

        sendNotice(Notices::logonForm(row.password, row.smartCard, row.users));

        EXPECT_TRUE(fClientManager->log.contains(row.window)) << "shown on the main thread";
        EXPECT_TRUE(fClientManager->log.contains("menu.setViewerMenuItemsEnabled(false)"));
        EXPECT_FALSE(toolbarEnabled());
        EXPECT_EQ(transition(), "shown, " + TranslationLabels::localize(row.transitionKey) + ", no progress");
        EXPECT_EQ(fOrchestrator->userControlState(), UserControlState::LoggedOut);
    }
}

// Showing a logon form rebuilds windows, toolbars and menus on the main thread. Notices that arrive while the main
// thread is busy are shown once, as the newest of them asks, not once each.
TEST_F(OrchestratorWithSimulatedInstance, ABurstOfLogonFormsIsShownOnceAsTheNewestAsks) {
    startSession(std::nullopt);
    fViewer->setAllToolBarItemsEnabled(true);
    // Runs what the start left queued before the log is cleared, so that none of it is counted
    // with the burst.
    runMainThreadEvents();
    fClientManager->log.clear();

    constexpr int kBurst = 1000;
    // Handed over on a thread of their own, as the connection does, while the main thread runs nothing.
    std::thread channel([this] {
        for (int sent = 0; sent < kBurst; ++sent) {
            // Each form names another user, from user0 to user999, so the window that is shown
            // tells which notice it was built from.
            const auto notice =
                Notices::logonForm(true, false, std::vector<std::string>{"user" + std::to_string(sent)});
            fOrchestrator->onReceivedCustomChannelMessage({"quasel", "QuaselMessageChannel"},
                                                          simulator::QuaselThriftCodec::encode(notice).toStdString());
        }
    });
    // Blocks the main thread until all the notices are handed over, so no form can be shown in
    // between.
    channel.join();
    // The state changes as the notices are received, before the main thread has shown anything.
    EXPECT_EQ(fOrchestrator->userControlState(), UserControlState::LoggedOut);
    runMainThreadEvents();

    const auto calls = fClientManager->log.calls();
    // Counts by the start of the call, so a window for any of the users would add to the number.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& call) { return call.starts_with("window.showLogonWindow("); }),
              1);
    // The newest notice wins: with a burst of 1000 that is user999.
    EXPECT_THAT(calls, Contains("window.showLogonWindow(Password, [user" + std::to_string(kBurst - 1) + "])"));
    EXPECT_EQ(fClientManager->log.count("menu.setViewerMenuItemsEnabled(false)"), 1u);
    EXPECT_FALSE(toolbarEnabled());
    EXPECT_EQ(transition(), "shown, " + TranslationLabels::localize("FleetLoginTransitionMessage") + ", no progress");
}

TEST_F(OrchestratorWithSimulatedInstance, OnlyTheResultOfTheClientsOwnLogonLetsTheUserIn) {
    // Without a password the row sends no logon, so its result comes unasked. The value in after
    // is the state once the result has been handled, and released tells whether toolbar and window
    // are given back to the user.
    struct Row {
        const char* name;
        std::optional<std::string> password;
        quasel::ServerMessage result;
        UserControlState after;
        bool released;
        std::string logLine;
    };
    // The two failures end in different states: a refused logon leaves LoggedOut, while one that
    // was accepted and then failed stays at LoggingIn. Only an accepted logon with a successful
    // result reaches Streaming. A result without a message is logged as "nil".
    const std::vector<Row> rows{
        {"a result nobody asked for", std::nullopt, Notices::logonResult(true), UserControlState::LoggedOut, false,
         "LogonResult received successfully without having a corresponding logonRequest"},
        {"a refused logon", "wrong-Pa55word", Notices::logonResult(false, "Account locked"),
         UserControlState::LoggedOut, false, "Error when calling Logon. LogonResult error: Account locked"},
        {"an accepted logon that failed on the instance", "s3cret-Pa55word", Notices::logonResult(false),
         UserControlState::LoggingIn, false, "Error when calling Logon. LogonResult error: nil"},
        {"an accepted logon", "s3cret-Pa55word", Notices::logonResult(true), UserControlState::Streaming, true,
         "LogonResult received successfully"},
    };
    startSession(std::nullopt);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new form starts each row at the logon again, whatever state the row before ended in.
        sendNotice(Notices::logonForm(true, false, std::vector<std::string>{"alice"}));
        // Kept for comparison, because a result that does not let the user in must leave the
        // form's text as it was.
        const auto formText = transition();
        if (row.password) {
            // The logon waits for the instance's reply, and the server needs the main thread to
            // send it. Even the refused logon returns without an exception; its error is found in
            // the log.
            ASSERT_FALSE(onWorker([&] { fOrchestrator->logon("alice", *row.password); }));
        }

        sendNotice(row.result);

        EXPECT_EQ(fOrchestrator->userControlState(), row.after);
        // Released, the toolbar comes on once the session's first layout has settled too.
        if (row.released) {
            EXPECT_TRUE(waitUntil([&] { return toolbarEnabled(); }));
        } else {
            EXPECT_FALSE(toolbarEnabled());
        }
        EXPECT_EQ(transition(), row.released ? "hidden" : formText);
        EXPECT_THAT(fLog.text(), HasSubstr(row.logLine));
    }
    // Searches all the log files, not just the text read above, since neither password may be
    // written anywhere.
    const auto everything = fLog.allFilesText();
    EXPECT_THAT(everything, Not(HasSubstr("s3cret-Pa55word")));
    EXPECT_THAT(everything, Not(HasSubstr("wrong-Pa55word")));
}

// The instance sends its logon result as soon as it has taken the logon, so the result can reach the client
// before, or right behind, the reply the logging-in worker waits for.
TEST_F(OrchestratorWithSimulatedInstance, ALogonResultThatOvertakesTheReplyStillLetsTheUserIn) {
    startSession(std::nullopt);
    // A direct connection runs the handler while the server is still emitting the signal, and a
    // queued one runs it when the event loop comes round again. This puts the result on either
    // side of the reply.
    for (const auto connection : {Qt::DirectConnection, Qt::QueuedConnection}) {
        SCOPED_TRACE(connection == Qt::DirectConnection ? "result before the reply" : "result behind the reply");
        sendNotice(Notices::logonForm(true, false, std::vector<std::string>{"alice"}));
        ASSERT_FALSE(toolbarEnabled());
        const auto resultSent = QObject::connect(
            fServer.get(), &simulator::StreamingInstanceServer::channelMessageReceived, fServer.get(),
            [this](const QString&, const QString&, const QByteArray& data) {
                // The signal fires for every message of the client, so only the logon may trigger
                // the result.
                const auto message = simulator::QuaselThriftCodec::decode<quasel::ClientMessage>(data);
                if (message && message->messageType == Type::Logon) {
                    Notices::send(*fServer, Notices::logonResult(true));
                }
            },
            connection);

        const auto logon = onWorker([&] { fOrchestrator->logon("alice", "s3cret-Pa55word"); });
        // Disconnected before the assertion and before the next pass, which would otherwise have
        // two handlers and send two results.
        QObject::disconnect(resultSent);
        ASSERT_FALSE(logon);
        // A further notice behind the result on the same channel, so that the result has been
        // taken in before the state is read.
        sendNotice(Notices::message("after the logon"));

        EXPECT_EQ(fOrchestrator->userControlState(), UserControlState::Streaming);
        EXPECT_TRUE(waitUntil([&] { return toolbarEnabled(); }));
        EXPECT_EQ(transition(), "hidden");
        EXPECT_THAT(fLog.text(), Not(HasSubstr("without having a corresponding logonRequest")));
    }
}

// ---- Status notices ----------------------------------------------------------------------------------------

TEST_F(OrchestratorWithSimulatedInstance, StatusNoticesShowTheirTransitionTextsAndCards) {
    const auto title = TranslationLabels::localize("ElasticFleetErrorDialogTitle");
    const auto timeout =
        TranslationErrorMessages::localize("ElasticFleetAppDeploymentTimeout", "ElasticFleetAppDeploymentTimeout");
    // The transition is the window's state as transition() words it, with text and progress. The
    // card is the title and message of an error card, and stays empty where none may appear.
    struct Row {
        const char* name;
        quasel::ServerMessage notice;
        std::string transition;
        std::optional<std::string> card;
        std::string logLine;
    };
    // In the row for preparing applications the first block decides: the failed second one gives
    // neither a text nor a card. A failed block gets a card only when it brings a reason, while a
    // timeout gets a localized message followed by the block's name, here "office".
    const std::vector<Row> rows{
        {"profile loading", Notices::userProfileLoadStatus(quasel::UserProfileLoadStatus::Pending),
         "shown, " + TranslationLabels::localize("UserProfilePersistenceSpinnerMessage") + ", progress", std::nullopt,
         "MirelViewerOrchestrator: Handle user profile load pending."},
        {"profile failed", Notices::userProfileLoadStatus(quasel::UserProfileLoadStatus::Failed), "hidden",
         std::nullopt, "MirelViewerOrchestrator: Handle user profile load failed with status 2"},
        {"hook running", Notices::lifecycleHookStatus(quasel::LifecycleHookStatus::Pending),
         "shown, " + TranslationLabels::localize("LifecycleHookSpinnerMessage") + ", progress", std::nullopt,
         "MirelViewerOrchestrator: Handle Lifecycle hook load pending."},
        {"hook done", Notices::lifecycleHookStatus(quasel::LifecycleHookStatus::Success), "hidden", std::nullopt,
         "MirelViewerOrchestrator: Handle Lifecycle hook load success."},
        {"apps preparing",
         Notices::appBlockStatus({Notices::appBlock("office", quasel::AppBlockStatus::PreparingApplications),
                                  Notices::appBlock("later", quasel::AppBlockStatus::Failed, "not shown")}),
         "shown, " + TranslationLabels::localize("ElasticFleetPreparingApps") + ", progress", std::nullopt,
         "App block status: PreparingApplications"},
        {"apps connecting", Notices::appBlockStatus({Notices::appBlock("office", quasel::AppBlockStatus::Connecting)}),
         "shown, " + TranslationLabels::localize("ElasticFleetConnecting") + ", progress", std::nullopt,
         "App block status: Connecting"},
        {"apps failed with a reason",
         Notices::appBlockStatus({Notices::appBlock("office", quasel::AppBlockStatus::Failed, "Disk full")}), "hidden",
         title + " | Disk full",
         "MirelViewerOrchestrator: AppBlockDeployment failed with the following error: Disk full"},
        {"apps failed without a reason",
         Notices::appBlockStatus({Notices::appBlock("office", quasel::AppBlockStatus::Failed)}), "hidden", std::nullopt,
         "MirelViewerOrchestrator: AppBlockDeployment failed."},
        {"apps timed out", Notices::appBlockStatus({Notices::appBlock("office", quasel::AppBlockStatus::TimedOut)}),
         "hidden", title + " | " + timeout + "\n\nAffected AppBlock: office",
         "MirelViewerOrchestrator: AppBlockDeployment timed out."},
    };
    startSession(std::nullopt);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Hides the view first, so a text that is expected below must come from this row's notice.
        fViewer->updateTransitionView(false, "", false);
        // Cards pile up over the rows, so each row is measured by what it adds: one card or none.
        const auto cardsBefore = cards().size();

        sendNotice(row.notice);

        EXPECT_EQ(transition(), row.transition);
        const auto shown = cards();
        if (row.card) {
            EXPECT_EQ(shown.size(), cardsBefore + 1);
            EXPECT_THAT(shown, Contains(*row.card));
        } else {
            EXPECT_EQ(shown.size(), cardsBefore);
        }
        EXPECT_THAT(fLog.text(), HasSubstr(row.logLine));
    }
}

// ---- Regional settings -----------------------------------------------------------------------------------

TEST_F(OrchestratorWithSimulatedInstance, RegionalSettingsArePopulatedFromTheInstanceAndSavedChoicesPersist) {
    startSession(std::nullopt);

    const auto supported = fOrchestrator->onGetSupportedRegionalSettings();
    EXPECT_THAT(supported->locales,
                ElementsAre("Deutsch (Deutschland)", "English (United States)", "Français (France)"));
    EXPECT_THAT(supported->inputMethods, ElementsAre("German", "English (US)"));
    const auto applied = received(Type::SetRegionalSettings);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].setRegionalSettingsRequest.regionalSettings.locale, "de-DE");
    // Read from the agent, which shows that the instance took the settings and not merely that
    // they were sent.
    EXPECT_EQ(fAgent->settings().timezone, "Europe/Berlin");

    // The keys in inEffect are what the agent holds after the save, and persisted is the call to
    // the portal, with each key and its display text.
    struct Row {
        const char* name;
        std::string locale;
        std::string timezone;
        std::string inputMethod;
        std::string inEffect;
        std::optional<std::string> persisted;
    };
    // The rows build on each other: the second leaves out the locale, so the instance still holds
    // the fr-FR of the first. The portal is nevertheless given the text, with nothing before the
    // equals sign.
    const std::vector<Row> rows{
        {"a supported choice", "Français (France)", "Eastern Time", "English (US)",
         "fr-FR, America/New_York, en-US-qwerty",
         "persistRegionalSettings(fr-FR=Français (France), America/New_York=Eastern Time, en-US-qwerty=English "
         "(US))"},
        // The text without a key is left out, so the instance keeps its locale.
        {"a text the instance does not know", "Klingon", "Coordinated Universal Time", "German",
         "fr-FR, UTC, de-DE-qwertz",
         "persistRegionalSettings(=Klingon, UTC=Coordinated Universal Time, de-DE-qwertz=German)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fClientManager->log.clear();

        // The save waits for the instance's answer and therefore runs on a worker, which hands
        // back the exception if there was one.
        EXPECT_FALSE(
            onWorker([&] { fOrchestrator->onSaveRegionalSettingsAsync(row.locale, row.timezone, row.inputMethod); }));

        const auto& agent = fAgent->settings();
        EXPECT_EQ((agent.locale + ", " + agent.timezone + ", " + agent.inputMethod).toStdString(), row.inEffect);
        EXPECT_THAT(fClientManager->log.calls(), ElementsAre(*row.persisted));
    }
    // Checks the message itself, since the agent's settings show only the outcome and not that the
    // field was left out.
    const auto lastSent = received(Type::SetRegionalSettings).back().setRegionalSettingsRequest.regionalSettings;
    EXPECT_FALSE(lastSent.__isset.locale);

    // Once the session has ended the save fails, and the settings page hears of it.
    stopSession();
    fClientManager->log.clear();
    // Here an exception is expected. As the instance comes before the portal, a save that cannot
    // reach it must not store anything either.
    EXPECT_TRUE(
        onWorker([&] { fOrchestrator->onSaveRegionalSettingsAsync("Deutsch (Deutschland)", "UTC", "German"); }));
    EXPECT_THAT(fClientManager->log.calls(), Not(Contains(HasSubstr("persistRegionalSettings"))));
}

} // namespace
} // namespace skyloom
