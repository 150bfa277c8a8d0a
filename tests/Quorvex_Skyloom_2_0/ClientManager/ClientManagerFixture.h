/*
 * Builds a client manager whose portal, viewer, timers, menus, uploads and windows are under the
 * test's control, so that a test can drive it and then compare what it did. The portal answers
 * from a table of routes, the viewer reports its start to the orchestrator, and the menu, upload
 * and window doubles write into one shared call log, which keeps their relative order. A test
 * usually fills the routes, signs in, launches a session, calls the manager and settles the
 * pending work before it reads the log. The destructor settles that work again and undoes the
 * delegates before the members go.
 */
#pragma once

#include "Threading/WaitingThreadPool.h"
#include "Quorvex_Skyloom_2_0/Orchestrator/OrchestratorTestDoubles.h"
#include "Quorvex_Skyloom_2_0/Pages/PortalBridgeTestDoubles.h"
#include "Quorvex_Skyloom_2_0/Utilities/ManualTimerFactory.h"
#include "Quorvex_Skyloom_2_0/Utilities/RecordingUrlOpener.h"

#include "ClientManager/SkyloomClientManager.h"
#include "Core/ExternalSAMLManager.h"
#include "Core/HealthCheckManager.h"
#include "Core/SessionTimeManager.h"
#include "DataChannel/QuaselDataChannelService.h"
#include "Errors/ErrorViewModel.h"
#include "Gateway/QuaselPortalApiGatewayFactory.h"
#include "Json/JsonConverterService.h"
#include "Language/LanguageService.h"
#include "Navigation/IViewController.h"
#include "Navigation/NavParam.h"
#include "Orchestrator/MirelViewerOrchestrator.h"
#include "Quorvex_Skyloom_2_0/Menus/NullMenuManager.h"
#include "Saml/ExternalSAMLService.h"
#include "Session/SkyloomSessionService.h"
#include "Settings/SkyloomSettingsService.h"
#include "Settings/SkyloomUserSettingCategoryProvider.h"
#include "SkyloomMirelClientServices/Support/TrustedTestCa.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/LoopbackHttpsServer.h"
#include "TestSupport/TemporaryFolder.h"
#include "TestSupport/WaitUntil.h"
#include "Utilities/UIUtility.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace skyloom::test {

// The viewer of the orchestrator's tests (its data channel ends at the
// simulated instance's agent), which also records the window commands, the
// client info and configuration it was started with, and the session alerts.
class ScriptedViewer : public FakeMirelViewer {
public:
    explicit ScriptedViewer(simulator::QuaselAgentSettings settings) : FakeMirelViewer(std::move(settings)) {}

    // The answer of the four window commands below; start() is not affected by it and returns the
    // base viewer's result.
    ViewerCommandResult windowResult;
    std::shared_ptr<ViewerClientInfo> startedClient;
    std::shared_ptr<ViewerConfiguration> startedConfig;
    std::vector<std::shared_ptr<const ViewerInfoJobItem>> alerts;

    ViewerCommandResult start(std::shared_ptr<ViewerClientInfo> client, std::shared_ptr<ViewerConfiguration> config,
                              bool isReconnect) override {
        // Kept before the arguments are moved into the base call, which leaves them empty. The
        // test holds the same objects as the viewer, not copies of their content.
        startedClient = client;
        startedConfig = config;
        return FakeMirelViewer::start(std::move(client), std::move(config), isReconnect);
    }
    ViewerCommandResult updateStreamingWindowState(ViewerStreamingWindowStateAction action) override {
        log.add("windowState(" + std::string(description(action)) + ")");
        return windowResult;
    }
    ViewerCommandResult triggerRelativeMouseMode() override {
        log.add("relativeMouseMode");
        return windowResult;
    }
    ViewerCommandResult setToolbarVisibility(bool isVisible) override {
        log.add(std::string("toolbarVisible(") + (isVisible ? "true" : "false") + ")");
        return windowResult;
    }
    ViewerCommandResult triggerSwitchApp() override {
        log.add("switchApp");
        return windowResult;
    }
    void updateRegionalSettingsEnabled(bool enabled) override {
        log.add(std::string("regionalSettingsEnabled(") + (enabled ? "true" : "false") + ")");
    }
    void showSessionAlertWindow(const std::shared_ptr<const ViewerInfoJobItem>& item) override {
        // Kept as objects instead of log lines, so a test can check the fields of an alert.
        alerts.push_back(item);
    }
    // Runs while the leave-session question is open, before the user's answer: the real question returns at once,
    // and the main thread's events run before its answer.
    std::function<void()> whileAsked;
    void leaveSession(const ViewerLeaveSessionQuestion& question, bool shouldNavigateHome,
                      std::function<void(ViewerLeaveSessionChoice)> answered) override {
        // The hook is optional, and calling an empty std::function would throw. It runs to its end
        // before the base viewer receives the callback for the answer, so whatever it changes is
        // already in place when the answer arrives.
        if (whileAsked) {
            whileAsked();
        }
        FakeMirelViewer::leaveSession(question, shouldNavigateHome, std::move(answered));
    }
};

// Writes the menu calls into the fixture's shared log, where they can be ordered against window
// and upload calls.
class RecordingMenuManager : public NullMenuManager {
public:
    explicit RecordingMenuManager(CallLog& log) : fLog(log) {}

    // Makes configure() throw after it has logged the call, so the log shows the attempt even when
    // it fails.
    bool configureFails = false;

    void configure(std::shared_ptr<ISkyloomClientManager>) override {
        fLog.add("menu.configure");
        if (configureFails) {
            throw std::runtime_error("menu bar could not be built");
        }
    }
    void refreshMenu() override { fLog.add("menu.refreshMenu"); }
    void hideViewerMenu() override { fLog.add("menu.hideViewerMenu"); }

private:
    // A reference, not a copy: the log must outlive this object, which the fixture ensures by
    // declaring its log first.
    CallLog& fLog;
};

// Records that an upload was requested and starts none, so a test can check when each kind is
// asked for without any log or metrics leaving the process.
class RecordingUploads : public ISkyloomLogFileUploadManager {
public:
    explicit RecordingUploads(CallLog& log) : fLog(log) {}
    void startLogsUpload() override { fLog.add("uploads.logs"); }
    void startMetricsUpload() override { fLog.add("uploads.metrics"); }

private:
    CallLog& fLog;
};

// The window manager as the client manager drives it: records each request
// (marked when it came off the main thread) and answers as scripted.
class ScriptedWindowManager : public FakeClientWindowManager {
public:
    explicit ScriptedWindowManager(CallLog& log) : fLog(log) {}

    // Makes setUpWindows() throw after the call was recorded.
    bool setUpFails = false;
    bool reconnectChosen = false;
    // navigate() to exactly this route throws after recording; other routes go through.
    std::string failingRoute;
    std::shared_ptr<IViewController> currentPage;
    std::vector<std::string> reconnectMessages;
    // Filled by describe() while navigate() builds its log line, so a model turns up here once it
    // was passed as a navigation parameter.
    std::vector<std::shared_ptr<ErrorViewModel>> errorModels;

    void setUpWindows(std::shared_ptr<ISkyloomClientManager>) override {
        record("window.setUpWindows");
        if (setUpFails) {
            throw std::runtime_error("routes could not be registered");
        }
    }
    void closeMainWindow() override { record("window.closeMainWindow"); }
    void showMainWindow() override { record("window.showMainWindow"); }
    std::vector<std::string> alertMessages;

    // The user dismisses an alert at once.
    void showAlert(const std::string& title, const std::string& message, std::function<void()> done) override {
        // The title goes into the log line and the message into its own list, so tests can compare
        // the order of calls without repeating long texts.
        record("window.showAlert(" + title + ")");
        alertMessages.push_back(message);
        // The callback may be empty. When it is set it runs inside showAlert(), so the caller's
        // follow-up work is over before this call returns and its own calls come after the alert
        // in the log.
        if (done) {
            done();
        }
    }
    void showProgressNotice(const std::string& title, const std::string& message) override {
        record("window.showProgressNotice(" + title + " | " + message + ")");
    }
    void closeProgressNotice() override { record("window.closeProgressNotice"); }
    void navigateHome() override { record("window.navigateHome"); }
    void navigate(const std::string& route, const std::vector<NavParam>& params) override {
        // A route "error" with a parameter "retry" holding true becomes "window.navigate(error,
        // retry=true)"; parameters keep the order in which they were passed.
        std::string text = "window.navigate(" + route;
        for (const auto& param : params) {
            text += ", " + param.Name + "=" + describe(param);
        }
        record(text + ")");
        // Checked after recording, so a refused navigation is still in the log.
        if (route == failingRoute) {
            throw std::runtime_error("navigation refused");
        }
    }
    std::shared_ptr<IViewController> getCurrentViewController() override { return currentPage; }
    void showFeedbackWindow() override { record("window.showFeedbackWindow"); }
    void closeModalWindow() override { record("window.closeModalWindow"); }
    void closeSwitchUserWindow() override { record("window.closeSwitchUserWindow"); }
    // Answered at once with reconnectChosen.
    void showReconnectAlert(const std::string& message, std::function<void(bool)> answered) override {
        record("window.showReconnectAlert");
        reconnectMessages.push_back(message);
        // Runs before showReconnectAlert() returns, so reconnectChosen has to be set before the
        // action that leads to the question. The callback is called without a check and must not
        // be empty.
        answered(reconnectChosen);
    }
    // Leaves no line in the log: the question has been answered by the time it could be closed.
    void closeReconnectAlert() override {}
    void updateLocalizedTexts(const std::string& language) override {
        record("window.updateLocalizedTexts(" + language + ")");
    }
    void hideLoadingPage() override { record("window.hideLoadingPage"); }

private:
    std::string describe(const NavParam& param) {
        // The pointer form of any_cast gives null for another type instead of throwing, so the
        // types can be tried in turn. The match is exact: a string literal or an integer stored in
        // the parameter fits none of them and is described as "?".
        if (const auto* text = std::any_cast<std::string>(&param.Value)) {
            return *text;
        }
        if (const auto* flag = std::any_cast<bool>(&param.Value)) {
            return *flag ? "true" : "false";
        }
        // Besides giving the title for the log line, this keeps the model for the test. The
        // parameter must hold a model, since its title is read.
        if (const auto* model = std::any_cast<std::shared_ptr<ErrorViewModel>>(&param.Value)) {
            errorModels.push_back(*model);
            return (*model)->errorTitle();
        }
        return "?";
    }
    // A call from a worker reads "OFF-MAIN window.closeMainWindow", so a test that expects the
    // plain text also fails when the call came from the wrong thread.
    void record(const std::string& call) { fLog.add((isMainThread() ? "" : "OFF-MAIN ") + call); }

    CallLog& fLog;
};

// The client manager with real services (the portal on loopback), the real
// orchestrator and data channel, the real session-time and health-check
// managers on a manual timer factory, and recording menus, uploads and
// windows.
class ClientManagerTest : public testing::Test {
public:
    static constexpr const char* portalHost = "https://skyloom.region-a.skyloom.example";
    static constexpr const char* signInHost = "https://skyloom-signin.region-a.skyloom.example";

    // The instance accepts one logon and publishes one application.
    static simulator::QuaselAgentSettings agentSettings() {
        simulator::QuaselAgentSettings settings;
        settings.applications = {"notepad"};
        settings.logonUsername = "alice";
        settings.logonPassword = "s3cret-Pa55word";
        return settings;
    }

    // The body runs after all members have been built, the client manager included. The handler
    // looks the route up anew for each request, so a test can add or change routes after
    // construction; the table has no lock, so change it before the action that sends the request.
    ClientManagerTest() {
        fPortal.respondWith([this](const httplib::Request& request, httplib::Response& response) {
            // The key is the method and the path with one space between, such as "GET
            // /api/session".
            const auto found = routes.find(request.method + " " + request.path);
            if (found == routes.end()) {
                response.status = 404;
                return;
            }
            response.status = found->second.first;
            response.set_content(found->second.second, "application/json");
        });
        // The orchestrator hears that the viewer started before the start call gets its result,
        // and it hears so whatever startResult holds.
        fViewer->onStart = [this] {
            fOrchestrator->onViewerStarted();
            return startResult;
        };
    }

    // Pending work ends first, while everything it may use still exists. Then the links back to
    // the client manager are cut, and only after this body are the members destroyed.
    ~ClientManagerTest() override {
        settle();
        fOrchestrator->setSkyloomClientManager(nullptr);
        releaseDelegates();
    }

    // The managers hold the client manager as their delegate, and it holds them.
    void releaseDelegates() {
        // The delegate goes before the session state is reset, and the closing settle() lets work
        // that these steps queued finish while the members are alive. A test may call this itself;
        // the destructor then repeats it.
        fHealthCheck->setHeartBeatDelegate(nullptr);
        fContext->resetSessionState();
        fSessionTime->configure(nullptr);
        settle();
    }

    // The portal page's hand-off of a sign-in to the loopback portal.
    template <class Request = StartCatalogRequestEntity> Request portalRequest() const {
        Request request;
        request.ApiEndpoint = fPortal.url("/");
        request.CSRFToken = CSRFTokenEntity("X-Csrf-Token", "csrf-secret-4711");
        request.Region = "region-a";
        request.UserName = "alice";
        return request;
    }

    // The portal answers the end of a session with the body only once `released` is ready; other routes are unknown.
    void holdSessionEnd(std::shared_future<void> released, std::string body) {
        // This handler does not look at the routes table, so entries there have no effect while it
        // is installed. The shared future is captured by value, which lets the handler be copied
        // and several requests wait for the same release.
        fPortal.respondWith([released, body](const httplib::Request& request, httplib::Response& response) {
            if (request.method != "DELETE" || request.path != "/api/session") {
                response.status = 404;
                return;
            }
            // The wait is bounded and its result is not looked at: a test that never releases the
            // answer still gets it after 15 seconds instead of hanging.
            released.wait_for(std::chrono::seconds(15));
            response.set_content(body, "application/json");
        });
    }

    // A signed-in session closed with "End session", whose portal call is under way until `released`; the calls
    // made so far are forgotten.
    void closeWithEndHeldUntil(std::shared_future<void> released) {
        // The holding handler must be in place before the session is closed, or the portal call
        // could be answered at once.
        holdSessionEnd(std::move(released), "{}");
        signIn();
        launchSession();
        // Counted from here, so that session ends from earlier in the test do not satisfy the
        // wait.
        const auto endsBefore = sessionEnds();
        fManager->closeSession(true, true);
        // Waiting for the request to arrive makes sure the call is really under way before the log
        // is cleared. A failed ASSERT leaves just this helper, so a caller that must stop has to
        // check HasFatalFailure().
        ASSERT_TRUE(waitUntil([&] { return sessionEnds() == endsBefore + 1; }));
        fCalls.clear();
    }

    // A context signed in to the loopback portal, as the portal page leaves it.
    void signIn(const std::string& csrfToken = "csrf-secret-4711") {
        // Replaces the usual token with the given one, so a test can tell one sign-in from
        // another.
        auto request = portalRequest();
        request.CSRFToken = CSRFTokenEntity("X-Csrf-Token", csrfToken);
        fContext->updatePortalContext(request, CookiesDict{});
    }

    // How many times the portal was asked to end a session.
    long sessionEnds() const {
        const auto requests = portalRequests();
        // Compares whole lines, so a longer path is not counted. A request has to count on
        // arrival, not once answered: closeWithEndHeldUntil() waits for the number to grow while
        // the answer is held back.
        return std::count(requests.begin(), requests.end(), "DELETE /api/session");
    }

    // How many times the log holds the line.
    std::size_t logCount(const std::string& line) const {
        const auto text = logText();
        std::size_t count = 0;
        // The search goes on behind each match, so matches do not overlap: "aa" is found twice in
        // "aaaa". The text must not be empty, since the search would then never advance.
        for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) {
            ++count;
        }
        return count;
    }

    // Session data of a launched session, TCP unless said otherwise.
    void launchSession(TransportType transport = TransportType::TCP) {
        // Fills the context directly, without a portal request or a viewer start. Tests that talk
        // to the portal call signIn() first, as closeWithEndHeldUntil() does.
        PreSessionData data;
        data.host = "instance.skyloom.test";
        data.port = 8443;
        data.webPort = 443;
        data.webUrlPath = "streaming";
        data.transport = transport;
        data.sessionID = "session-42";
        data.authToken = "token-of-session-42";
        data.extensionData = "ZXh0";
        UserSessionModel session;
        session.regionalSettings = std::vector<RegionalSettingModel>{};
        fContext->updateUserSession("wss://instance.skyloom.test/streaming/ws", false, false, "app-1", std::nullopt, {},
                                    std::nullopt, false, session, data);
    }

    // Runs the blocking call on a worker, as pages do, with the main thread's events running meanwhile.
    template <class Call> auto onWorker(Call call) {
        // The async policy forces a real thread; a deferred call would never become ready in the
        // wait below.
        auto future = std::async(std::launch::async, std::move(call));
        // Polls instead of blocking in get(), because a call that needs the main thread could
        // otherwise never finish. EXPECT is used since ASSERT cannot leave a function that returns
        // a value.
        EXPECT_TRUE(waitUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        // Returns the call's result, or rethrows here the exception it ended with.
        return future.get();
    }

    // Lets every pool task end and the main thread run what they queued.
    static void settle() {
        // The pool comes first because its tasks queue events for the main thread. Work that those
        // events hand to the pool in turn is not waited for here and needs another settle().
        WaitingThreadPool::shared().waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    std::vector<std::string> calls() const { return fCalls.calls(); }
    std::vector<std::string> portalRequests() const {
        std::vector<std::string> lines;
        for (const auto& request : fPortal.requests()) {
            lines.push_back(request.method + " " + request.path);
        }
        return lines;
    }
    std::string logText() const { return fLog.text(); }

    // Members are built in this order and destroyed in reverse, and several initialisers below use
    // earlier members. The log, folder, call log and context must therefore stay ahead of the
    // services that take them.
    TrustedTestCa fTrust;
    CapturedLog fLog;
    TemporaryFolder fFolder;
    std::shared_ptr<RecordingMetrics> fMetrics = RecordingMetrics::bind();
    LoopbackHttpsServer fPortal;
    // Method and path lead to the status and the JSON body, such as "GET /api/session" to {200,
    // "{}"}. A missing entry is answered with 404.
    std::map<std::string, std::pair<int, std::string>> routes;
    CallLog fCalls;
    // What the viewer's start hook returns; set it before the action that starts the viewer. The
    // window commands answer with the viewer's windowResult instead.
    ViewerCommandResult startResult;

    // The one context shared by the session-time manager, the health check and the client manager,
    // so what signIn() and launchSession() put into it reaches all three.
    std::shared_ptr<CurrentUserContext> fContext = std::make_shared<CurrentUserContext>();
    std::shared_ptr<RecordingUrlOpener> fBrowser = std::make_shared<RecordingUrlOpener>();
    // The settings files lie in the test's temporary folder, so no test reads or changes those of
    // the user.
    std::shared_ptr<UIUtility> fUiUtility = std::make_shared<UIUtility>(fBrowser, fFolder.file("UIDefaults.ini"));
    std::shared_ptr<QuaselPortalApiGatewayFactory> fGatewayFactory = std::make_shared<QuaselPortalApiGatewayFactory>(
        std::make_shared<JsonConverterService>(), std::make_shared<FixedClientIdProvider>());
    std::shared_ptr<SkyloomSessionService> fSessionService =
        std::make_shared<SkyloomSessionService>(fGatewayFactory, nullptr, nullptr);
    std::shared_ptr<SkyloomUserSettingCategoryProvider> fCategory =
        std::make_shared<SkyloomUserSettingCategoryProvider>();
    std::shared_ptr<SkyloomSettingsService> fSettings = std::make_shared<SkyloomSettingsService>(
        std::make_shared<JsonConverterService>(), fCategory, fFolder.file("UserDefaults.ini"));
    // One factory serves the session-time manager, the health check and the client manager, so a
    // test finds the timers of all three in one place.
    std::shared_ptr<ManualTimerFactory> fTimers = std::make_shared<ManualTimerFactory>();
    std::shared_ptr<SessionTimeManager> fSessionTime = std::make_shared<SessionTimeManager>(fContext, fTimers);
    std::shared_ptr<HealthCheckManager> fHealthCheck =
        std::make_shared<HealthCheckManager>(fContext, fGatewayFactory, fTimers);
    std::shared_ptr<ExternalSAMLManager> fSaml =
        std::make_shared<ExternalSAMLManager>(std::make_shared<ExternalSAMLService>());

    // agentSettings() is static and can therefore be called here, while the fixture is still being
    // built.
    std::shared_ptr<ScriptedViewer> fViewer = std::make_shared<ScriptedViewer>(agentSettings());
    std::shared_ptr<MirelViewerOrchestrator> fOrchestrator = std::make_shared<MirelViewerOrchestrator>(
        fViewer, std::make_shared<QuaselDataChannelService>(), std::make_shared<JsonConverterService>(), fSettings);
    std::shared_ptr<RecordingMenuManager> fMenu = std::make_shared<RecordingMenuManager>(fCalls);
    std::shared_ptr<RecordingUploads> fUploads = std::make_shared<RecordingUploads>(fCalls);
    std::shared_ptr<ScriptedWindowManager> fWindows = std::make_shared<ScriptedWindowManager>(fCalls);

    // Declared last because it takes nearly everything above; for the same reason the fixture's
    // reference to it is the first to be dropped.
    std::shared_ptr<SkyloomClientManager> fManager = std::make_shared<SkyloomClientManager>(
        fContext, fMenu, fOrchestrator, std::make_shared<LanguageService>(), fSessionService, fCategory, fUiUtility,
        fGatewayFactory, fSessionTime, fHealthCheck, fSettings, fSaml, fUploads, fWindows, fTimers);
};

} // namespace skyloom::test
