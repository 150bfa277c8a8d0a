/*
 * These tests run the client manager with a real orchestrator and viewer against a simulated
 * instance on loopback, so that starting, checking and ending a stream pass through the real
 * layers. The fixture fills the shared user context with the address and token of that instance,
 * and startStreaming then runs on a worker while the main thread waits for the adapter to report
 * streaming. Windows, timers and the portal remain fakes, which lets a test fire a health check by
 * hand and read the order of the calls. The destructor ends a session that is still open before it
 * takes the objects apart.
 */
#include "Quorvex_Skyloom_2_0/ClientManager/ClientManagerFixture.h"

#include "MirelClientViewerLib/Viewer/ViewerManagerFixture.h"

#include "Errors/ApplicationError.h"
#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"
#include "QuaselInstanceAgent.h"

namespace skyloom::test {
namespace {

// The client manager over the real orchestrator and the real viewer, whose
// session reaches a simulated instance on loopback that answers the data
// channel with its agent.
class ClientManagerLiveStreamTest : public ClientManagerTest {
protected:
    ClientManagerLiveStreamTest() {
        // The server lives on its own thread, so it is changed there and not from the test's
        // thread.
        fHarness.onInstanceThread([](simulator::StreamingInstanceServer& server) {
            server.setAgent(std::make_shared<simulator::QuaselInstanceAgent>(agentSettings()));
        });
        // Nobody can answer a confirmation in a test, so each one is accepted at once. The
        // callback runs inside showConfirmAlert, before that call returns.
        ON_CALL(*fPopup, showConfirmAlert)
            .WillByDefault([](const std::string&, const std::string&, const std::function<void(bool)>& answered) {
                answered(true);
            });
        fLiveManager->initializeClient();
        fCalls.clear();
    }

    // The body runs while the members still exist, and this order matters: the session ends first,
    // then the windows close, and last the links between the objects are cut.
    ~ClientManagerLiveStreamTest() override {
        settle();
        if (const auto adapter = fLiveViewer->getProtocolAdapter();
            adapter && adapter->state() == ProtocolState::streaming) {
            // Closing is asynchronous, so the wait keeps the adapter and the harness alive until
            // the disconnect has arrived.
            adapter->closeSession();
            waitUntil([&] { return adapter->state() == ProtocolState::disconnected; });
        }
        fLayoutManager->closeAllWindows(false);
        settle();
        // The manager was built with this orchestrator, so the reference back to the manager is
        // removed before either is destroyed.
        fLiveOrchestrator->setSkyloomClientManager(nullptr);
        releaseDelegates();
    }

    // Session data that leads to the simulated instance, signed in externally.
    void prepareSession(std::optional<std::int64_t> remainingSeconds = std::nullopt) {
        auto request = portalRequest();
        // The value is in milliseconds, while the timer's interval is in seconds: 600000 here must
        // appear as 600.0 on the health check timer.
        request.AuthHealthCheckTimerIntervalInMillis = 600000;
        fContext->updatePortalContext(request, CookiesDict{});
        // The health check timer expected by the tests belongs to an external sign-in, so this
        // flag must be set before streaming starts.
        fContext->setIsExternalSamlSession(true);
        PreSessionData data;
        data.host = "127.0.0.1";
        data.port = fHarness.server().port();
        data.webPort = fHarness.server().port();
        data.webUrlPath = AdapterHarness::kPath;
        data.transport = TransportType::TCP;
        data.sessionID = AdapterHarness::kSessionId;
        data.authToken = AdapterHarness::kToken;
        UserSessionModel session;
        // When absent, the session has no known limit. A small value such as 3 makes the client
        // stop the session as too short.
        session.sessionRemainingTime = remainingSeconds;
        fContext->updateUserSession(std::nullopt, false, false, "app-1", std::nullopt, {}, std::nullopt, false, session,
                                    data);
    }

    // The adapter may be missing before a start or after a stop, which counts as not streaming.
    bool streaming() const {
        const auto adapter = fLiveViewer->getProtocolAdapter();
        return adapter && adapter->state() == ProtocolState::streaming;
    }

    // The instance answers from a thread of its own, so that it also answers while the main thread waits.
    AdapterHarness fHarness{true, AdapterHarness::InstanceThread::own};
    // Members are initialized in the order they are declared, and the ones below use those above:
    // the screens go into the layout manager, that into the viewer, the viewer into the
    // orchestrator and the orchestrator into the manager.
    std::shared_ptr<TestScreenProvider> fScreens =
        std::make_shared<TestScreenProvider>(std::vector<PlatformScreen>{{"Main", {0, 0, 1920, 1080}, 1.0}});
    std::shared_ptr<DisplayLayoutManager> fLayoutManager = std::make_shared<DisplayLayoutManager>(fScreens);
    std::shared_ptr<NiceMock<MockPopupWindowController>> fPopup =
        std::make_shared<NiceMock<MockPopupWindowController>>();
    std::shared_ptr<ViewerManager> fLiveViewer = ViewerManager::create(
        std::make_shared<TrustingAdapterFactory>(), std::make_shared<WindowControllerFactory>(fScreens), fPopup,
        std::make_shared<SessionAlertWindowController>(), fLayoutManager,
        std::make_shared<NiceMock<MockNotificationManager>>(),
        ViewerLayoutWaits{std::chrono::milliseconds(300), std::chrono::milliseconds(40),
                          std::chrono::milliseconds(40)});
    std::shared_ptr<MirelViewerOrchestrator> fLiveOrchestrator = std::make_shared<MirelViewerOrchestrator>(
        fLiveViewer, std::make_shared<QuaselDataChannelService>(), std::make_shared<JsonConverterService>(), fSettings);
    std::shared_ptr<SkyloomClientManager> fLiveManager = std::make_shared<SkyloomClientManager>(
        fContext, fMenu, fLiveOrchestrator, std::make_shared<LanguageService>(), fSessionService, fCategory, fUiUtility,
        fGatewayFactory, fSessionTime, fHealthCheck, fSettings, fSaml, fUploads, fWindows, fTimers);
};

TEST_F(ClientManagerLiveStreamTest, AStreamOfAnExternalSignInIsCheckedAndControlAltF12DisconnectsHome) {
    prepareSession();
    // The start blocks until the instance answers, so it runs on a worker and leaves the main
    // thread free for the window work.
    onWorker([&] { fLiveManager->startStreaming(std::nullopt); });
    ASSERT_TRUE(waitUntil([&] { return streaming(); }));
    settle();

    ASSERT_EQ(fTimers->running().size(), 1u);
    EXPECT_EQ(fTimers->running().front()->name, "healthCheck");
    EXPECT_EQ(fTimers->running().front()->interval, 600.0);

    fLiveManager->handleShortcut({ViewerShortcutType::ControlAlt, ViewerShortcutKey::F12});
    // The stop needs several turns of the event loop, so the loop is run on each poll until the
    // home navigation has been recorded.
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return fCalls.contains("window.navigateHome");
    }));
    // Disconnected without ending the user session.
    EXPECT_TRUE(fContext->csrfToken().has_value());
    EXPECT_TRUE(fTimers->running().empty());
    EXPECT_TRUE(portalRequests().empty());
    EXPECT_EQ(fCategory->provide(), nullptr);
}

// The client stops the session itself, for a sign-in the health check found expired or for a session with too little
// time left: the streaming window closes with all it showed, so the reason is said above the page the user lands on.
TEST_F(ClientManagerLiveStreamTest, ASessionTheClientStopsSaysWhyWhereTheUserLands) {
    const struct {
        const char* name;
        std::optional<std::int64_t> remainingSeconds;
        std::string reason;
    } cases[] = {
        {"sign-in expired", std::nullopt, TranslationLabels::localize("SessionAuthTimeoutText", "")},
        {"too little time left", 3, TranslationMessages::localize("SessionTooShort", "")},
    };
    const std::string alert = "window.showAlert(" + TranslationLabels::localize("SessionStoppedTitle", "") + ")";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fCalls.clear();
        fWindows->alertMessages.clear();
        prepareSession(c.remainingSeconds);
        onWorker([&] { fLiveManager->startStreaming(std::nullopt); });
        // This asks whether a limit was given, not whether it is zero. Only the case without a
        // limit waits for the stream and fires the health check; the short session is stopped by
        // the client without help from the test.
        if (!c.remainingSeconds) {
            ASSERT_TRUE(waitUntil([&] { return streaming(); }));
            settle();
            const auto running = fTimers->running();
            ASSERT_EQ(running.size(), 1u);
            running.front()->fire();
        }
        ASSERT_TRUE(waitUntil([&] {
            settle();
            return fCalls.contains(alert);
        }));
        const auto calls = fCalls.calls();
        const auto home = std::find(calls.begin(), calls.end(), "window.navigateHome");
        // If home was never recorded, its position is the end and the comparison fails, because
        // the alert is known to be in the list.
        EXPECT_LT(home, std::find(calls.begin(), calls.end(), alert)) << "the alert comes above the page";
        EXPECT_EQ(fWindows->alertMessages, std::vector<std::string>{c.reason});
        // The adapter hears of the connection's end from the framework's thread a moment after the stop.
        EXPECT_TRUE(waitUntil([&] { return !streaming(); }));
    }
}

TEST_F(ClientManagerLiveStreamTest, AStartTheInstanceRefusesArmsNothing) {
    prepareSession();
    fContext->setAppId("notepad");
    fHarness.onInstanceThread(
        [](simulator::StreamingInstanceServer& server) { server.failNextConnects(2, 5, "refused"); });

    // The failure crosses from the worker to the caller, so whoever asked for the start learns of
    // it.
    EXPECT_THROW(onWorker([&] { fLiveManager->startStreaming("notepad"); }), ApplicationError);
    settle();

    // A failed start must leave no timer behind that could later act on a session that does not
    // exist. The chosen application id stays as it was.
    EXPECT_TRUE(fTimers->timers.empty());
    EXPECT_EQ(fContext->appId(), "notepad");
    EXPECT_THAT(logText(), ::testing::HasSubstr("Could not start viewer: "));
}

} // namespace
} // namespace skyloom::test
