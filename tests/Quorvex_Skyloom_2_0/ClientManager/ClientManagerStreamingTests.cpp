#include "Quorvex_Skyloom_2_0/ClientManager/ClientManagerFixture.h"

#include "Errors/ApplicationError.h"
#include "Localization/TranslationErrorMessages.h"
#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"
#include "Navigation/BaseViewController.h"
#include "Pages/Catalog/IAppLaunchViewController.h"
#include "Threading/MainThread.h"

#include <QThreadPool>

#include <algorithm>
#include <cstdlib>

namespace skyloom::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

std::vector<std::string> withPrefix(const std::vector<std::string>& calls, const std::string& prefix) {
    std::vector<std::string> found;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(found),
                 [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
    return found;
}

// ---- Set-up ----

TEST_F(ClientManagerTest, SetUpRunsInOrderAndAFailedWindowSetUpStartsNoMenuOrUploads) {
    fManager->initializeClient();
    EXPECT_EQ(calls(),
              (std::vector<std::string>{"window.setUpWindows", "menu.refreshMenu", "window.updateLocalizedTexts(en)",
                                        "menu.configure", "uploads.logs", "uploads.metrics"}));

    fCalls.clear();
    fWindows->setUpFails = true;
    EXPECT_THROW(fManager->initializeClient(), std::runtime_error);
    EXPECT_EQ(calls(), std::vector<std::string>{"window.setUpWindows"});

    fCalls.clear();
    fWindows->setUpFails = false;
    fMenu->configureFails = true;
    EXPECT_THROW(fManager->initializeClient(), std::runtime_error);
    EXPECT_THAT(withPrefix(calls(), "uploads."), IsEmpty());
}

TEST_F(ClientManagerTest, SmallOperationsReadAbsentValuesAsFalseAndStoreWhatTheyAreGiven) {
    EXPECT_FALSE(fManager->isImageBuilder());
    EXPECT_FALSE(fManager->isOnDemand());
    EXPECT_FALSE(fManager->isDomainJoined());
    EXPECT_FALSE(fManager->isLifecycleHookEnabled());
    EXPECT_FALSE(fManager->isApplicationSettingsEnabled());

    fManager->updateAccountInfo(SkyloomStackEntity("stack-a", "123456789012"));
    EXPECT_EQ(fContext->stackName(), "stack-a");
    EXPECT_EQ(fContext->nimbaraAccountId(), "123456789012");

    fManager->setAppLaunchStreamingInProgress(true);
    EXPECT_TRUE(fContext->isAppLaunchStreamingInProgress());
    // Streaming started: the orchestrator clears the flag from the viewer's thread.
    std::thread([&] { fManager->setAppLaunchStreamingInProgress(false); }).join();
    settle();
    EXPECT_FALSE(fContext->isAppLaunchStreamingInProgress());
    EXPECT_EQ(calls(), (std::vector<std::string>{"window.hideLoadingPage", "window.hideLoadingPage"}));

    EXPECT_EQ(fManager->getLocalizedErrorMessage(std::runtime_error("socket closed")),
              TranslationErrorMessages::localize("UnexpectedErrorOccured", "UnexpectedErrorOccured"));
    EXPECT_EQ(fManager->getLocalizedErrorMessage(
                  ApplicationError::validation(TranslationErrorMessages::InvalidApplicationStartUrl, "ftp://x")),
              TranslationErrorMessages::localize("InvalidApplicationStartUrl", "InvalidApplicationStartUrl") +
                  "\nftp://x");
}

TEST_F(ClientManagerTest, ASessionNotificationBecomesOneAlertCountingDownFromItsSeconds) {
    fManager->showSessionNotification("Session ending", "Save your work", 300);
    ASSERT_EQ(fViewer->alerts.size(), 1u);
    const auto& alert = *fViewer->alerts.front();
    EXPECT_EQ(alert.title(), "Session ending");
    EXPECT_EQ(alert.message(), "Save your work");
    EXPECT_EQ(alert.showTimer(), true);
    EXPECT_EQ(alert.timerSeconds(), 300);
    EXPECT_FALSE(alert.id().empty());
}

// ---- Starting a stream ----

TEST_F(ClientManagerTest, WithoutSessionDataTheStartFailsBeforeAnythingChanges) {
    signIn();
    try {
        onWorker([&] { fManager->startStreaming("notepad"); });
        ADD_FAILURE() << "started";
    } catch (const ApplicationError& error) {
        EXPECT_EQ(error.key(), TranslationErrorMessages(TranslationErrorMessages::UnexpectedValidationErrorOccured));
    }
    EXPECT_EQ(fCategory->provide(), nullptr);
    EXPECT_EQ(fViewer->startedClient, nullptr);
    EXPECT_TRUE(fTimers->timers.empty());
}

TEST_F(ClientManagerTest, AStartBuildsTheClientInfoAndCategoryAndArmsTheTimersOnTheMainThread) {
    signIn();
    launchSession(TransportType::UDP);
    fContext->setAppId("notepad");
    fContext->setCatalogs({CatalogEntity(
        1, "fleet", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
        {std::make_shared<CatalogApplicationEntity>("notepad", " Text Editor ", "", "", "", "", false)})});
    onWorker([&] { fManager->startStreaming("notepad"); });
    settle();

    const auto client = fViewer->startedClient;
    ASSERT_TRUE(client);
    EXPECT_EQ(client->clientName, "SkyloomMirelClient");
    // The streaming window is named after the application as the catalog showed it.
    EXPECT_EQ(client->applicationName, "Text Editor");
    EXPECT_EQ(client->host, "instance.skyloom.test");
    EXPECT_EQ(client->port, 8443);
    EXPECT_EQ(client->webPort, 443);
    EXPECT_EQ(client->webUrlPath, "streaming");
    EXPECT_EQ(client->transport, "udp");
    EXPECT_EQ(client->sessionID, "session-42");
    EXPECT_EQ(client->authToken, "token-of-session-42");
    EXPECT_EQ(client->extensionData, "ZXh0");
    EXPECT_EQ(client->proxy->type, ViewerProxyType::system);
    EXPECT_EQ(client->shortcutKeys,
              (std::vector<ViewerShortcut>{{ViewerShortcutType::ControlAlt, ViewerShortcutKey::Enter},
                                           {ViewerShortcutType::ControlAlt, ViewerShortcutKey::F12},
                                           {ViewerShortcutType::ControlShift, ViewerShortcutKey::F8}}));
    ASSERT_EQ(client->customChannels.size(), 1u);
    EXPECT_EQ(client->customChannels[0].description(), "quasel.QuaselMessageChannel");
    ASSERT_TRUE(fViewer->startedConfig && fViewer->startedConfig->viewerUserSettings);
    EXPECT_EQ(fViewer->startedConfig->viewerUserSettings->DisplayStreamingMode, "BestQuality");

    const auto category = fCategory->provide();
    ASSERT_TRUE(category);
    EXPECT_EQ(category->nimbaraAccountId, "(nil)");
    EXPECT_EQ(category->stackName, "(nil)");
    EXPECT_EQ(category->userName, "alice");
    EXPECT_THAT(logText(),
                HasSubstr("UserSettingsCategory configured for (nimbaraAccountId: (nil), stackName: (nil), userName: "
                          "alice"));
    EXPECT_EQ(fContext->appId(), std::nullopt);
    // Not signed in through an external identity provider: no health check.
    EXPECT_TRUE(fTimers->timers.empty());
    EXPECT_THAT(calls(), Not(testing::Contains("window.closeMainWindow")));
}

TEST_F(ClientManagerTest, AnExternalSignInChecksHealthAtThePortalsIntervalOrTheDefault) {
    const struct {
        std::optional<std::int64_t> millis;
        double seconds;
    } cases[] = {{600000, 600.0}, {std::nullopt, 1200.0}, {0, 1200.0}, {-5000, 1200.0}, {1, 60.0}, {59999, 60.0}};
    for (const auto& c : cases) {
        auto request = portalRequest();
        request.AuthHealthCheckTimerIntervalInMillis = c.millis;
        fContext->updatePortalContext(request, CookiesDict{});
        fContext->setIsExternalSamlSession(true);
        launchSession();
        fTimers->timers.clear();

        onWorker([&] { fManager->startStreaming(std::nullopt); });
        settle();

        ASSERT_EQ(fTimers->timers.size(), 1u) << c.seconds;
        const auto& timer = *fTimers->timers.front();
        EXPECT_EQ(timer.name, "healthCheck");
        EXPECT_EQ(timer.interval, c.seconds);
        EXPECT_TRUE(timer.madeOnMainThread);
    }
}

TEST_F(ClientManagerTest, AFailedStartArmsNothingAndKeepsTheAppId) {
    signIn();
    launchSession();
    fContext->setIsExternalSamlSession(true);
    fContext->setAppId("notepad");
    startResult = ViewerCommandResult(false, "refused");

    EXPECT_THROW(onWorker([&] { fManager->startStreaming("notepad"); }), ApplicationError);
    settle();

    EXPECT_TRUE(fTimers->timers.empty());
    EXPECT_EQ(fContext->appId(), "notepad");
    EXPECT_THAT(logText(), HasSubstr("Could not start viewer: refused"));
}

TEST_F(ClientManagerTest, AnImageBuilderSessionClosesTheMainWindowOnTheMainThread) {
    signIn();
    launchSession();
    auto request = portalRequest<StartStreamingRequestEntity>();
    request.IsImageBuilder = true;
    fContext->updatePortalContext(request, fContext->preSessionData(), CookiesDict{});

    onWorker([&] { fManager->startStreaming(std::nullopt); });
    settle();
    EXPECT_THAT(calls(), testing::Contains("window.closeMainWindow"));
}

// ---- Reconnect, stop and close ----

TEST_F(ClientManagerTest, ReconnectAsksByReasonAndGoesWhereTheSessionCanStartAgain) {
    const auto inactivity = TranslationMessages::localize("DisconnectedDueToInactivity", "DisconnectedDueToInactivity");
    const auto transport =
        TranslationMessages::localize("DisconnectedDueToTransportError", "DisconnectedDueToTransportError");
    const auto serviceError = TranslationMessages::localize("ReconnectAfterServiceError", "ReconnectAfterServiceError");
    const struct {
        ViewerDisconnectReason reason;
        bool answeredWithError;
        bool reconnect;
        std::optional<std::string> endpoint;
        std::string message;
        std::vector<std::string> calls;
        bool isReconnect;
    } cases[] = {
        {ViewerDisconnectReason::IdleTimeoutExpired,
         false,
         false,
         "https://portal/r",
         inactivity,
         {"window.showReconnectAlert"},
         false},
        {ViewerDisconnectReason::TransportError,
         false,
         true,
         "https://portal/r",
         transport,
         {"window.showReconnectAlert", "window.navigate(/pre-session, url=https://portal/r, reconnect=true)"},
         true},
        // The reconnect after the drop was answered with an HTTP error status: the question blames the service,
        // as the text over the streaming window does, not the network.
        {ViewerDisconnectReason::TransportError,
         true,
         false,
         "https://portal/r",
         serviceError,
         {"window.showReconnectAlert"},
         false},
        {ViewerDisconnectReason::ServerError,
         false,
         true,
         " \n\t",
         inactivity,
         {"window.showReconnectAlert", "window.navigate(/app-launcher, reconnect=true)"},
         true},
        {ViewerDisconnectReason::IdleTimeoutExpired,
         false,
         true,
         std::nullopt,
         inactivity,
         {"window.showReconnectAlert", "window.navigate(/app-launcher, reconnect=true)"},
         true},
    };
    for (const auto& c : cases) {
        auto request = portalRequest<StartStreamingRequestEntity>();
        request.ReconnectEndpoint = c.endpoint;
        fContext->updatePortalContext(request, std::nullopt, CookiesDict{});
        fContext->setIsReconnect(false);
        fCalls.clear();
        fViewer->log.clear();
        fWindows->reconnectMessages.clear();
        fWindows->reconnectChosen = c.reconnect;

        const ViewerDisconnectEvent disconnect(ViewerDisconnectOrigin::system, "WebSocket", c.reason, 0, "",
                                               c.answeredWithError);
        std::thread([&] { fManager->reconnectOnMainThread(disconnect); }).join();
        settle();

        EXPECT_EQ(calls(), c.calls) << c.message;
        EXPECT_EQ(fWindows->reconnectMessages, std::vector<std::string>{c.message});
        EXPECT_EQ(fContext->isReconnect(), c.isReconnect);
        EXPECT_EQ(fViewer->log.contains("stop(home)"), !c.reconnect);
    }
}

// The reconnect chosen after a drop goes through the portal page or the catalog, which start the dropped session
// again without naming its application; its streaming window keeps the application's name. So does a session the
// user left running, which the catalog finds on the portal and reconnects; it is not the session of another
// sign-in. A session the user ended is not reconnected: the next start without an application carries no name of
// the earlier one.
TEST_F(ClientManagerTest, AReconnectedSessionKeepsItsApplicationsNameUntilTheUserEndsIt) {
    const struct {
        std::optional<std::string> endpoint;
        std::optional<std::string> reconnectAppId;
    } cases[] = {{"https://portal/r", std::nullopt}, {std::nullopt, std::nullopt}, {std::nullopt, ""}};
    for (const auto& c : cases) {
        signIn();
        launchSession();
        auto request = portalRequest<StartStreamingRequestEntity>();
        request.ReconnectEndpoint = c.endpoint;
        fContext->updatePortalContext(request, fContext->preSessionData(), CookiesDict{});
        fContext->setCatalogs({CatalogEntity(
            1, "fleet", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
            {std::make_shared<CatalogApplicationEntity>("notepad", "Text Editor", "", "", "", "", false)})});
        onWorker([&] { fManager->startStreaming("notepad"); });
        settle();
        fWindows->reconnectChosen = true;
        const ViewerDisconnectEvent disconnect(ViewerDisconnectOrigin::system, "WebSocket",
                                               ViewerDisconnectReason::TransportError, 4, "TransportError");
        std::thread([&] { fManager->reconnectOnMainThread(disconnect); }).join();
        settle();

        onWorker([&] { fManager->startStreaming(c.reconnectAppId); });
        settle();
        ASSERT_TRUE(fViewer->startedClient);
        EXPECT_EQ(fViewer->startedClient->applicationName, "Text Editor") << c.endpoint.value_or("catalog");
        // A second start of the same session (the reconnect's own retry) still knows it.
        onWorker([&] { fManager->startStreaming(std::nullopt); });
        settle();
        EXPECT_EQ(fViewer->startedClient->applicationName, "Text Editor");

        fManager->closeSession(false, true);
        settle();
        onWorker([&] { fManager->startStreaming(std::nullopt); });
        settle();
        EXPECT_EQ(fViewer->startedClient->applicationName, "Text Editor") << "left running, reconnected by the catalog";

        auto otherUser = request;
        otherUser.UserName = "bob";
        fContext->updatePortalContext(otherUser, fContext->preSessionData(), CookiesDict{});
        onWorker([&] { fManager->startStreaming(std::nullopt); });
        settle();
        EXPECT_EQ(fViewer->startedClient->applicationName, "") << "another sign-in's session";
        fContext->updatePortalContext(request, fContext->preSessionData(), CookiesDict{});

        fManager->closeSession(true, true);
        settle();
        signIn();
        launchSession();
        onWorker([&] { fManager->startStreaming(std::nullopt); });
        settle();
        EXPECT_EQ(fViewer->startedClient->applicationName, "");
    }
}

// A link followed while the session streams goes through the portal page and the catalog, which hand the running
// session back without naming its application: nothing closed the session in between, and its new streaming window
// still carries the application's name.
TEST_F(ClientManagerTest, ALinkThatHandsBackTheStreamingSessionKeepsItsApplicationsName) {
    signIn();
    launchSession();
    fContext->setCatalogs(
        {CatalogEntity(1, "fleet", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       {std::make_shared<CatalogApplicationEntity>("notepad", "Text Editor", "", "", "", "", false)})});
    onWorker([&] { fManager->startStreaming("notepad"); });
    settle();

    onWorker([&] { fManager->startStreaming(std::nullopt); });
    settle();
    ASSERT_TRUE(fViewer->startedClient);
    EXPECT_EQ(fViewer->startedClient->applicationName, "Text Editor");
}

TEST_F(ClientManagerTest, ClosingEndsTheUserSessionOnlyWhenAskedAndAlwaysStopsTheTimers) {
    routes["DELETE /api/session"] = {200, R"({"redirectURL":"https://portal.skyloom.test/signed-out?token=abc"})"};
    signIn();
    launchSession();
    fCategory->configure(std::make_shared<const SkyloomUserSettingCategory>("1", "stack-a", "alice"));
    fSessionTime->startSessionRemainingTimer(3600);
    fHealthCheck->startHealthCheck(60);
    settle();
    ASSERT_EQ(fTimers->running().size(), 2u);

    fManager->closeSession(false, false);
    EXPECT_EQ(fCategory->provide(), nullptr);
    settle();
    EXPECT_THAT(portalRequests(), IsEmpty());
    EXPECT_TRUE(fTimers->running().empty());
    EXPECT_TRUE(fContext->csrfToken().has_value());
    EXPECT_TRUE(fContext->preSessionData().has_value());
    EXPECT_EQ(calls(), (std::vector<std::string>{"window.closeModalWindow", "window.closeSwitchUserWindow"}));
    EXPECT_THAT(fBrowser->opened, IsEmpty());

    fCalls.clear();
    fManager->closeSession(true, true);
    settle();
    EXPECT_EQ(portalRequests(), std::vector<std::string>{"DELETE /api/session"});
    // The session's values go; the portal's sign-in stays for the next launch.
    EXPECT_TRUE(fContext->csrfToken().has_value());
    EXPECT_FALSE(fContext->preSessionData().has_value());
    EXPECT_FALSE(fContext->hasInstanceStatus());
    EXPECT_EQ(fContext->apiEndpoint(), fPortal.url("/"));
    EXPECT_EQ(fBrowser->opened, std::vector<std::string>{"https://portal.skyloom.test/signed-out?token=abc"});
    // The page comes back at once, with the ending under way above it until the portal answered.
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "window.navigateHome", "window.showProgressNotice(End session | Ending your session…)",
                           "window.closeProgressNotice", "window.closeModalWindow", "window.closeSwitchUserWindow"}));
    EXPECT_THAT(logText(), Not(HasSubstr("token=abc")));
}

// A catalog page that records, into the client manager's call log, when it hears that the streamed session stopped.
class StopRecordingCatalogPage : public BaseViewController, public IAppLaunchViewController {
public:
    StopRecordingCatalogPage(std::shared_ptr<CurrentUserContext> context, std::shared_ptr<IUIUtility> uiUtility,
                             CallLog& calls)
        : BaseViewController(std::move(context), std::move(uiUtility), nullptr, std::make_shared<ManualTimerFactory>()),
          fCalls(calls) {}

    void updateSelectedCatalogApps(const CatalogEntity&) override {}
    void launchApplication(const CatalogApplicationEntity&) override {}
    void streamedSessionStopped() override {
        fCalls.add(std::string(isMainThread() ? "" : "OFF-MAIN ") + "page.streamedSessionStopped");
    }

private:
    CallLog& fCalls;
};

// A catalog page waiting to reconnect the session must not bring it back once the user has left it: the page hears
// of the stop once, on the main thread, before the close shows the catalog or goes home, whichever thread the viewer
// reports the stop on.
TEST_F(ClientManagerTest, AStoppedSessionIsReportedToTheCatalogPageBeforeAPageIsShown) {
    routes["DELETE /api/session"] = {200, "{}"};
    fWindows->currentPage = std::make_shared<StopRecordingCatalogPage>(fContext, fUiUtility, fCalls);
    const struct {
        bool endSession;
        bool fromWorker;
        std::string shown;
    } cases[] = {
        {false, false, "window.showMainWindow"},
        {false, true, "window.showMainWindow"},
        {true, true, "window.showMainWindow"},
    };
    for (const auto& c : cases) {
        signIn();
        launchSession();
        fCalls.clear();
        if (c.fromWorker) {
            onWorker([&] { fManager->closeSession(c.endSession, true); });
        } else {
            fManager->closeSession(c.endSession, true);
        }
        settle();
        const auto recorded = calls();
        const auto told = std::find(recorded.begin(), recorded.end(), "page.streamedSessionStopped");
        const auto shown = std::find(recorded.begin(), recorded.end(), c.shown);
        EXPECT_EQ(std::count(recorded.begin(), recorded.end(), "page.streamedSessionStopped"), 1) << c.shown;
        EXPECT_TRUE(told < shown && shown != recorded.end()) << testing::PrintToString(recorded);
    }
}

TEST_F(ClientManagerTest, AClosedSessionWhosePortalCallFailsOrRedirectsElsewhereStillGoesHome) {
    const struct {
        int status;
        std::string body;
        std::string logged;
    } cases[] = {
        {500, "{}", "skyloomSessionService.endUserSession failed: "},
        {200, R"({"redirectURL":"ftp://portal.skyloom.test/bye"})", "Could not launch url: ftp://portal.skyloom.test"},
        {200, "{}", "Call skyloomSessionService.endUserSession"},
    };
    for (const auto& c : cases) {
        routes["DELETE /api/session"] = {c.status, c.body};
        signIn();
        launchSession();
        fCalls.clear();
        fManager->closeSession(true, true);
        settle();
        EXPECT_FALSE(fContext->preSessionData().has_value()) << c.body;
        EXPECT_THAT(fBrowser->opened, IsEmpty()) << c.body;
        EXPECT_THAT(calls(), testing::Contains("window.navigateHome")) << c.body;
        EXPECT_THAT(logText(), HasSubstr(c.logged));
        // Only a session the portal could not end may still run on the service: the user is told, above the page
        // the close brought back.
        EXPECT_EQ(fCalls.count("window.showAlert(Session not ended)"), c.status == 500 ? 1u : 0u) << c.body;
        if (c.status == 500) {
            const auto windows = withPrefix(calls(), "window.");
            EXPECT_TRUE(!windows.empty() && windows.back() == "window.showAlert(Session not ended)")
                << testing::PrintToString(windows);
        }
    }
}

// The user asks to quit: without a running session at once; with one, the chosen end or disconnect runs to its
// close, with a notice saying so, before the application quits (an end the portal refuses is reported first); Cancel
// changes nothing.
TEST_F(ClientManagerTest, AQuitWaitsForTheSessionTheUserChoseToLeave) {
    const std::string ending = "window.showProgressNotice(Quit Skyloom | Ending your session…)";
    const std::string disconnecting = "window.showProgressNotice(Quit Skyloom | Disconnecting...)";
    const struct {
        ViewerLeaveSessionChoice choice;
        int status;
        int quits;
        std::vector<std::string> portal;
        std::vector<std::string> windows;
    } cases[] = {
        {ViewerLeaveSessionChoice::noSession, 200, 1, {}, {}},
        {ViewerLeaveSessionChoice::cancel, 200, 0, {}, {}},
        {ViewerLeaveSessionChoice::disconnect,
         200,
         1,
         {},
         {disconnecting, "window.closeModalWindow", "window.closeSwitchUserWindow", "window.closeProgressNotice"}},
        {ViewerLeaveSessionChoice::endSession,
         200,
         1,
         {"DELETE /api/session"},
         {ending, "window.closeModalWindow", "window.closeSwitchUserWindow", "window.closeProgressNotice"}},
        {ViewerLeaveSessionChoice::endSession,
         500,
         1,
         {"DELETE /api/session"},
         {ending, "window.closeModalWindow", "window.closeSwitchUserWindow", "window.closeProgressNotice",
          "window.showAlert(Session not ended)"}},
    };
    fOrchestrator->setSkyloomClientManager(fManager);
    fViewer->setMirelViewerDelegate(fOrchestrator);
    for (const auto& c : cases) {
        const auto portalBefore = portalRequests().size();
        routes["DELETE /api/session"] = {c.status, "{}"};
        signIn();
        launchSession();
        fCalls.clear();
        fViewer->log.clear();
        fViewer->leaveChoice = c.choice;
        int quits = 0;
        std::vector<std::string> portalAtQuit;
        fManager->requestQuit([&] {
            ++quits;
            portalAtQuit = portalRequests();
        });
        settle();
        EXPECT_EQ(
            fViewer->log.calls(),
            std::vector<std::string>{"leaveSession(Quit Skyloom | End session and quit | Disconnect and quit, stay)"});
        EXPECT_EQ(quits, c.quits) << static_cast<int>(c.choice);
        EXPECT_EQ(std::vector<std::string>(portalAtQuit.begin() + std::min(portalBefore, portalAtQuit.size()),
                                           portalAtQuit.end()),
                  c.portal)
            << "the portal was asked before the quit";
        EXPECT_EQ(withPrefix(calls(), "window."), c.windows) << static_cast<int>(c.choice);
    }
}

// The user asks to quit again while the portal has not yet answered the end of the session, chosen with the first
// quit or from the toolbar before it: the client neither asks again nor quits before the portal has answered, and
// then quits once.
TEST_F(ClientManagerTest, ARepeatedQuitWaitsForTheEndOfTheSessionUnderWay) {
    const struct {
        const char* name;
        bool endedByTheFirstQuit;
    } cases[] = {{"EndSessionAndQuit", true}, {"EndSessionFromTheToolbar", false}};
    fOrchestrator->setSkyloomClientManager(fManager);
    fViewer->setMirelViewerDelegate(fOrchestrator);
    for (const auto& c : cases) {
        std::promise<void> portalAnswers;
        holdSessionEnd(portalAnswers.get_future().share(), "{}");
        const auto ends = [this] {
            const auto requests = portalRequests();
            return std::count(requests.begin(), requests.end(), "DELETE /api/session");
        };
        const auto endsBefore = ends();
        signIn();
        launchSession();
        fViewer->log.clear();
        int quits = 0;
        const auto quit = [&] {
            ++quits;
        };
        fViewer->leaveChoice = ViewerLeaveSessionChoice::endSession;
        if (c.endedByTheFirstQuit) {
            fManager->requestQuit(quit);
        } else {
            fManager->closeSession(true, true);
        }
        ASSERT_TRUE(waitUntil([&] { return ends() == endsBefore + 1; })) << c.name;

        // The streaming window is gone: the viewer has no session left to ask about.
        fViewer->leaveChoice = ViewerLeaveSessionChoice::noSession;
        fManager->requestQuit(quit);
        fManager->requestQuit(quit);
        QCoreApplication::processEvents();
        EXPECT_EQ(quits, 0) << c.name << ": quit before the portal answered";
        EXPECT_EQ(fViewer->log.calls().size(), 1u) << c.name << ": the question is asked at most once";

        portalAnswers.set_value();
        settle();
        EXPECT_EQ(quits, 1) << c.name;
        EXPECT_EQ(ends(), endsBefore + 1) << c.name;
    }
}

// The portal takes the end of the session past the quit's deadline (it may answer slowly but steadily, which no
// transport timeout ends): the client quits at the deadline, saying the session may still run, and neither a
// repeated request nor the portal's late answer quits again or brings a page back.
TEST_F(ClientManagerTest, AQuitPastItsDeadlineSaysTheSessionMayStillRunAndQuitsOnce) {
    fOrchestrator->setSkyloomClientManager(fManager);
    fViewer->setMirelViewerDelegate(fOrchestrator);
    std::promise<void> portalAnswers;
    holdSessionEnd(portalAnswers.get_future().share(), "{}");
    signIn();
    launchSession();
    fCalls.clear();
    fViewer->log.clear();
    fViewer->leaveChoice = ViewerLeaveSessionChoice::endSession;
    int quits = 0;
    const auto quit = [&] {
        ++quits;
    };
    fManager->requestQuit(quit);
    ASSERT_TRUE(waitUntil([&] { return sessionEnds() == 1; }));
    fViewer->leaveChoice = ViewerLeaveSessionChoice::noSession;
    fManager->requestQuit(quit);
    const auto deadline = std::find_if(fTimers->timers.begin(), fTimers->timers.end(),
                                       [](const auto& timer) { return timer->name == "quitDeadline"; });
    ASSERT_NE(deadline, fTimers->timers.end());
    EXPECT_EQ((*deadline)->interval, SkyloomClientManager::quitDeadlineInSecs);
    EXPECT_EQ(quits, 0);
    const std::string notice = "window.showProgressNotice(Quit Skyloom | Ending your session…)";
    EXPECT_EQ(withPrefix(calls(), "window."), (std::vector<std::string>{notice, notice}))
        << "the repeated request shows the notice again";

    (*deadline)->fire();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(withPrefix(calls(), "window."), (std::vector<std::string>{notice, notice, "window.closeProgressNotice",
                                                                        "window.showAlert(Session not ended)"}));
    fManager->requestQuit(quit);
    portalAnswers.set_value();
    settle();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(fViewer->log.calls().size(), 1u) << "the question is asked once";
    EXPECT_EQ(fCalls.count("window.showAlert(Session not ended)"), 1u);
    EXPECT_EQ(fCalls.count("window.navigateHome"), 0u);
    EXPECT_EQ(fCalls.count("window.closeModalWindow"), 0u) << "the late close touched the windows of a quit let go";
}

// The system asks the client to end (a logout's SIGTERM): nobody is asked. A running session is left as Disconnect
// leaves it, running on the service, and the client quits once its close has finished; an "End session" under way
// gets until a short deadline, past which the client quits without an alert that nobody would answer, and the
// portal's late answer touches no window.
TEST_F(ClientManagerTest, AQuitTheSystemAsksForLeavesTheSessionWithoutAQuestion) {
    fOrchestrator->setSkyloomClientManager(fManager);
    fViewer->setMirelViewerDelegate(fOrchestrator);
    signIn();
    launchSession();
    fViewer->log.clear();
    fViewer->leaveChoice = ViewerLeaveSessionChoice::disconnect;
    int quits = 0;
    fManager->quitLeavingSession([&] { ++quits; });
    settle();
    EXPECT_EQ(fViewer->log.calls(), std::vector<std::string>{"disconnectWithoutAsking(stay)"}) << "no question";
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(sessionEnds(), 0) << "the session keeps running on the service";

    std::promise<void> portalAnswers;
    closeWithEndHeldUntil(portalAnswers.get_future().share());
    fViewer->leaveChoice = ViewerLeaveSessionChoice::noSession;
    quits = 0;
    fManager->quitLeavingSession([&] { ++quits; });
    EXPECT_EQ(quits, 0) << "the end under way is waited for";
    const auto deadline = std::find_if(fTimers->timers.rbegin(), fTimers->timers.rend(),
                                       [](const auto& timer) { return timer->name == "quitDeadline"; });
    ASSERT_NE(deadline, fTimers->timers.rend());
    EXPECT_EQ((*deadline)->interval, SkyloomClientManager::unaskedQuitDeadlineInSecs);
    (*deadline)->fire();
    EXPECT_EQ(quits, 1);
    portalAnswers.set_value();
    settle();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(fCalls.count("window.showAlert(Session not ended)"), 0u) << "nobody is there to answer it";
    EXPECT_EQ(fCalls.count("window.closeModalWindow"), 0u);
    EXPECT_EQ(fCalls.count("window.navigateHome"), 0u);
}

// A close hands its end back to the main thread once. Once the quit has begun, a close still inside its portal call
// hands nothing back: nothing touches a window, and the manager its hand-back holds is let go on the main thread at
// the quit's end, never on the worker. The quit cannot be undone, so it happens in a child process.
TEST_F(ClientManagerTest, ACloseHandsBackOnceAndNothingOnceTheQuitBegan) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string nothingHandedBack =
                "A close finished after the application ended; nothing is handed back";
            std::promise<void> firstAnswers;
            closeWithEndHeldUntil(firstAnswers.get_future().share());
            firstAnswers.set_value();
            settle();
            const auto handBacks = fCalls.count("window.closeModalWindow");

            std::promise<void> secondAnswers;
            closeWithEndHeldUntil(secondAnswers.get_future().share());
            closeMainThreadHandBacks();
            secondAnswers.set_value();
            settle();
            const bool touchedNoWindow = withPrefix(calls(), "window.").empty();
            const bool saidSo = logCount(nothingHandedBack) == 1;
            const auto heldBefore = fManager.use_count();
            releaseDroppedHandBacks();
            const bool letGoAtTheEnd = fManager.use_count() == heldBefore - 1;
            std::_Exit((handBacks == 1 ? 0 : 1) | (touchedNoWindow ? 0 : 2) | (saidSo ? 0 : 4) |
                       (letGoAtTheEnd ? 0 : 8));
        },
        testing::ExitedWithCode(0), "");
}

// "End session" ends the user session on the portal from a worker; before the portal answers, the user starts the
// next session from the catalog. The earlier close must leave that session's state, health check and page alone.
TEST_F(ClientManagerTest, AnEndedSessionsLateCloseLeavesTheNextSessionAlone) {
    std::promise<void> portalAnswers;
    holdSessionEnd(portalAnswers.get_future().share(), R"({"redirectURL":"https://portal.skyloom.test/signed-out"})");
    signIn();
    launchSession();
    fManager->closeSession(true, true);
    ASSERT_TRUE(waitUntil([&] { return portalRequests() == std::vector<std::string>{"DELETE /api/session"}; }));

    fContext->setIsAppLaunchStreamingInProgress(true);
    launchSession();
    fContext->setIsExternalSamlSession(true);
    onWorker([&] { fManager->startStreaming("app-2"); });
    ASSERT_TRUE(waitUntil([&] { return fTimers->running().size() == 1u; }));
    fCalls.clear();
    portalAnswers.set_value();
    settle();

    EXPECT_TRUE(fContext->preSessionData().has_value());
    EXPECT_TRUE(fContext->csrfToken().has_value());
    EXPECT_TRUE(fContext->isExternalSamlSession());
    ASSERT_EQ(fTimers->running().size(), 1u);
    EXPECT_EQ(fTimers->running().front()->name, "healthCheck");
    EXPECT_EQ(withPrefix(calls(), "window."), std::vector<std::string>{"window.closeProgressNotice"})
        << "only the notice of the ending goes";
    EXPECT_EQ(fBrowser->opened, std::vector<std::string>{"https://portal.skyloom.test/signed-out"});
}

// The quit's question is open when the portal answers an earlier "End session": that close finishing must neither
// quit past a Cancel nor quit before the session the user chose to end has been ended on the portal.
TEST_F(ClientManagerTest, AnEarlierCloseFinishingWhileTheQuitQuestionIsOpenDoesNotQuit) {
    const struct {
        ViewerLeaveSessionChoice choice;
        int quits;
        long endsBeforeQuit;
    } cases[] = {
        {ViewerLeaveSessionChoice::cancel, 0, 0},
        {ViewerLeaveSessionChoice::endSession, 1, 2},
        {ViewerLeaveSessionChoice::disconnect, 1, 1},
    };
    const std::string earlierClosed = "A newer session began while the earlier one was closing";
    fOrchestrator->setSkyloomClientManager(fManager);
    fViewer->setMirelViewerDelegate(fOrchestrator);
    for (const auto& c : cases) {
        const auto choice = static_cast<int>(c.choice);
        std::promise<void> portalAnswers;
        holdSessionEnd(portalAnswers.get_future().share(), "{}");
        const auto endsBefore = sessionEnds();
        signIn();
        launchSession();
        fManager->closeSession(true, true);
        ASSERT_TRUE(waitUntil([&] { return sessionEnds() == endsBefore + 1; })) << choice;

        signIn();
        launchSession();
        int quits = 0;
        long endsAtQuit = -1;
        const auto closedBefore = logCount(earlierClosed);
        fViewer->leaveChoice = c.choice;
        fViewer->whileAsked = [&] {
            portalAnswers.set_value();
            EXPECT_TRUE(waitUntil([&] { return quits > 0 || logCount(earlierClosed) > closedBefore; })) << choice;
        };
        fManager->requestQuit([&] {
            ++quits;
            endsAtQuit = sessionEnds();
        });
        fViewer->whileAsked = nullptr;
        EXPECT_EQ(quits, 0) << choice << ": quit while the question was open";
        ASSERT_TRUE(waitUntil([&] { return quits == c.quits; })) << choice;
        settle();
        EXPECT_EQ(quits, c.quits) << choice;
        if (c.quits > 0) {
            EXPECT_EQ(endsAtQuit, endsBefore + c.endsBeforeQuit) << choice << ": quit before the portal was asked";
        }
    }
}

// The close's task waits for a thread while the next session is handed over: the end of the closed session must not
// go out with the next session's sign-in, ending the session the user has just started. When that session belongs
// to another sign-in, the closed one goes on running on the service, and the user is told so.
TEST_F(ClientManagerTest, ADelayedCloseNeverEndsTheNextSessionAndSaysWhenItLeftItsOwnRunning) {
    const struct {
        std::string nextCsrf;
        std::size_t told;
    } cases[] = {{"csrf-secret-4711", 0u}, {"csrf-of-the-next-sign-in", 1u}};
    routes["DELETE /api/session"] = {200, "{}"};
    for (const auto& c : cases) {
        signIn();
        launchSession();
        fCalls.clear();
        std::promise<void> poolFree;
        const auto released = poolFree.get_future().share();
        auto& pool = WaitingThreadPool::shared();
        for (int thread = 0; thread < WaitingThreadPool::maximumThreads; ++thread) {
            pool.start([released] { released.wait(); });
        }
        fManager->closeSession(true, true);
        signIn(c.nextCsrf);
        launchSession();
        poolFree.set_value();
        settle();

        for (const auto& request : fPortal.requests()) {
            EXPECT_NE(request.method + " " + request.path, "DELETE /api/session")
                << "sent with "
                << (request.hasHeader("X-Csrf-Token") ? request.headers.find("X-Csrf-Token")->second : "");
        }
        ASSERT_TRUE(fContext->csrfToken().has_value());
        EXPECT_EQ(fContext->csrfToken()->TokenValue, c.nextCsrf);
        EXPECT_EQ(fCalls.count("window.showAlert(Session not ended)"), c.told) << c.nextCsrf;
    }
}

// The portal takes its time to end the session: the page the session was started from comes back at once, with the
// ending under way above it; the portal's answer brings only the outcome, the page is not shown a second time.
TEST_F(ClientManagerTest, AnEndSessionShowsItsPageAtOnceWithTheEndingUnderWayThenItsOutcome) {
    const struct {
        std::string body;
        std::vector<std::string> outcome;
    } cases[] = {
        {"{}", {"window.closeProgressNotice", "window.closeModalWindow", "window.closeSwitchUserWindow"}},
        {"no answer of the portal",
         {"window.closeProgressNotice", "window.closeModalWindow", "window.closeSwitchUserWindow",
          "window.showAlert(Session not ended)"}},
    };
    for (const auto& c : cases) {
        std::promise<void> portalAnswers;
        holdSessionEnd(portalAnswers.get_future().share(), c.body);
        const auto endsBefore = sessionEnds();
        signIn();
        launchSession();
        fCalls.clear();
        fManager->closeSession(true, true);
        ASSERT_TRUE(waitUntil([&] { return sessionEnds() == endsBefore + 1; })) << c.body;
        QCoreApplication::processEvents();
        EXPECT_EQ(withPrefix(calls(), "window."),
                  (std::vector<std::string>{"window.navigateHome",
                                            "window.showProgressNotice(End session | Ending your session…)"}))
            << c.body;

        fCalls.clear();
        portalAnswers.set_value();
        settle();
        EXPECT_EQ(withPrefix(calls(), "window."), c.outcome) << c.body;
    }
}

// A hand-off the context refuses begins no session: the "End session" still waiting for the portal goes on as the
// close of the current session: the session's state goes, the sign-in stays, and with no catalog shown the user goes
// home.
TEST_F(ClientManagerTest, ARefusedHandOffLeavesAnEndSessionUnderWayInCharge) {
    std::promise<void> portalAnswers;
    holdSessionEnd(portalAnswers.get_future().share(), "{}");
    signIn();
    launchSession();
    fManager->closeSession(true, true);
    ASSERT_TRUE(waitUntil([&] { return sessionEnds() == 1; }));

    auto refused = portalRequest();
    refused.ApiEndpoint = "https://elsewhere.skyloom.test/";
    refused.CSRFToken.reset();
    EXPECT_THROW(fContext->updatePortalContext(refused, CookiesDict{}), std::exception);
    EXPECT_EQ(fContext->apiEndpoint(), fPortal.url("/")) << "a refused hand-off changed the context";
    portalAnswers.set_value();
    settle();

    EXPECT_FALSE(fContext->preSessionData().has_value());
    EXPECT_EQ(fContext->csrfToken()->TokenValue, "csrf-secret-4711") << "the sign-in stays";
    EXPECT_THAT(calls(), testing::Contains("window.navigateHome"));
    EXPECT_THAT(calls(), testing::Contains("window.closeModalWindow")) << "the close finished as the current one's";
}

// Every thread of Qt's global pool is busy, as on a two-core machine with two long waits: the calls to the portal
// that a close and the feedback make still go out, on threads of their own.
TEST_F(ClientManagerTest, PortalCallsGoOutWhileEveryThreadOfTheGlobalPoolIsBusy) {
    routes["DELETE /api/session"] = {200, "{}"};
    routes["GET /api/session/feedbackUrl"] = {200, "{}"};
    signIn();
    launchSession();
    std::promise<void> poolFree;
    const auto released = poolFree.get_future().share();
    auto* const pool = QThreadPool::globalInstance();
    for (int thread = 0; thread < pool->maxThreadCount(); ++thread) {
        pool->start([released] { released.wait(); });
    }
    fManager->openFeedbackUrl();
    fManager->closeSession(true, true);
    const bool reached = waitUntil([&] {
        const auto requests = portalRequests();
        return std::count(requests.begin(), requests.end(), "DELETE /api/session") == 1 &&
               std::count(requests.begin(), requests.end(), "GET /api/session/feedbackUrl") == 1;
    });
    poolFree.set_value();
    pool->waitForDone();
    EXPECT_TRUE(reached) << testing::PrintToString(portalRequests());
}

// The viewer had no session to stop, so no close follows: the reason is said at once, on the main thread.
TEST_F(ClientManagerTest, AGivenUpHealthCheckStopsOnTheMainThreadAndSaysWhy) {
    std::thread([&] { fManager->stopStreamingWithAlert("Your sign-in expired", true); }).join();
    settle();
    EXPECT_EQ(fViewer->log.calls(), std::vector<std::string>{"stop(home)"});
    EXPECT_EQ(withPrefix(calls(), "window."), std::vector<std::string>{"window.showAlert(Session disconnected)"});
    EXPECT_EQ(fWindows->alertMessages, std::vector<std::string>{"Your sign-in expired"});
    EXPECT_THAT(logText(), HasSubstr("Stop streaming with alert. Message: Your sign-in expired"));
}

} // namespace
} // namespace skyloom::test
