/*
 * Drives a MirelViewerOrchestrator through whole sessions against a fake viewer, a fake client
 * manager and a metrics recorder, then checks the messages sent, the metrics, the log lines and
 * the order of calls on the fakes. A session normally goes from start to both channels ready to
 * disconnect, with settle() before the checks, because work may still wait in the thread pool or
 * the main thread's event queue. Starting runs the viewer's onStart hook, which normally calls
 * onViewerStarted and so configures the data channel; tests swap that hook to fail a start or
 * leave the channel unconfigured. Log text accumulates within a test, while recorders and client
 * managers are replaced where a loop must count from zero.
 */
#include "OrchestratorFixture.h"

#include "Errors/ApplicationError.h"
#include "Errors/ServiceError.h"
#include "Localization/TranslationErrorMessages.h"
#include "Localization/TranslationLabels.h"
#include "TestSupport/WaitUntil.h"

#include <gmock/gmock.h>

#include <chrono>
#include <thread>
#include <vector>

namespace skyloom {
namespace {

using test::OrchestratorTest;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

using Type = quasel::ClientMessageType;

// Adds no set-up of its own. Whether a client manager is set and whether a session is started is
// left to the test, since some cases depend on one of them being absent.
class OrchestratorSessionTest : public OrchestratorTest {
public:
    std::vector<quasel::ClientMessage> launches() const { return fViewer->sentOfType(Type::LaunchApp); }
};

// ---- Readiness and the pending launch -------------------------------------------------

TEST_F(OrchestratorSessionTest, TheApplicationIsLaunchedOnceWhateverTheOrderOfTheReadinessEvents) {
    struct Case {
        const char* name;
        std::function<void(OrchestratorSessionTest&)> run;
    };
    // The three orders differ in when readiness arrives relative to the start. In the first two
    // the start has returned and the channels then report one after the other; in the third both
    // reports come in while startStreaming is still waiting for the viewer.
    const std::vector<Case> cases{
        {"display first",
         [](OrchestratorSessionTest& test) {
             test.start("app-1", "--open report.txt");
             test.fOrchestrator->onDisplayChannelReady();
             test.fOrchestrator->onCustomChannelOpened(dataChannel());
         }},
        {"custom channel first",
         [](OrchestratorSessionTest& test) {
             test.start("app-1", "--open report.txt");
             test.fOrchestrator->onCustomChannelOpened(dataChannel());
             test.fOrchestrator->onDisplayChannelReady();
         }},
        {"both while the viewer still starts",
         [](OrchestratorSessionTest& test) {
             // Replaces the hook the loop has just installed, so it must still call
             // onViewerStarted itself. Readiness then reaches the orchestrator from inside
             // startStreaming, and the launch has to work although the start has not yet returned.
             test.fViewer->onStart = [&test] {
                 test.fOrchestrator->onViewerStarted();
                 test.bothChannelsReady();
                 return ViewerCommandResult();
             };
             test.start("app-1", "--open report.txt");
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Viewer, data channel and orchestrator are rebuilt for each case, so no sent message,
        // channel state or pending id carries over. The orchestrator takes the other two in its
        // constructor and therefore has to be made last.
        fViewer = std::make_shared<test::FakeMirelViewer>(agentSettings());
        fDataChannel = std::make_shared<QuaselDataChannelService>();
        fOrchestrator = std::make_shared<MirelViewerOrchestrator>(fViewer, fDataChannel,
                                                                  std::make_shared<JsonConverterService>(), fSettings);
        // The fixture put its hook on the viewer that was just replaced, so the new viewer needs
        // one too. It captures this and reads fOrchestrator when it runs, which reaches the
        // orchestrator of the current case.
        fViewer->onStart = [this] {
            fOrchestrator->onViewerStarted();
            return ViewerCommandResult();
        };
        startWithClientManager();

        testCase.run(*this);
        settle();

        const auto sent = launches();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].launchAppReq.appId, "app-1");
        EXPECT_EQ(sent[0].launchAppReq.launchParams, "--open report.txt");
        EXPECT_EQ(fOrchestrator->appIdToUse(), std::nullopt) << "the id is used once";
        // Index 1 is read next, so the size is asserted first to stop the test instead of reading
        // past the end. With the launch at index 0, the regional settings request is expected at
        // index 1.
        ASSERT_GE(fViewer->sent().size(), 2u);
        EXPECT_EQ(fViewer->sent()[1].messageType, Type::GetSupportedRegionalSettings)
            << "the regional settings come after the launch";
    }
}

TEST_F(OrchestratorSessionTest, ReadinessRunsOncePerConnectionEvenWhenEventsRaceAndRepeat) {
    startWithClientManager();
    start("app-1");
    // Each round starts 3 x 2 = 6 threads, which makes 30 readiness reports over 5 connections.
    // Expected from them are 1 launch, 5 regional settings requests and 5 first frame metrics.
    constexpr int connections = 5;
    for (int connection = 0; connection < connections; ++connection) {
        std::vector<std::thread> framework;
        for (int repeat = 0; repeat < 3; ++repeat) {
            framework.emplace_back([this] { fOrchestrator->onDisplayChannelReady(); });
            framework.emplace_back([this] { fOrchestrator->onCustomChannelOpened(dataChannel()); });
        }
        // The threads are joined before settling because settle() waits only for the shared pool
        // and the posted events. A report still running in one of these threads could otherwise
        // queue work after the checks or after the disconnect.
        for (auto& thread : framework) {
            thread.join();
        }
        settle();
        // Ending the connection clears both readiness flags, so the next round counts as a new
        // connection. There is no new start, so rounds 2 to 5 find the application id already used
        // and send only the regional settings request.
        disconnect();
    }

    EXPECT_EQ(launches().size(), 1u) << "the application of the session is launched once";
    EXPECT_EQ(fViewer->sentOfType(Type::GetSupportedRegionalSettings).size(), static_cast<std::size_t>(connections))
        << "every connection asks for the regional settings once";
    EXPECT_EQ(fMetrics->named("ZentraConnectToFirstFrame").size(), static_cast<std::size_t>(connections));
}

TEST_F(OrchestratorSessionTest, ALaterSessionNeverSendsAnEarlierSessionsApplicationOrParameters) {
    start("app-1", "--first-session");
    bothChannelsReady();
    settle();
    disconnect();

    // The next start fails inside the viewer, after the orchestrator has been given an id and
    // parameters. Both must be dropped, or the next successful session could launch app-stale.
    fViewer->onStart = [] {
        return ViewerCommandResult(false, "no instance");
    };
    EXPECT_THROW(start("app-stale", "--stale"), ApplicationError);
    EXPECT_EQ(fOrchestrator->appIdToUse(), std::nullopt) << "a failed start leaves nothing to launch";
    EXPECT_EQ(fOrchestrator->launchParamsToUse(), std::nullopt);

    // This hook succeeds without calling onViewerStarted. The second launch is still sent, so it
    // goes over the data channel that the first session's start configured.
    fViewer->onStart = [] {
        return ViewerCommandResult();
    };
    start("app-2");
    bothChannelsReady();
    settle();

    const auto sent = launches();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].launchAppReq.launchParams, "--first-session");
    EXPECT_EQ(sent[1].launchAppReq.appId, "app-2");
    // The Thrift __isset flag tells a field that was left out from one that was sent empty, so
    // this checks that no parameters were sent at all.
    EXPECT_FALSE(sent[1].launchAppReq.__isset.launchParams) << "no parameters of the first session";
    EXPECT_THAT(logText(), HasSubstr("Could not start viewer: no instance"));
}

// The page after a failed start says what happened when the viewer named it; anything else stays the unexpected error.
TEST_F(OrchestratorSessionTest, AFailedStartSaysWhyWhenTheViewerNamedIt) {
    // A message equal to one of the three named keys selects the text of that key. Other wording,
    // such as "no instance", and a missing message both end at UnexpectedErrorOccured.
    const std::pair<std::optional<std::string>, TranslationErrorMessages::Key> cases[] = {
        {"SessionRefusedByInstance", TranslationErrorMessages::SessionRefusedByInstance},
        {"InstanceUnreachable", TranslationErrorMessages::InstanceUnreachable},
        {"InstanceAnsweredWithError", TranslationErrorMessages::InstanceAnsweredWithError},
        {"no instance", TranslationErrorMessages::UnexpectedErrorOccured},
        {std::nullopt, TranslationErrorMessages::UnexpectedErrorOccured},
    };
    for (const auto& [message, key] : cases) {
        // The init-capture makes a copy under the same name, because a structured binding cannot
        // portably be captured by a lambda directly in C++17. The copy also keeps the hook
        // independent of the loop variable.
        fViewer->onStart = [message = message] {
            return ViewerCommandResult(false, message);
        };
        try {
            start("app-1");
            // Reached only when start() returned without throwing. ADD_FAILURE is not fatal, so
            // the remaining cases still run.
            ADD_FAILURE() << message.value_or("(none)") << " did not fail the start";
        } catch (const ApplicationError& error) {
            EXPECT_EQ(error.errorDescription(), TranslationErrorMessages(key).localized())
                << message.value_or("(none)");
        }
    }
}

TEST_F(OrchestratorSessionTest, ABlankApplicationIdLaunchesNothingButTheRegionalSettingsStillRun) {
    startWithClientManager();
    // The id holds only white space. It counts as nothing to launch, yet it is not cleared:
    // appIdToUse() still returns it unchanged after readiness, unlike an id that was launched or
    // whose launch failed.
    start("  \n ");
    bothChannelsReady();
    settle();

    EXPECT_TRUE(launches().empty());
    EXPECT_EQ(fOrchestrator->appIdToUse(), "  \n ");
    EXPECT_EQ(fViewer->sentOfType(Type::GetSupportedRegionalSettings).size(), 1u);
}

TEST_F(OrchestratorSessionTest, AFailedLaunchIsLoggedAndClearedAndTheRegionalSettingsStillRun) {
    startWithClientManager();
    // Leaving out onViewerStarted is what makes the sends fail: the start itself succeeds and both
    // channels report ready, but the launch and the regional settings request have no configured
    // data channel to go through.
    fViewer->onStart = [] {
        return ViewerCommandResult();
    }; // the data channel is never configured
    start("app-1");
    bothChannelsReady();
    settle();

    // The id is cleared although the launch failed, so a later readiness event does not try it
    // again.
    EXPECT_EQ(fOrchestrator->appIdToUse(), std::nullopt);
    const auto log = logText();
    // The text must match the log exactly, including the parenthesis that stays open after the id.
    // Both fragments end before the error text, which leaves its wording free to change.
    EXPECT_THAT(log, HasSubstr("launchApp(app-1 failed: "));
    EXPECT_THAT(log, HasSubstr("getSupportedRegionalSettingsAsync: call failed: "));
}

TEST_F(OrchestratorSessionTest, LaunchingBeforeTheCustomChannelOpenedFailsWithoutSending) {
    // Starting without an id leaves nothing pending, so any launch counted below comes from the
    // direct calls to launchAppAsync.
    start(std::nullopt);
    fOrchestrator->onDisplayChannelReady();

    // Display readiness alone is not enough. The missing custom channel is reported by throwing
    // from the call itself, not later from a worker.
    EXPECT_THROW(fOrchestrator->launchAppAsync("app-1", std::nullopt), ServiceError);
    EXPECT_TRUE(launches().empty());
    EXPECT_THAT(logText(), HasSubstr("Received launchApp call while data channel is not open."));

    fOrchestrator->onCustomChannelOpened(dataChannel());
    // Closing the custom channel does not undo the opened state, so the launch below is accepted.
    // Only a protocol disconnect is seen to reset it in these tests.
    fOrchestrator->onCustomChannelClosed(dataChannel());
    // Asked on the main thread, the launch is sent from a worker.
    fOrchestrator->launchAppAsync("app-1", std::nullopt);
    // The message is sent from a worker after the call has returned, so the check polls instead of
    // reading the list once.
    EXPECT_TRUE(test::waitUntil([&] { return launches().size() == 1; }))
        << "a closed-channel report leaves the channel counted as open";
}

// ---- Connection metrics --------------------------------------------------------------------

TEST_F(OrchestratorSessionTest, ConnectionAndFallbackMetrics) {
    struct Case {
        bool succeed;
        bool isFallback;
        std::int64_t retries;
        double transportFallback;
        std::optional<double> quicRetries;
    };
    // TransportFallback is 1 for a fallback and 0 otherwise, whether or not the connection
    // succeeded. QuicRetries is sent only for a fallback with at least one retry: fallback with 2
    // retries gives 2, fallback with 0 gives no metric, and 3 retries without a fallback give none
    // either.
    const std::vector<Case> cases{
        {true, true, 2, 1, 2},  {true, true, 0, 1, std::nullopt},   {true, false, 3, 0, std::nullopt},
        {false, true, 1, 1, 1}, {false, false, 0, 0, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testing::Message() << "succeed " << testCase.succeed << ", fallback " << testCase.isFallback
                                        << ", retries " << testCase.retries);
        // Binding a new recorder for each case starts the counts at zero, which the size checks of
        // 1 and 0 below rely on.
        fMetrics = test::RecordingMetrics::bind();
        const auto event =
            std::make_shared<ViewerConnectEvent>(testCase.succeed, "WebSocket", testCase.isFallback, testCase.retries);
        if (testCase.succeed) {
            fOrchestrator->onProtocolConnected(event);
        } else {
            fOrchestrator->onProtocolConnectFailed(event);
        }

        const auto fallback = fMetrics->named("TransportFallback");
        ASSERT_EQ(fallback.size(), 1u);
        EXPECT_EQ(fallback[0].value, testCase.transportFallback);
        EXPECT_TRUE(fallback[0].dimensions.empty());
        const auto retries = fMetrics->named("QuicRetries");
        ASSERT_EQ(retries.size(), testCase.quicRetries ? 1u : 0u);
        if (testCase.quicRetries) {
            EXPECT_EQ(retries[0].value, *testCase.quicRetries);
        }
        const auto transport = fMetrics->named("ConnectionSuccessWithTransportType");
        // Success and failure both send this metric, as 1 or 0 with the transport type as its
        // dimension. ZentraConnectionFailure is extra and is sent only when the connection failed.
        ASSERT_EQ(transport.size(), 1u);
        EXPECT_EQ(transport[0].value, testCase.succeed ? 1 : 0);
        EXPECT_EQ(transport[0].dimensions,
                  (WatchtrelClientTypes::Dimensions{{std::string("TransportType"), std::string("WebSocket")}}));
        EXPECT_EQ(fMetrics->named("ZentraConnectionFailure").size(), testCase.succeed ? 0u : 1u);
    }
}

TEST_F(OrchestratorSessionTest, AppClickMetricsCarryTheSessionKindOrAreLeftOut) {
    const auto now = static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    struct Case {
        const char* name;
        std::function<void(test::FakeClientManager&)> configure;
        std::optional<std::string> metric;
    };
    // The metric name grows with the session kind: on demand adds one suffix, and application
    // settings add a second after it. An empty metric marks the sessions for which no click metric
    // is expected, either because of their kind or because the click time is missing.
    const std::vector<Case> cases{
        {"plain", [](auto&) {}, "AppClickToFirstFrame"},
        {"on demand", [](auto& manager) { manager.onDemand = true; }, "AppClickToFirstFrame.OnDemand"},
        {"on demand with application settings",
         [](auto& manager) {
             manager.onDemand = true;
             manager.applicationSettingsEnabled = true;
         },
         "AppClickToFirstFrame.OnDemand.ApplicationSettingsEnabled"},
        {"image builder", [](auto& manager) { manager.imageBuilder = true; }, std::nullopt},
        {"domain joined", [](auto& manager) { manager.domainJoined = true; }, std::nullopt},
        {"lifecycle hook", [](auto& manager) { manager.lifecycleHookEnabled = true; }, std::nullopt},
        {"no click time", [](auto& manager) { manager.clickTime.reset(); }, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        fMetrics = test::RecordingMetrics::bind();
        fClientManager = std::make_shared<test::FakeClientManager>();
        // The click time is set before configure runs, so that the "no click time" case can remove
        // it again.
        fClientManager->clickTime = now - 2500;
        testCase.configure(*fClientManager);
        startWithClientManager();
        // The orchestrator is shared by all the cases, and it reports a first frame once per
        // connection. The disconnect ends the previous case's connection, so the display report
        // below counts as a new one.
        disconnect(ViewerDisconnectReason::Normal, "Normal");

        fOrchestrator->onDisplayChannelReady();

        const auto firstFrame = fMetrics->named("ZentraConnectToFirstFrame");
        ASSERT_EQ(firstFrame.size(), 1u);
        EXPECT_EQ(firstFrame[0].value, 1234);
        EXPECT_EQ(firstFrame[0].kind, "time/Milliseconds");
        if (!testCase.metric) {
            EXPECT_TRUE(fMetrics->named("AppClickToFirstFrame").empty());
            continue;
        }
        const auto click = fMetrics->named(*testCase.metric);
        ASSERT_EQ(click.size(), 1u);
        // The click lies 2500 ms before a time taken ahead of the loop, so the elapsed time is at
        // least 2500. The upper bound is wide to allow for slow machines, while still catching a
        // wrong unit or a raw timestamp.
        EXPECT_GE(click[0].value, 2500);
        EXPECT_LT(click[0].value, 60000);
    }
    // Read once after the loop because the log keeps the lines of all the cases. The first message
    // covers the builder, domain and hook sessions, the second the missing click time.
    const auto log = logText();
    EXPECT_THAT(log, HasSubstr("No AppClick metrics emitted for BuilderSession or DomainJoined or "
                               "LifecycleHookEnabled sessions."));
    EXPECT_THAT(log, HasSubstr("Cannot emit AppClick metrics as either skyloomClientManager or applicationId or "
                               "appClickTime is nil."));
}

// ---- Disconnects and the reconnect offer ---------------------------------------------------------

TEST_F(OrchestratorSessionTest, AReconnectIsOfferedOnlyForIdleOrTransportEndsWithTheWindowVisible) {
    struct Case {
        ViewerDisconnectReason reason;
        const char* reasonName;
        bool visible;
        bool offered;
    };
    // Both conditions are needed. Idle timeout and transport error are offered a reconnect with a
    // visible window and not with a hidden one, while the other three reasons are refused even
    // though the window is visible.
    const std::vector<Case> cases{
        {ViewerDisconnectReason::IdleTimeoutExpired, "IdleTimeoutExpired", true, true},
        {ViewerDisconnectReason::TransportError, "TransportError", true, true},
        {ViewerDisconnectReason::IdleTimeoutExpired, "IdleTimeoutExpired", false, false},
        {ViewerDisconnectReason::TransportError, "TransportError", false, false},
        {ViewerDisconnectReason::Normal, "Normal", true, false},
        {ViewerDisconnectReason::AccessPermissionError, "AccessPermissionError", true, false},
        {ViewerDisconnectReason::ServerError, "ServerError", true, false},
    };
    startWithClientManager();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testing::Message() << testCase.reasonName << (testCase.visible ? " visible" : " hidden"));
        fMetrics = test::RecordingMetrics::bind();
        fClientManager = std::make_shared<test::FakeClientManager>();
        startWithClientManager();
        // Set before the disconnect, because the offer depends on the window's visibility at the
        // time the connection ends.
        fViewer->setWindowState({.isVisible = testCase.visible});
        bothChannelsReady();
        settle();

        disconnect(testCase.reason, testCase.reasonName);

        // No settle() comes between the disconnect and this check, so the offer must have been
        // passed to the client manager by the time onProtocolDisconnected returns.
        EXPECT_EQ(fClientManager->log.count(std::string("reconnectOnMainThread(") + testCase.reasonName + ")"),
                  testCase.offered ? 1u : 0u);
        const auto counted = fMetrics->named(std::string("DisconnectionReason.") + testCase.reasonName);
        ASSERT_EQ(counted.size(), 1u);
        EXPECT_EQ(counted[0].value, 1);
        EXPECT_FALSE(fOrchestrator->isCustomChannelOpen());
        EXPECT_FALSE(fOrchestrator->isDisplayChannelReady());
    }
}

TEST_F(OrchestratorSessionTest, ADisconnectBeforeTheClientManagerIsSetOnlyCountsAndClears) {
    // A visible window and a transport error would bring a reconnect offer if a client manager
    // were set. Its absence is therefore the one reason why the log of the unused fake stays
    // empty.
    fViewer->setWindowState({.isVisible = true});
    bothChannelsReady();
    settle();

    disconnect(ViewerDisconnectReason::TransportError, "TransportError");

    EXPECT_EQ(fMetrics->named("DisconnectionReason.TransportError").size(), 1u);
    EXPECT_FALSE(fOrchestrator->isCustomChannelOpen());
    EXPECT_TRUE(fClientManager->log.calls().empty());
}

// ---- Streaming start and stop, and the other callbacks ----------------------------------------------

TEST_F(OrchestratorSessionTest, StreamingStartAndStopDriveTheClientManagerMenusAndLogonState) {
    startWithClientManager();
    // The event comes from a separate thread, as a viewer callback may. The state changes at once,
    // but minimising the window is queued for the main thread and happens in settle().
    std::thread framework([this] { fOrchestrator->onStreamingStarted(); });
    framework.join();
    settle();
    EXPECT_EQ(fOrchestrator->userControlState(), UserControlState::Streaming);

    fOrchestrator->onStreamingStopped(true, false);

    EXPECT_EQ(fOrchestrator->userControlState(), UserControlState::LoggedOut);
    // The order matters: the first three calls come from the start and the last three from the
    // stop. Without the settle() between them, minimizeMainWindow would still be queued while the
    // session closes.
    EXPECT_THAT(fClientManager->log.calls(),
                ElementsAre("setAppLaunchStreamingInProgress(false)", "menu.showViewerMenu",
                            "window.minimizeMainWindow", "closeSession(true, false)", "menu.hideViewerMenu",
                            "setIsReconnect(false)"))
        << "the main window is minimised on the main thread";
    EXPECT_THAT(logText(), HasSubstr("MirelViewerOrchestrator received onStreamingStopped(endSession: true) event"));
}

TEST_F(OrchestratorSessionTest, StreamingStopsIntoLoggedOutAlsoWithoutAClientManager) {
    fOrchestrator->onStreamingStarted();
    fOrchestrator->onStreamingStopped(false, true);
    EXPECT_EQ(fOrchestrator->userControlState(), UserControlState::LoggedOut);
}

TEST_F(OrchestratorSessionTest, StopEndsTheSessionOnlyWhenAskedTo) {
    fViewer->commandResult = ViewerCommandResult(false, "not running");
    // The two flags change together here: true, true gives stopAndEndSession(home), and false,
    // false gives stop(stay). A failed stop comes back as a result with the viewer's message,
    // whereas a failed start throws.
    const auto result = fOrchestrator->stopStreaming(true, true);
    fOrchestrator->stopStreaming(false, false);

    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.errorMessage, "not running");
    EXPECT_THAT(fViewer->log.calls(), ElementsAre("stopAndEndSession(home)", "stop(stay)"));
}

TEST_F(OrchestratorSessionTest, ViewerCallbacksReachTheClientManagerAndMenus) {
    // Called before a client manager is set, so the event is only logged and adds nothing to the
    // call list checked below.
    fOrchestrator->onMirelViewerBusy(true);
    EXPECT_THAT(logText(), HasSubstr("skyloom client manager is null"));

    startWithClientManager();
    fOrchestrator->onMirelViewerBusy(true);
    fOrchestrator->onMirelViewerBusy(false);
    fOrchestrator->onToolbarVisibilityChanged(false);
    fOrchestrator->onStreamingWindowStatusChanged({});
    fOrchestrator->onKeyboardShortcut(ViewerShortcut(ViewerShortcutType::ControlAltShift, ViewerShortcutKey::F8));
    fOrchestrator->onDisplayResolutionChangeUpdated(ViewerDisplayResolution("1920 x 1080", 4, ViewerSize{1920, 1080}));
    // Sent from another thread, so showing the main window is queued and runs in settle(). It is
    // therefore the last entry of the expected list.
    std::thread framework([this] { fOrchestrator->onActivateApplicationManagerRequest(); });
    framework.join();
    settle();

    EXPECT_THAT(
        fClientManager->log.calls(),
        ElementsAre("menu.setViewerMenuItemsEnabled(false)", "menu.setViewerMenuItemsEnabled(true)",
                    "setShowStreamingWindowToolbar(false)", "menu.updateMenu",
                    "handleShortcut(" +
                        ViewerShortcut(ViewerShortcutType::ControlAltShift, ViewerShortcutKey::F8).description() + ")",
                    "setSelectedDisplayResolution(1920 x 1080)", "window.showMainWindow"));
    EXPECT_THAT(logText(), HasSubstr("MirelViewerOrchestrator received onToolbarVisibilityChanged event with "
                                     "isVisible value as false."));
}

TEST_F(OrchestratorSessionTest, AFailedCtrlAltDeleteTellsTheUserOnTheMainThread) {
    // The failure carries no message, which is why the logs below show (null) and the text part of
    // the card is empty.
    fViewer->commandResult = ViewerCommandResult(false, std::nullopt);
    const ViewerShortcut shortcut(ViewerShortcutType::ControlAlt, ViewerShortcutKey::Delete);
    std::thread caller([&] { fOrchestrator->sendCtrlAltDeleteShortcut(shortcut); });
    caller.join();
    fOrchestrator->showUserSettingsUI();
    fOrchestrator->showPerformanceWindow();
    settle();

    const auto title = TranslationErrorMessages::localize("CtrlAltDeleteShortcutFailed", "CtrlAltDeleteShortcutFailed");
    // The card comes last although the shortcut was sent first. It was queued for the main thread
    // from the caller's thread, and the main thread made the two show calls before settle() ran
    // its queue.
    EXPECT_THAT(fViewer->log.calls(),
                ElementsAre("triggerShortcut(" + shortcut.description() + ")", "showUserSettingsUI",
                            "showPerformanceWindow", "card(" + title + " | )"));
    const auto log = logText();
    EXPECT_THAT(log, HasSubstr("MirelViewerOrchestrator::sendCtrlAltDeleteShortcut failed. error: (null)"));
    EXPECT_THAT(log, HasSubstr("MirelViewerOrchestrator::showUserSettingsUI failed. error: (null)"));
    EXPECT_THAT(log, HasSubstr("MirelViewerOrchestrator::showPerformanceWindow failed"));
}

TEST_F(OrchestratorSessionTest, TranslationsComeFromTheTableOfTheirTypeOrAreTheDefault) {
    // An unknown key returns the given default for either type. The known label is compared with a
    // direct look-up, so the test holds in whatever language the table is loaded.
    EXPECT_EQ(fOrchestrator->onTranslationRequest(ViewerTranslateType::label, "NoSuchKey", "fallback"), "fallback");
    EXPECT_EQ(fOrchestrator->onTranslationRequest(ViewerTranslateType::errorMessage, "NoSuchKey", "fallback"),
              "fallback");
    EXPECT_EQ(fOrchestrator->onTranslationRequest(ViewerTranslateType::label, "Disconnect", "fallback"),
              TranslationLabels::localize("Disconnect", "fallback"));
}

TEST_F(OrchestratorSessionTest, TheWindowStateQueriesReadTheViewersStreamingWindow) {
    fViewer->setWindowState({.isVisible = true, .isFullscreen = true, .isMultiMonitorMode = true, .windowLevel = 3});
    EXPECT_TRUE(fOrchestrator->isStreamingWindowFullscreen());
    EXPECT_TRUE(fOrchestrator->isStreamingWindowMultiMonitorMode());
    EXPECT_EQ(fOrchestrator->getStreamingWindowLevel(), 3);
}

TEST_F(OrchestratorSessionTest, AStartLogsWhenTheViewerAlreadyHasItsDelegate) {
    start(std::nullopt);
    // This has to be checked between the two starts: the log is never cleared, so after the second
    // start the line would be found.
    EXPECT_THAT(logText(), Not(HasSubstr("MirelViewerDelegate is already set.")));
    start(std::nullopt);
    EXPECT_THAT(logText(), HasSubstr("MirelViewerDelegate is already set."));
    EXPECT_EQ(fViewer->mirelViewerDelegate(), fOrchestrator);
}

} // namespace
} // namespace skyloom
