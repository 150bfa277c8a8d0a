#pragma once

#include "Core/CurrentUserContext.h"
#include "Core/IExternalSAMLManager.h"
#include "Core/IHealthCheckManager.h"
#include "Core/IHeartBeatDelegate.h"
#include "Core/IMirelViewerOrchestrator.h"
#include "Core/ISessionTimeDelegate.h"
#include "Core/ISessionTimeManager.h"
#include "Core/ISkyloomClientManager.h"
#include "Gateway/IQuaselPortalApiGatewayFactory.h"
#include "Language/ILanguageService.h"
#include "Logging/LogManager.h"
#include "Menus/IApplicationMenuManager.h"
#include "Models/EndUserSessionRequest.h"
#include "Models/ViewerLeaveSessionChoice.h"
#include "ViewerModels/ViewerUserSettings.h"
#include "Session/ISkyloomSessionService.h"
#include "Settings/ISkyloomSettingsService.h"
#include "Settings/ISkyloomUserSettingCategoryProvider.h"
#include "Uploads/ISkyloomLogFileUploadManager.h"
#include "Utilities/ISkyloomTimerFactory.h"
#include "Utilities/IUIUtility.h"
#include "Windows/ISkyloomClientWindowManager.h"

#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace skyloom {

// The application's central coordinator: sets up windows, menus and uploads at
// start-up, routes launch URLs, starts, stops, reconnects and closes streaming
// sessions, passes in-session requests to the viewer orchestrator, converts
// regional settings between the portal, the instance and the viewer, and turns
// menu commands and shortcuts into viewer commands. Everything about the user
// and the session lives in the current user context.
//
// Threads: the main thread owns the manager's state (the quit waiting for its
// closes, the count of closes under way); pages, windows and menus call on it.
// The blocking operations (start, launch, logon, switching, the
// regional-settings store) run on the caller's worker; the close and the
// feedback look-up run on the waiting pool. Whatever touches a window, a
// timer or the browser hops to the main thread first. The replaceable
// collaborators and the launch URL that arrived before the main window are
// read from workers too, and are guarded by fMutex.
//
// The member functions are defined by concern: set-up and delegates here,
// SkyloomClientManagerSessionStart, SkyloomClientManagerClose,
// SkyloomClientManagerLaunchUrls, SkyloomClientManagerRegionalSettings and
// SkyloomClientManagerControls.
class SkyloomClientManager : public ISkyloomClientManager,
                             public IHeartBeatDelegate,
                             public ISessionTimeDelegate,
                             public std::enable_shared_from_this<SkyloomClientManager> {
public:
    static inline const std::string clientName = "SkyloomMirelClient";
    // The category texts of an account, stack or user that is not known.
    static inline const std::string absentCategoryValue = "(nil)";
    // The shortest health-check interval taken from the portal.
    static constexpr double minimumHealthCheckIntervalInSecs = 60.0;
    // The longest a quit waits for the closes under way.
    static constexpr double quitDeadlineInSecs = 10.0;
    // The longest a quit the system asked for waits: a desktop's logout kills what is still running soon after.
    static constexpr double unaskedQuitDeadlineInSecs = 4.0;

    SkyloomClientManager(std::shared_ptr<CurrentUserContext> currentUserContext,
                         std::shared_ptr<IApplicationMenuManager> applicationMenuManager,
                         std::shared_ptr<IMirelViewerOrchestrator> mirelViewerOrchestrator,
                         std::shared_ptr<ILanguageService> langaugeService,
                         std::shared_ptr<ISkyloomSessionService> skyloomSessionService,
                         std::shared_ptr<ISkyloomUserSettingCategoryProvider> userSettingsCategoryProvider,
                         std::shared_ptr<IUIUtility> uiUtility,
                         std::shared_ptr<IQuaselPortalApiGatewayFactory> quaselPortalGatewayFactory,
                         std::shared_ptr<ISessionTimeManager> sessionTimeManager,
                         std::shared_ptr<IHealthCheckManager> healthCheckManager,
                         std::shared_ptr<ISkyloomSettingsService> settingsService,
                         std::shared_ptr<IExternalSAMLManager> externalSAMLManager,
                         std::shared_ptr<ISkyloomLogFileUploadManager> skyloomLogFileUploadManager,
                         std::shared_ptr<ISkyloomClientWindowManager> skyloomClientWindowManager,
                         std::shared_ptr<ISkyloomTimerFactory> timerFactory);

    // ---- ISkyloomClientManager: set-up and small operations ----
    std::shared_ptr<IApplicationMenuManager> applicationMenuManager() const override;
    std::shared_ptr<ISkyloomClientWindowManager> skyloomClientWindowManager() const override;
    void setSkyloomClientWindowManager(std::shared_ptr<ISkyloomClientWindowManager> windowManager);
    void setLangaugeService(std::shared_ptr<ILanguageService> languageService);
    void setUIUtility(std::shared_ptr<IUIUtility> uiUtility);
    // Main thread. A launch URL that came before the windows is handled on the
    // main loop's next turn, after the caller has brought the window home.
    void initializeClient() override;
    bool isValidSkyloomDomain(const std::string& url) override;
    void updateAccountInfo(const SkyloomStackEntity& stack) override;
    void setAppLaunchStreamingInProgress(bool inProgress) override;
    void updateLocalizedTexts(const std::string& language) override;
    std::string getLocalizedErrorMessage(const std::exception& error) override;
    bool isImageBuilder() override;
    bool isApplicationSettingsEnabled() override;
    bool isOnDemand() override;
    bool isDomainJoined() override;
    bool isLifecycleHookEnabled() override;
    void setIsReconnect(bool isReconnect) override;
    std::optional<std::string> getApplicationId() override;
    std::optional<double> getApplicationClickTimeInUtc() override;

    // ---- Delegates ----
    void onStartUpUrlChanged(const std::string& oldUrl, const std::string& newUrl) override;
    // The health check or the session time gave up: streaming stops on the
    // main thread, and the alert follows once the close has shown its page.
    void stopStreamingWithAlert(const std::string& alertMessage, bool shouldNavigateHome) override;
    void showSessionNotification(const std::string& title, const std::string& message,
                                 std::int64_t remainingSeconds) override;

    // ---- Starting a stream ----
    // Blocking, on a worker. Throws ApplicationError without session data or
    // when the viewer does not start; then no timer is armed.
    void startStreaming(const std::optional<std::string>& appId) override;
    std::shared_ptr<ViewerClientInfo> createViewerClientInfo(const PreSessionData& preSessionData) const;
    std::shared_ptr<ViewerUserSettings> createViewerUserSettings() const;
    // Whose sessions the portal holds now: the signed-in user on the stack.
    std::string sessionOwner() const;

    // ---- Reconnect, stop and close ----
    ViewerCommandResult stopStreaming(bool endSession, bool shouldNavigateHome) override;
    void reconnectOnMainThread(const ViewerDisconnectEvent& disconnect) override;
    // Main thread: asks the user, and on the answer goes where the session can start again, or stops streaming.
    void reconnect(const ViewerDisconnectEvent& disconnect);
    // Resets the settings category and stops the session's timers at once;
    // the rest runs on a task and leaves a session begun meanwhile alone.
    void closeSession(bool endSession, bool shouldNavigateHome) override;
    // Main thread. Asks about a running session, then quits once every close under way has finished, or at the
    // latest after quitDeadlineInSecs. A repeated request while the quit waits shows its notice again.
    void requestQuit(std::function<void()> quit) override;
    void quitLeavingSession(std::function<void()> quit) override;
    bool quitHasBegun() const override;
    void cancelLogon() override;
    void stopStreaming(bool shouldNavigateHome);
    // Throws when the navigation fails.
    void navigateToPreSession(const std::string& url);
    void navigateToErrorPage(const std::string& errorTitle, const std::string& errorDescription);

    // ---- Launch URLs and external sign-in (main thread) ----
    void launchUrlFromBrowser(const std::string& url) override;
    void openSamlUrl(const std::string& url);
    void navigateToPreSessionWithAuthenticatedUrl(const std::string& url);

    // ---- In-session requests ----
    void launchAppAsync(const std::string& appId, const std::optional<std::string>& launchParams) override;
    std::optional<quasel::LogonResultMessage> logon(const std::string& username, const std::string& password,
                                                    const std::string& transitionText) override;
    void showTransitionView(const std::string& text) override;
    void switchWindow(std::int64_t windowHandle, const std::string& applicationId) override;
    std::optional<quasel::SwitchUserMessage> switchUser() override;
    void sendCtrlAltDelete() override;
    bool triggerSwitchApp() override;

    // ---- Language and regional settings ----
    void changeLanguage(const std::string& from, const std::string& to) override;
    // Blocking, on a worker. Throws when the portal did not store the choice.
    void persistRegionalSettingsAsync(const ViewerRegionalSettings& regionalSettings) override;
    ViewerRegionalSettingsMetadata getSupportedRegionalSettings() override;
    ViewerRegionalSettings getCurrentRegionalSettings() override;
    ViewerRegionalSettings createViewerRegionalSettings(const std::string& locale, const std::string& timezone,
                                                        const std::string& inputMethod) override;
    void updateSupportedRegionalSettings(
        std::shared_ptr<const quasel::GetSupportedRegionalSettingsMessage> supportedRegionalSettings) override;
    void setEffectiveRegionalSettingsToCurrentRegionalSettings(
        const std::optional<quasel::RegionalSettings>& settings) override;

    // ---- Streaming-window controls, shortcuts and feedback ----
    bool toggleFullscreenSingleMonitor() override;
    bool toggleFullscreenSelectedMonitors() override;
    bool toggleFullscreenAllMonitors() override;
    bool triggerRelativeMouseMode();
    void handleShortcut(const ViewerShortcut& shortcut) override;
    void toggleToolbarVisibility() override;
    void changeDisplayResolution(const ViewerDisplayResolution& resolution) override;
    void setSelectedDisplayResolution(const ViewerDisplayResolution& resolution) override;
    void setShowStreamingWindowToolbar(bool show) override;
    void openFeedbackUrl() override;

private:
    std::shared_ptr<MirelViewer> viewer() const;
    std::shared_ptr<ILanguageService> languageService() const;
    std::shared_ptr<IUIUtility> uiUtilityInUse() const;
    void routeLaunchUrl(const std::string& url);
    void showInvalidLaunchLink();
    void handlePendingLaunchUrl();
    void armSessionTimers();
    // `session`: the context's session number when the close was asked for; `request`: the portal call ending it,
    // as the session stood then (none when it had no sign-in to end).
    // `reason`: why the client stopped the session, said once the close has shown its page.
    void closeSessionTask(bool endSession, bool shouldNavigateHome, std::uint64_t session,
                          const std::optional<EndUserSessionRequest>& request,
                          const std::optional<std::string>& reason);
    // The portal's redirect URL, or the empty text; none when the portal call failed.
    std::optional<std::string> endUserSession(const EndUserSessionRequest& request);
    void finishClose(bool endSession, bool shouldNavigateHome, const std::optional<std::string>& redirectUrl,
                     std::uint64_t session, const std::optional<std::string>& reason);
    void showPageAfterClose(const std::shared_ptr<ISkyloomClientWindowManager>& windowManager, bool shouldNavigateHome,
                            bool stillCurrent);
    void returnToSessionOrigin(const std::shared_ptr<ISkyloomClientWindowManager>& windowManager);
    // Whether the current sign-in is not the one the request would have ended the session with.
    bool signedInElsewhere(const EndUserSessionRequest& request) const;
    void showEndingUnderWay(std::uint64_t session);
    // Whether the close's page was shown when its ending began; the notice saying so goes.
    bool takeEndingShown(std::uint64_t session);
    void tellEndFailed(std::function<void()> done);
    // The quit goes once the user has read that the session could not be ended; at once when nobody asked for it.
    void quitTellingEndFailed(std::function<void()> quit);
    void tellStopReason(const std::string& reason);
    // `session`: the context's session number when the reconnect was offered.
    void onReconnectAnswered(bool reconnectChosen, std::uint64_t session);
    // The reconnect offered for the session that dropped is not to be taken once it is closed or another one starts.
    void withdrawReconnectOffer() const;
    // `closesBeforeQuestion`: the count of closes begun when the quit's question was asked.
    void onQuitQuestionAnswered(ViewerLeaveSessionChoice choice, std::uint64_t closesBeforeQuestion,
                                std::function<void()> quit);
    // Arms the quit to run once the closes under way have finished, says so, and starts its deadline.
    void quitAfterCloses(std::function<void()> quit, double deadlineInSecs = quitDeadlineInSecs);
    void showQuitNotice();
    // Ends the wait of an armed quit; the quit itself is the caller's to run.
    std::function<void()> takeWaitingQuit();
    void quitPastDeadline();
    bool runWindowCommand(ViewerCommandResult result, const char* failureText);
    void persistRegionalSettings(const std::vector<RegionalSettingModel>& regionalSettings);
    void fetchFeedbackUrl(std::shared_ptr<IQuaselPortalApiGateway> gateway);
    std::shared_ptr<IQuaselPortalApiGateway> portalGateway() const;
    // A URL of a launch, a portal answer or a sign-in: its query may carry a
    // session id, a PKCE verifier or a token, so a log shows only where it leads.
    static std::string loggedUrl(const std::string& url);
    // A text that parses as an absolute URL with a scheme, or none.
    static std::optional<QUrl> parsedUrl(const std::string& text);

    LoggerPtr logger;
    std::shared_ptr<IApplicationMenuManager> _applicationMenuManager;
    std::shared_ptr<IMirelViewerOrchestrator> mirelViewerOrchestrator;
    std::shared_ptr<ISkyloomSessionService> skyloomSessionService;
    std::shared_ptr<ISkyloomUserSettingCategoryProvider> userSettingsCategoryProvider;
    std::shared_ptr<CurrentUserContext> currentUserContext;
    std::shared_ptr<IQuaselPortalApiGatewayFactory> quaselPortalGatewayFactory;
    std::shared_ptr<ISessionTimeManager> sessionTimeManager;
    std::shared_ptr<IHealthCheckManager> healthCheckManager;
    std::shared_ptr<IExternalSAMLManager> externalSAMLManager;
    std::shared_ptr<ISkyloomLogFileUploadManager> skyloomLogFileUploadManager;
    std::shared_ptr<ISkyloomSettingsService> settingsService;
    std::shared_ptr<ISkyloomTimerFactory> timerFactory;

    // The three replaceable collaborators and the launch URL held back until
    // the main window exists.
    mutable std::mutex fMutex;
    std::shared_ptr<ILanguageService> langaugeService;
    std::shared_ptr<IUIUtility> uiUtility;
    std::shared_ptr<ISkyloomClientWindowManager> _skyloomClientWindowManager;
    bool fWindowsReady = false;
    std::optional<std::string> fPendingLaunchUrl;
    // The name of the application of the sign-in's session on the portal, as the start that launched it named it,
    // and the sign-in it belongs to. The starts that bring that session back name no application: a reconnect the
    // user chose, the catalog's reconnect of a session the user left running, and a link followed while the session
    // streams, whose portal page or catalog hands the running session back. Their streaming windows carry this name.
    // It goes when the session is ended.
    std::optional<std::string> fSessionApplicationName;
    std::string fSessionApplicationOwner;
    // The application's quit, waiting for the sessions being closed, and how many closes are still under way
    // (each close counts from its start until it has finished on the main thread). Main thread only.
    std::function<void()> fQuitAfterClose;
    int fClosesUnderWay = 0;
    // The quit's question is open: it runs its own event loop, in which neither a second request nor a close
    // finishing may quit. Main thread only.
    bool fQuitQuestionOpen = false;
    // Closes begun since start; a quit that chose to leave the session waits until a close begun after its question
    // was asked has finished. Main thread only.
    std::uint64_t fClosesBegun = 0;
    std::uint64_t fQuitWaitsForClosesAfter = 0;
    // Of the closes under way, those that call the portal to end their session. Main thread only.
    int fEndsUnderWay = 0;
    // The waiting quit's deadline, and whether the quit has been let go: its last alert may be open, and a close
    // finishing then shows no page. Main thread only.
    std::shared_ptr<ISkyloomTimer> fQuitDeadline;
    double fQuitDeadlineInSecs = quitDeadlineInSecs;
    bool fQuitting = false;
    // The system asked the client to end: nothing waits for a person any more. Main thread only.
    bool fQuitWithoutAsking = false;
    // Why the client is stopping the session: the close the stop brings takes it along. Main thread only.
    std::optional<std::string> fReasonOfNextClose;
    // The session whose "End session" shows its page and a notice while the portal is asked. Main thread only.
    std::optional<std::uint64_t> fEndingShownFor;
    // The close finishing now left its session running because another sign-in began first. Main thread only.
    bool fEndLeftToOtherSignIn = false;
};

} // namespace skyloom
