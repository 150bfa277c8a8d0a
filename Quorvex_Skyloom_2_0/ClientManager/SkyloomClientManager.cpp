#include "ClientManager/SkyloomClientManager.h"

#include "Constants/K.h"
#include "Errors/ApplicationError.h"
#include "Errors/ErrorViewModel.h"
#include "Errors/ServiceError.h"
#include "Localization/TranslationErrorMessages.h"
#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"
#include "Navigation/NavParam.h"
#include "Pages/Catalog/IAppLaunchViewController.h"
#include "Pages/IPreSessionViewController.h"
#include "Pages/IStartAppUrlViewController.h"
#include "Threading/MainThread.h"
#include "Utilities/StringExtensions.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <map>
#include <utility>

namespace skyloom {

namespace {

// A URL of a launch, a portal answer or a sign-in: its query may carry a
// session id, a PKCE verifier or a token, so a log shows only where it leads.
std::string loggedUrl(const std::string& url) {
    return redactedUrl(url);
}

// A text that parses as an absolute URL with a scheme, or none.
std::optional<QUrl> parsedUrl(const std::string& text) {
    if (isBlank(text)) {
        return std::nullopt;
    }
    QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

std::shared_ptr<RegionalSettingKeyValue> emptyPair() {
    return std::make_shared<RegionalSettingKeyValue>("", "");
}

using SettingMap = std::map<std::string, std::string>;

// The map when the instance sent it.
const SettingMap* supportedMap(const quasel::GetSupportedRegionalSettingsMessage& supported,
                               const std::string& settingName) {
    if (settingName == K::regionalSettingLocale) {
        return supported.__isset.locales ? &supported.locales : nullptr;
    }
    if (settingName == K::regionalSettingTimeZone) {
        return supported.__isset.timezones ? &supported.timezones : nullptr;
    }
    return supported.__isset.inputMethods ? &supported.inputMethods : nullptr;
}

const std::string& defaultDisplayText(const std::string& settingName) {
    if (settingName == K::regionalSettingLocale) {
        return K::defaultLanguageName;
    }
    if (settingName == K::regionalSettingTimeZone) {
        return K::defaultTimeZoneName;
    }
    return K::regionalSettingNone;
}

// The code of the first entry showing exactly this text; empty when none does.
std::string codeOf(const SettingMap* map, const std::string& displayText) {
    if (map) {
        for (const auto& [code, text] : *map) {
            if (text == displayText) {
                return code;
            }
        }
    }
    return {};
}

std::vector<std::string> displayTexts(const SettingMap& map) {
    std::vector<std::string> texts;
    texts.reserve(map.size());
    for (const auto& [code, text] : map) {
        texts.push_back(text);
    }
    return texts;
}

// The name a user knows the launched application by: its catalog entry's display name, else the id it was launched
// with (the portal's own pages launch applications the client's catalogs may not list).
std::string launchedApplicationDisplayName(const std::vector<CatalogEntity>& catalogs,
                                           const std::optional<std::string>& appId) {
    if (!appId || appId->empty()) {
        return {};
    }
    for (const auto& catalog : catalogs) {
        for (const auto& application : catalog.getApplications()) {
            if (application && (application->appName() == *appId || application->appId() == *appId)) {
                return application->displayName();
            }
        }
    }
    return *appId;
}

} // namespace

SkyloomClientManager::SkyloomClientManager(
    std::shared_ptr<CurrentUserContext> currentUserContext,
    std::shared_ptr<IApplicationMenuManager> applicationMenuManager,
    std::shared_ptr<IMirelViewerOrchestrator> mirelViewerOrchestrator,
    std::shared_ptr<ILanguageService> langaugeService, std::shared_ptr<ISkyloomSessionService> skyloomSessionService,
    std::shared_ptr<ISkyloomUserSettingCategoryProvider> userSettingsCategoryProvider,
    std::shared_ptr<IUIUtility> uiUtility, std::shared_ptr<IQuaselPortalApiGatewayFactory> quaselPortalGatewayFactory,
    std::shared_ptr<ISessionTimeManager> sessionTimeManager, std::shared_ptr<IHealthCheckManager> healthCheckManager,
    std::shared_ptr<ISkyloomSettingsService> settingsService, std::shared_ptr<IExternalSAMLManager> externalSAMLManager,
    std::shared_ptr<ISkyloomLogFileUploadManager> skyloomLogFileUploadManager,
    std::shared_ptr<ISkyloomClientWindowManager> skyloomClientWindowManager)
    : logger(LogManager::defaultLogger()), _applicationMenuManager(std::move(applicationMenuManager)),
      mirelViewerOrchestrator(std::move(mirelViewerOrchestrator)),
      skyloomSessionService(std::move(skyloomSessionService)),
      userSettingsCategoryProvider(std::move(userSettingsCategoryProvider)),
      currentUserContext(std::move(currentUserContext)),
      quaselPortalGatewayFactory(std::move(quaselPortalGatewayFactory)),
      sessionTimeManager(std::move(sessionTimeManager)), healthCheckManager(std::move(healthCheckManager)),
      externalSAMLManager(std::move(externalSAMLManager)),
      skyloomLogFileUploadManager(std::move(skyloomLogFileUploadManager)), settingsService(std::move(settingsService)),
      langaugeService(std::move(langaugeService)), uiUtility(std::move(uiUtility)),
      _skyloomClientWindowManager(std::move(skyloomClientWindowManager)) {}

// ---- Collaborators ------------------------------------------------------------

std::shared_ptr<IApplicationMenuManager> SkyloomClientManager::applicationMenuManager() const {
    return _applicationMenuManager;
}

std::shared_ptr<ISkyloomClientWindowManager> SkyloomClientManager::skyloomClientWindowManager() const {
    std::lock_guard lock(fMutex);
    return _skyloomClientWindowManager;
}

void SkyloomClientManager::setSkyloomClientWindowManager(std::shared_ptr<ISkyloomClientWindowManager> windowManager) {
    std::lock_guard lock(fMutex);
    _skyloomClientWindowManager = std::move(windowManager);
}

void SkyloomClientManager::setLangaugeService(std::shared_ptr<ILanguageService> languageService) {
    std::lock_guard lock(fMutex);
    langaugeService = std::move(languageService);
}

void SkyloomClientManager::setUIUtility(std::shared_ptr<IUIUtility> utility) {
    std::lock_guard lock(fMutex);
    uiUtility = std::move(utility);
}

std::shared_ptr<ILanguageService> SkyloomClientManager::languageService() const {
    std::lock_guard lock(fMutex);
    return langaugeService;
}

std::shared_ptr<IUIUtility> SkyloomClientManager::uiUtilityInUse() const {
    std::lock_guard lock(fMutex);
    return uiUtility;
}

std::shared_ptr<MirelViewer> SkyloomClientManager::viewer() const {
    return mirelViewerOrchestrator->mirelViewer();
}

// ---- Set-up and small operations ------------------------------------------------

void SkyloomClientManager::initializeClient() {
    mirelViewerOrchestrator->setSkyloomClientManager(shared_from_this());
    skyloomClientWindowManager()->setUpWindows(shared_from_this());
    {
        std::lock_guard lock(fMutex);
        fWindowsReady = true;
    }
    // The start-up navigates home right after this returns; a launch URL that
    // came earlier is to win over that, so it goes after it.
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [self = shared_from_this()] { self->handlePendingLaunchUrl(); });
    updateLocalizedTexts(uiUtilityInUse()->getLanguage());
    _applicationMenuManager->configure(shared_from_this());
    skyloomLogFileUploadManager->startLogsUpload();
    skyloomLogFileUploadManager->startMetricsUpload();
}

bool SkyloomClientManager::isValidSkyloomDomain(const std::string& url) {
    return skyloomSessionService->isValidSkyloomDomain(url);
}

void SkyloomClientManager::updateAccountInfo(const SkyloomStackEntity& stack) {
    currentUserContext->setStackName(stack.stackName());
    currentUserContext->setNimbaraAccountId(stack.nimbaraAccountId());
}

// The orchestrator clears the flag from the viewer's thread when streaming
// starts; the loading page is a widget, so it is hidden on the main thread.
void SkyloomClientManager::setAppLaunchStreamingInProgress(bool inProgress) {
    currentUserContext->setIsAppLaunchStreamingInProgress(inProgress);
    performOnMainThread([windowManager = skyloomClientWindowManager()] { windowManager->hideLoadingPage(); });
}

void SkyloomClientManager::updateLocalizedTexts(const std::string& language) {
    _applicationMenuManager->refreshMenu();
    skyloomClientWindowManager()->updateLocalizedTexts(language);
}

std::string SkyloomClientManager::getLocalizedErrorMessage(const std::exception& error) {
    if (const auto* applicationError = dynamic_cast<const ApplicationError*>(&error)) {
        return applicationError->errorDescription();
    }
    return TranslationErrorMessages::localize("UnexpectedErrorOccured");
}

bool SkyloomClientManager::isImageBuilder() {
    return currentUserContext->isImageBuilder().value_or(false);
}

bool SkyloomClientManager::isApplicationSettingsEnabled() {
    const auto session = currentUserContext->userSession();
    return session && session->applicationSettingsEnabled.value_or(false);
}

bool SkyloomClientManager::isOnDemand() {
    return currentUserContext->isOnDemand().value_or(false);
}

bool SkyloomClientManager::isDomainJoined() {
    return currentUserContext->isDomainJoined().value_or(false);
}

bool SkyloomClientManager::isLifecycleHookEnabled() {
    return currentUserContext->isLifecycleHookEnabled().value_or(false);
}

void SkyloomClientManager::setIsReconnect(bool isReconnect) {
    currentUserContext->setIsReconnect(isReconnect);
}

std::optional<std::string> SkyloomClientManager::getApplicationId() {
    return currentUserContext->applicationId();
}

std::optional<double> SkyloomClientManager::getApplicationClickTimeInUtc() {
    return currentUserContext->applicationClickTimeInUtc();
}

// ---- Delegates ----------------------------------------------------------------

void SkyloomClientManager::onStartUpUrlChanged(const std::string& oldUrl, const std::string& newUrl) {
    const auto page =
        std::dynamic_pointer_cast<IStartAppUrlViewController>(skyloomClientWindowManager()->getCurrentViewController());
    if (page) {
        page->updateStartUrl(oldUrl, newUrl);
    }
}

// The health check calls from its ping task: the card and the stop touch the
// streaming window, so both run on the main thread.
void SkyloomClientManager::stopStreamingWithAlert(const std::string& alertMessage, bool shouldNavigateHome) {
    LOG_INFO(logger, "Stop streaming with alert. Message: {}", alertMessage);
    performOnMainThread([self = shared_from_this(), alertMessage, shouldNavigateHome] {
        self->viewer()->showInfoNotification(TranslationLabels::localize("ApplicationError"), alertMessage);
        self->stopStreaming(shouldNavigateHome);
    });
}

void SkyloomClientManager::showSessionNotification(const std::string& title, const std::string& message,
                                                   std::int64_t remainingSeconds) {
    const auto item = std::make_shared<const ViewerInfoJobItem>(
        QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(), title, message, true, remainingSeconds,
        std::chrono::system_clock::now());
    viewer()->showSessionAlertWindow(item);
}

// ---- Starting a stream ------------------------------------------------------------

std::shared_ptr<ViewerClientInfo> SkyloomClientManager::createViewerClientInfo(const PreSessionData& data) const {
    auto client = std::make_shared<ViewerClientInfo>();
    client->clientName = clientName;
    client->host = data.host;
    client->port = data.port;
    client->webPort = data.webPort;
    client->webUrlPath = data.webUrlPath;
    client->transport = data.transport == TransportType::TCP ? "tcp" : "udp";
    client->sessionID = data.sessionID;
    client->authToken = data.authToken;
    client->extensionData = data.extensionData;
    client->proxy = std::make_shared<ViewerProxy>(ViewerProxyType::system);
    client->shortcutKeys = {{ViewerShortcutType::ControlAlt, ViewerShortcutKey::Enter},
                            {ViewerShortcutType::ControlAlt, ViewerShortcutKey::F12},
                            {ViewerShortcutType::ControlShift, ViewerShortcutKey::F8}};
    return client;
}

std::shared_ptr<ViewerUserSettings> SkyloomClientManager::createViewerUserSettings() const {
    auto settings = std::make_shared<ViewerUserSettings>();
    settings->RememberAVSettingsForEachSession = settingsService->rememberAudioVideoSettingsForEachSession();
    settings->MicrophoneEnabled = settingsService->microphoneEnabled();
    settings->WebcamEnabled = settingsService->webcamEnabled();
    settings->LastActiveWebcamName = settingsService->lastActiveWebcamName();
    settings->DisplayResolution = settingsService->displayResolution();
    settings->DisplayStreamingMode = settingsService->displayStreamingMode();
    settings->KeyboardOptionKeyAsAltKeySetting = settingsService->keyboardOptionKeyAsAltKey();
    settings->KeyboardCommandKeyAsControlKeySetting = settingsService->keyboardCommandKeyAsControlKey();
    return settings;
}

void SkyloomClientManager::startStreaming(const std::optional<std::string>& appId) {
    const auto preSessionData = currentUserContext->preSessionData();
    if (!preSessionData) {
        throw ApplicationError::error(TranslationErrorMessages::UnexpectedValidationErrorOccured);
    }
    auto client = createViewerClientInfo(*preSessionData);
    client->applicationName = launchedApplicationDisplayName(currentUserContext->catalogs(), appId);
    client->customChannels = {ViewerCustomChannel{K::dataChannelNamespace, K::dataChannelName}};

    const auto category = std::make_shared<const SkyloomUserSettingCategory>(
        currentUserContext->nimbaraAccountId().value_or(absentCategoryValue),
        currentUserContext->stackName().value_or(absentCategoryValue),
        currentUserContext->userName().value_or(absentCategoryValue));
    userSettingsCategoryProvider->configure(category);
    LOG_INFO(logger, "UserSettingsCategory configured for (nimbaraAccountId: {}, stackName: {}, userName: {}",
             category->nimbaraAccountId, category->stackName, category->userName);

    const auto configuration = currentUserContext->createViewerConfiguration();
    configuration->viewerUserSettings = createViewerUserSettings();

    mirelViewerOrchestrator->startStreaming(client, configuration, currentUserContext->isReconnect(), appId,
                                            currentUserContext->sessionContext());

    performOnMainThread([self = shared_from_this()] { self->armSessionTimers(); });
    currentUserContext->setAppId(std::nullopt);
    if (isImageBuilder()) {
        performOnMainThread([windowManager = skyloomClientWindowManager()] { windowManager->closeMainWindow(); });
    }
}

// Main thread: both managers make their timers on the calling thread's loop.
// An interval the portal handed over that is not positive would make the
// check spin, so it falls back to the default.
void SkyloomClientManager::armSessionTimers() {
    sessionTimeManager->configure(shared_from_this());
    if (!currentUserContext->isExternalSamlSession()) {
        return;
    }
    double interval = healthCheckManager->healthCheckIntervalInSecs();
    if (const auto millis = currentUserContext->authHealthCheckTimerIntervalInMillis(); millis && *millis > 0) {
        interval = static_cast<double>(*millis) / 1000.0;
    }
    healthCheckManager->setHeartBeatDelegate(shared_from_this());
    healthCheckManager->startHealthCheck(interval);
}

// ---- Reconnect, stop and close --------------------------------------------------------

ViewerCommandResult SkyloomClientManager::stopStreaming(bool endSession, bool shouldNavigateHome) {
    return mirelViewerOrchestrator->stopStreaming(endSession, shouldNavigateHome);
}

void SkyloomClientManager::reconnectOnMainThread(ViewerDisconnectReason disconnectReason) {
    performOnMainThread([self = shared_from_this(), disconnectReason] { self->reconnect(disconnectReason); });
}

void SkyloomClientManager::reconnect(ViewerDisconnectReason disconnectReason) {
    const std::string key = disconnectReason == ViewerDisconnectReason::TransportError
                                ? "DisconnectedDueToTransportError"
                                : "DisconnectedDueToInactivity";
    const auto windowManager = skyloomClientWindowManager();
    if (!windowManager->showReconnectAlert(TranslationMessages::localize(key, key))) {
        const auto result = mirelViewerOrchestrator->stopStreaming(false, true);
        if (!result.success) {
            LOG_ERROR(logger, "IdleDisconnectAlert::stopStreaming failed. error: {}",
                      result.errorMessage.value_or("(Null)"));
        }
        return;
    }
    const auto endpoint = currentUserContext->reconnectEndpoint().value_or("");
    try {
        if (!isBlank(endpoint)) {
            windowManager->navigate(K::preSessionRoute, {NavParam("url", endpoint)});
            return;
        }
        currentUserContext->setIsReconnect(true);
        windowManager->navigate(K::appLauncherRoute, {NavParam("reconnect", true)});
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "Navigation to app-launcher/pre-session controller failed: {}", error.what());
    }
}

// A close acts only on the session it was made for: while the portal call of
// "End session" runs, the user may already start the next session from the
// catalog, whose state, timers, windows and page the earlier close must leave
// alone. The closing session's timers therefore stop at once, while it surely
// is the current one (the session-time reminder with the health check, so that
// a reminder of a closed session never shows up over the next one), and the
// rest runs only while no newer session has begun.
void SkyloomClientManager::closeSession(bool endSession, bool shouldNavigateHome) {
    userSettingsCategoryProvider->reset();
    healthCheckManager->stopHealthCheck();
    sessionTimeManager->cancelReminder();
    // A catalog page waiting for the instance of this session, to reconnect it, must not bring back a session the
    // user has left; it hears of the stop before the close shows any page.
    performOnMainThread([windowManager = skyloomClientWindowManager()] {
        if (const auto catalog = std::dynamic_pointer_cast<IAppLaunchViewController>(
                windowManager ? windowManager->getCurrentViewController() : nullptr)) {
            catalog->streamedSessionStopped();
        }
    });
    const auto session = currentUserContext->sessionNumber();
    ++fClosesUnderWay;
    QThreadPool::globalInstance()->start([self = shared_from_this(), endSession, shouldNavigateHome, session] {
        self->closeSessionTask(endSession, shouldNavigateHome, session);
    });
}

void SkyloomClientManager::closeSessionTask(bool endSession, bool shouldNavigateHome, std::uint64_t session) {
    std::optional<std::string> redirectUrl = std::string();
    if (endSession) {
        redirectUrl = endUserSession();
        if (!currentUserContext->resetSessionState(session)) {
            LOG_INFO(logger, "A newer session began while the earlier one was ending; its state is kept");
        }
    }
    performOnMainThread([self = shared_from_this(), endSession, shouldNavigateHome, redirectUrl, session] {
        self->finishClose(endSession, shouldNavigateHome, redirectUrl, session);
    });
}

std::optional<std::string> SkyloomClientManager::endUserSession() {
    const auto apiEndpoint = currentUserContext->apiEndpoint();
    const auto csrfToken = currentUserContext->csrfToken();
    if (!apiEndpoint || !csrfToken) {
        return std::string();
    }
    LOG_INFO(logger, "Call skyloomSessionService.endUserSession");
    try {
        const auto response =
            skyloomSessionService->endUserSession({*apiEndpoint, *csrfToken, currentUserContext->cookies()});
        auto redirectUrl = response.endSessionModel().redirectURL.value_or("");
        LOG_DEBUG(logger, "endUserSession returned redirectUrl: {} after end session", loggedUrl(redirectUrl));
        return redirectUrl;
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "skyloomSessionService.endUserSession failed: {}", error.what());
        return std::nullopt;
    }
}

// The portal's redirect belongs to the ended session and opens whatever came
// after it; the windows and the page belong to the session now current. A
// session the portal could not end may still run on the service, and the user
// is told so. A quit that waited for the close comes last.
void SkyloomClientManager::finishClose(bool endSession, bool shouldNavigateHome,
                                       const std::optional<std::string>& redirectUrl, std::uint64_t session) {
    const auto windowManager = skyloomClientWindowManager();
    const bool stillCurrent = currentUserContext->sessionNumber() == session;
    if (stillCurrent) {
        windowManager->closeModalWindow();
        windowManager->closeSwitchUserWindow();
    }
    if (endSession && redirectUrl && !isBlank(*redirectUrl)) {
        LOG_INFO(logger, "Redirecting to: {} after end session", loggedUrl(*redirectUrl));
        if (const auto url = parsedUrl(*redirectUrl); !url) {
            LOG_WARNING(logger, "Cannot open redirect url in system browser as it is invalid");
        } else if (!uiUtilityInUse()->openHttpOrHttpsUrl(*url)) {
            LOG_WARNING(logger, "Could not launch url: {}", loggedUrl(*redirectUrl));
        }
    }
    const bool endFailed = endSession && !redirectUrl;
    --fClosesUnderWay;
    auto quit = fClosesUnderWay == 0 ? std::exchange(fQuitAfterClose, nullptr) : nullptr;
    if (endFailed) {
        windowManager->showAlert(
            TranslationLabels::localize("EndSessionFailedTitle", "Session not ended"),
            TranslationMessages::localize("EndSessionFailed",
                                          "Your session could not be ended on the service and may still be running. "
                                          "Check your network connection, then sign in again and end the session."),
            quit);
    } else if (quit) {
        quit();
    }
    if (quit) {
        return;
    }
    if (!stillCurrent) {
        LOG_INFO(logger, "A newer session began while the earlier one was closing; its windows and page are kept");
        return;
    }
    if (!shouldNavigateHome) {
        return;
    }
    if (!endSession) {
        returnToSessionOrigin(windowManager);
        return;
    }
    try {
        windowManager->navigateHome();
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "navigation after close/end session failed: {}", error.what());
    }
}

// A session left running on the service is still signed in at the portal: the
// user goes back to the page the session was started from, the catalog or the
// portal page, as it was left. Its applications then start a new launch rather
// than asking the stopped session. A session started elsewhere goes home.
void SkyloomClientManager::returnToSessionOrigin(const std::shared_ptr<ISkyloomClientWindowManager>& windowManager) {
    const auto page = windowManager->getCurrentViewController();
    if (!std::dynamic_pointer_cast<IAppLaunchViewController>(page) &&
        !std::dynamic_pointer_cast<IPreSessionViewController>(page)) {
        try {
            windowManager->navigateHome();
        } catch (const std::exception& error) {
            LOG_ERROR(logger, "navigation after close/end session failed: {}", error.what());
        }
        return;
    }
    LOG_INFO(logger, "Returning to the page the session was started from");
    currentUserContext->clearUserSession();
    currentUserContext->setIsAppLaunchStreamingInProgress(false);
    windowManager->hideLoadingPage();
    windowManager->showMainWindow();
}

// Asked before the quit, the user may also cancel it: nothing then waits for a close. A close already under way
// (an "End session" whose portal call has not answered) is waited for as well, so that the client never quits
// before the portal heard of it. A quit that already waits takes no second request: the question is not asked
// again, and the close is not cut short.
void SkyloomClientManager::requestQuit(std::function<void()> quit) {
    if (fQuitAfterClose) {
        LOG_INFO(logger, "Quit already requested: still waiting for the session to close");
        return;
    }
    fQuitAfterClose = quit;
    const ViewerLeaveSessionQuestion question{TranslationLabels::localize("QuitSkyloom", "Quit Skyloom"),
                                              TranslationLabels::localize("EndSessionAndQuit", "End session and quit"),
                                              TranslationLabels::localize("DisconnectAndQuit", "Disconnect and quit")};
    const auto choice = viewer()->leaveSession(question, false);
    switch (choice) {
    case ViewerLeaveSessionChoice::noSession:
        if (fClosesUnderWay > 0) {
            LOG_INFO(logger, "Quitting once the session being closed is closed");
            return;
        }
        fQuitAfterClose = nullptr;
        LOG_INFO(logger, "Quitting: no session is running");
        quit();
        return;
    case ViewerLeaveSessionChoice::cancel:
        fQuitAfterClose = nullptr;
        LOG_INFO(logger, "Quit cancelled: the session goes on");
        return;
    case ViewerLeaveSessionChoice::endSession:
    case ViewerLeaveSessionChoice::disconnect:
        LOG_INFO(logger, "Quitting once the session is closed");
        return;
    }
}

void SkyloomClientManager::cancelLogon() {
    mirelViewerOrchestrator->cancelLogon();
}

void SkyloomClientManager::stopStreaming(bool shouldNavigateHome) {
    LOG_INFO(logger, "Stop streaming");
    const auto result = mirelViewerOrchestrator->stopStreaming(false, shouldNavigateHome);
    if (!result.success) {
        LOG_ERROR(logger, "mirelViewerOrchestrator stopStreaming failed. error: {}",
                  result.errorMessage.value_or("(nil)"));
    }
}

void SkyloomClientManager::navigateToPreSession(const std::string& url) {
    skyloomClientWindowManager()->navigate(K::preSessionRoute, {NavParam("url", url)});
}

void SkyloomClientManager::navigateToErrorPage(const std::string& errorTitle, const std::string& errorDescription) {
    auto model = std::make_shared<ErrorViewModel>(errorTitle, errorDescription, ReturnAction::navigateHome);
    model->errorTroubleshootingEnabled = true;
    try {
        skyloomClientWindowManager()->navigate(K::errorPageRoute, {NavParam("errorModel", model)});
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "Navigation to error page failed: {}", error.what());
    }
}

// ---- Launch URLs and external sign-in ------------------------------------------------------

// Before the main window exists a navigation would be lost, so the newest URL
// waits for the windows (a cold start by URL always comes this way).
void SkyloomClientManager::launchUrlFromBrowser(const std::string& url) {
    {
        std::lock_guard lock(fMutex);
        if (!fWindowsReady) {
            LOG_INFO(logger, "Launch URL received before the main window exists; handling it once it does");
            fPendingLaunchUrl = url;
            return;
        }
    }
    routeLaunchUrl(url);
}

void SkyloomClientManager::handlePendingLaunchUrl() {
    std::optional<std::string> url;
    {
        std::lock_guard lock(fMutex);
        url = std::exchange(fPendingLaunchUrl, std::nullopt);
    }
    if (url) {
        routeLaunchUrl(*url);
    }
}

void SkyloomClientManager::routeLaunchUrl(const std::string& url) {
    const auto decoded = skyloomSessionService->decodeBase64Url(url);
    if (!decoded || !parsedUrl(*decoded)) {
        LOG_ERROR(logger, "launchUrlFromBrowser received invalid URL: {}", loggedUrl(url));
        return;
    }
    switch (skyloomSessionService->getUrlType(*decoded)) {
    case URLType::ValidURL:
        LOG_TRACE(logger, "Received Valid URL");
        try {
            navigateToPreSession(*decoded);
        } catch (const std::exception&) {
            LOG_ERROR(logger, "Failed to navigate to presession with authenticated url");
            navigateToErrorPage(TranslationLabels::localize("NavigationError"),
                                TranslationErrorMessages::localize("UnexpectedErrorOccured"));
        }
        return;
    case URLType::InvalidURL:
        LOG_TRACE(logger, "Received an invalid url type");
        navigateToErrorPage(TranslationLabels::localize("ApplicationError"),
                            TranslationErrorMessages::localize("UnexpectedErrorOccured"));
        return;
    case URLType::EucSamlStreamingUrl:
        LOG_TRACE(logger, "Received EUC SAML Streaming URL");
        openSamlUrl(*decoded);
        return;
    case URLType::SamlDomain:
        LOG_TRACE(logger, "Received SAML Domain URL");
        navigateToPreSessionWithAuthenticatedUrl(*decoded);
        return;
    }
}

void SkyloomClientManager::openSamlUrl(const std::string& url) {
    const auto signInUrl = externalSAMLManager->createExternalSAMLSession(url);
    if (!signInUrl) {
        LOG_ERROR(logger, "Failed to generate saml state for External saml domain");
        navigateToErrorPage(TranslationLabels::localize("ApplicationError"),
                            TranslationErrorMessages::localize("UnexpectedErrorOccured"));
        return;
    }
    const auto parsed = parsedUrl(*signInUrl);
    if (!parsed || !uiUtilityInUse()->openHttpsUrl(*parsed)) {
        LOG_WARNING(logger, "Could not launch url: {}", loggedUrl(*signInUrl));
    }
}

// The completed URL carries the PKCE verifier into the bridged portal page,
// so it is loaded only on a host of the service's portal.
void SkyloomClientManager::navigateToPreSessionWithAuthenticatedUrl(const std::string& url) {
    const auto authenticated = externalSAMLManager->authenticateRedirectedSAMLRequest(url);
    if (!authenticated || !skyloomSessionService->isValidSkyloomDomain(*authenticated)) {
        LOG_ERROR(logger, "Failed to authenticate SAML redirect");
        navigateToErrorPage(TranslationLabels::localize("ApplicationError"),
                            TranslationErrorMessages::localize("UnexpectedErrorOccured"));
        return;
    }
    try {
        navigateToPreSession(*authenticated);
    } catch (const std::exception&) {
        LOG_ERROR(logger, "Failed to navigate to presession with authenticated url");
        navigateToErrorPage(TranslationLabels::localize("NavigationError"),
                            TranslationErrorMessages::localize("UnexpectedErrorOccured"));
        return;
    }
    LOG_INFO(logger, "Setting the external SAML session to true.");
    currentUserContext->setIsExternalSamlSession(true);
    externalSAMLManager->resetSession();
}

// ---- In-session requests ----------------------------------------------------------------

void SkyloomClientManager::launchAppAsync(const std::string& appId, const std::optional<std::string>& launchParams) {
    mirelViewerOrchestrator->launchAppAsync(appId, launchParams);
}

// The overlay goes up on the main thread; the logon itself waits here, on
// the caller's worker. A failed logon leaves the overlay for the caller.
std::optional<quasel::LogonResultMessage> SkyloomClientManager::logon(const std::string& username,
                                                                      const std::string& password,
                                                                      const std::string& transitionText) {
    performOnMainThread(
        [viewer = viewer(), transitionText] { viewer->updateTransitionView(true, transitionText, true); });
    return mirelViewerOrchestrator->logon(username, password);
}

void SkyloomClientManager::showTransitionView(const std::string& text) {
    performOnMainThread([viewer = viewer(), text] { viewer->updateTransitionView(true, text, false); });
}

void SkyloomClientManager::switchWindow(std::int64_t windowHandle, const std::string& applicationId) {
    mirelViewerOrchestrator->switchWindow(windowHandle, applicationId);
}

std::optional<quasel::SwitchUserMessage> SkyloomClientManager::switchUser() {
    return mirelViewerOrchestrator->switchUser();
}

void SkyloomClientManager::sendCtrlAltDelete() {
    mirelViewerOrchestrator->sendCtrlAltDeleteShortcut(
        ViewerShortcut(ViewerShortcutType::ControlAlt, ViewerShortcutKey::Delete));
}

bool SkyloomClientManager::triggerSwitchApp() {
    return viewer()->triggerSwitchApp().success;
}

// ---- Language and regional settings ------------------------------------------------------

void SkyloomClientManager::changeLanguage(const std::string& from, const std::string& to) {
    LOG_DEBUG(logger, "Request change language from {} to {}", from, to);
    const auto language = languageService()->getLanguageByName(to);
    if (!language || !uiUtilityInUse()->setLanguage(language->code())) {
        return;
    }
    LOG_INFO(logger, "Language changed from {} to {}", from, to);
    _applicationMenuManager->refreshMenu();
    skyloomClientWindowManager()->updateLocalizedTexts(language->code());
}

void SkyloomClientManager::updateSupportedRegionalSettings(
    std::shared_ptr<const quasel::GetSupportedRegionalSettingsMessage> supportedRegionalSettings) {
    currentUserContext->setSupportedRegionalSettings(supportedRegionalSettings);
    const bool succeeded = supportedRegionalSettings && supportedRegionalSettings->success;
    if (!succeeded) {
        LOG_INFO(logger,
                 "Failed to get supported Regional settings for this instance, disabling user selection in settings");
    }
    viewer()->updateRegionalSettingsEnabled(succeeded && !isImageBuilder());
    _applicationMenuManager->refreshMenu();
}

ViewerRegionalSettingsMetadata SkyloomClientManager::getSupportedRegionalSettings() {
    const auto supported = currentUserContext->supportedRegionalSettings();
    if (!supported || !supported->__isset.locales || !supported->__isset.timezones ||
        !supported->__isset.inputMethods) {
        LOG_WARNING(logger, "CurrentContext supported regional settings is empty");
        return {{}, {}, {}};
    }
    return {displayTexts(supported->locales), displayTexts(supported->timezones),
            displayTexts(supported->inputMethods)};
}

// The portal stores codes; the viewer shows display texts. A code the instance
// does not list, or an entry without a code, shows the setting's default.
ViewerRegionalSettings SkyloomClientManager::getCurrentRegionalSettings() {
    ViewerRegionalSettings current(emptyPair(), emptyPair(), emptyPair());
    const auto supported = currentUserContext->supportedRegionalSettings();
    if (!supported) {
        LOG_WARNING(logger, "CurrentContext Supported regional settings is empty");
        return current;
    }
    const auto session = currentUserContext->userSession();
    if (!session || !session->regionalSettings) {
        LOG_WARNING(logger, "CurrentContext Regional settings is empty!");
        return current;
    }
    LOG_DEBUG(logger, "getting current regional settings values");
    const std::map<std::string, std::shared_ptr<RegionalSettingKeyValue>*> targets{
        {K::regionalSettingLocale, &current.locale},
        {K::regionalSettingTimeZone, &current.timezone},
        {K::regionalSettingLanguage, &current.inputMethod}};
    for (const auto& entry : *session->regionalSettings) {
        if (!entry.regionalSettingName) {
            continue;
        }
        const auto target = targets.find(*entry.regionalSettingName);
        if (target == targets.end()) {
            continue;
        }
        const auto& name = target->first;
        const auto& fallback = defaultDisplayText(name);
        const auto code = entry.regionalSettingValue.value_or(fallback);
        std::string text = fallback;
        if (const auto* map = supportedMap(*supported, name)) {
            if (const auto found = map->find(code); found != map->end()) {
                text = found->second;
            }
        }
        *target->second = std::make_shared<RegionalSettingKeyValue>(entry.regionalSettingValue.value_or(name), text);
    }
    return current;
}

ViewerRegionalSettings SkyloomClientManager::createViewerRegionalSettings(const std::string& locale,
                                                                          const std::string& timezone,
                                                                          const std::string& inputMethod) {
    const auto supported = currentUserContext->supportedRegionalSettings();
    const auto pair = [&](const std::string& settingName, const std::string& text) {
        const auto* map = supported ? supportedMap(*supported, settingName) : nullptr;
        return std::make_shared<RegionalSettingKeyValue>(codeOf(map, text), text);
    };
    return {pair(K::regionalSettingLocale, locale), pair(K::regionalSettingTimeZone, timezone),
            pair(K::regionalSettingLanguage, inputMethod)};
}

void SkyloomClientManager::setEffectiveRegionalSettingsToCurrentRegionalSettings(
    const std::optional<quasel::RegionalSettings>& settings) {
    if (!settings || !settings->__isset.locale || !settings->__isset.timezone || !settings->__isset.inputMethod) {
        LOG_DEBUG(logger, "Failed to set effective regional settings to current regional settings.");
        return;
    }
    currentUserContext->setUserSessionRegionalSettings({{K::regionalSettingTimeZone, settings->timezone},
                                                        {K::regionalSettingLocale, settings->locale},
                                                        {K::regionalSettingLanguage, settings->inputMethod}});
}

// A setting whose display text matched no code of the instance has an empty
// key: it is left out, so the portal keeps the user's earlier choice instead
// of storing an empty code.
// Waits for the portal, so that the settings page hears whether the choice was
// stored and can put the previous one back when it was not.
void SkyloomClientManager::persistRegionalSettingsAsync(const ViewerRegionalSettings& regionalSettings) {
    if (!currentUserContext->apiEndpoint() || !currentUserContext->csrfToken()) {
        const std::string reason = "Invalid endpoint or csrf token. Skipped making api call";
        LOG_ERROR(logger, "{}", reason);
        throw ServiceError::validation("SkyloomClientManager", "persistRegionalSettingsAsync", reason);
    }
    std::vector<RegionalSettingModel> entries;
    const std::pair<const std::string&, const std::shared_ptr<RegionalSettingKeyValue>&> settings[] = {
        {K::regionalSettingTimeZone, regionalSettings.timezone},
        {K::regionalSettingLocale, regionalSettings.locale},
        {K::regionalSettingLanguage, regionalSettings.inputMethod}};
    for (const auto& [name, pair] : settings) {
        if (!pair || pair->key.empty()) {
            LOG_WARNING(logger, "No code of the instance matches the chosen {}; not storing it", name);
            continue;
        }
        entries.emplace_back(name, pair->key);
    }
    if (entries.empty()) {
        return;
    }
    try {
        portalGateway()->setPersistedRegionalSettingsAsync(RegionalSettingsRequest(entries));
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "setPersistedRegionalSettingsAsync failed: {}", error.what());
        throw;
    }
    LOG_INFO(logger, "setPersistedRegionalSettingsAsync succeeded.");
    persistRegionalSettings(entries);
}

// The stored entries of the names that were sent are replaced; the others stay.
void SkyloomClientManager::persistRegionalSettings(const std::vector<RegionalSettingModel>& sent) {
    const auto session = currentUserContext->userSession();
    if (!session) {
        return;
    }
    std::vector<RegionalSettingModel> merged = sent;
    for (const auto& stored : session->regionalSettings.value_or(std::vector<RegionalSettingModel>{})) {
        const bool replaced = std::any_of(sent.begin(), sent.end(), [&](const RegionalSettingModel& entry) {
            return entry.regionalSettingName == stored.regionalSettingName;
        });
        if (!replaced) {
            merged.push_back(stored);
        }
    }
    currentUserContext->setUserSessionRegionalSettings(std::move(merged));
}

std::shared_ptr<IQuaselPortalApiGateway> SkyloomClientManager::portalGateway() const {
    return quaselPortalGatewayFactory->create(std::make_shared<GatewaySettingsEntity>(
        currentUserContext->apiEndpoint().value_or(""),
        currentUserContext->csrfToken().value_or(CSRFTokenEntity::empty()), currentUserContext->cookies()));
}

// ---- Streaming-window controls, shortcuts and feedback ------------------------------------------------

bool SkyloomClientManager::runWindowCommand(ViewerCommandResult result, const char* failureText) {
    if (!result.success) {
        LOG_WARNING(logger, "{} failed: {}", failureText, result.errorMessage.value_or(""));
    }
    return result.success;
}

bool SkyloomClientManager::toggleFullscreenSingleMonitor() {
    return runWindowCommand(viewer()->updateStreamingWindowState(ViewerStreamingWindowStateAction::toggleFullscreen),
                            "toggleFullscreen");
}

bool SkyloomClientManager::toggleFullscreenSelectedMonitors() {
    return runWindowCommand(
        viewer()->updateStreamingWindowState(ViewerStreamingWindowStateAction::toggleFullscreenSelectedMonitors),
        "toggleFullscreenSelectedMonitors");
}

bool SkyloomClientManager::toggleFullscreenAllMonitors() {
    return runWindowCommand(
        viewer()->updateStreamingWindowState(ViewerStreamingWindowStateAction::toggleFullscreenAllMonitors),
        "toggleFullscreenAllMonitors");
}

bool SkyloomClientManager::triggerRelativeMouseMode() {
    return runWindowCommand(viewer()->triggerRelativeMouseMode(), "triggerRelativeMouseMode");
}

void SkyloomClientManager::handleShortcut(const ViewerShortcut& shortcut) {
    LOG_INFO(logger, "Handle shortcut: {}", shortcut.description());
    const auto type = shortcut.type();
    const auto key = shortcut.key();
    if (type == ViewerShortcutType::ControlAlt && key == ViewerShortcutKey::Enter) {
        toggleFullscreenSingleMonitor();
    } else if (type == ViewerShortcutType::ControlAlt && key == ViewerShortcutKey::F12) {
        mirelViewerOrchestrator->stopStreaming(false, true);
    } else if (type == ViewerShortcutType::ControlShift && key == ViewerShortcutKey::F8) {
        triggerRelativeMouseMode();
    }
}

void SkyloomClientManager::toggleToolbarVisibility() {
    const bool current = currentUserContext->showStreamingWindowToolbar();
    const bool next = !current;
    LOG_INFO(logger, "Toggle toolbar visibility from: {} to: {}", current, next);
    const auto result = viewer()->setToolbarVisibility(next);
    if (!result.success) {
        LOG_ERROR(logger, "MirelViewer setToolbarVisibility failed: {}", result.errorMessage.value_or(""));
        return;
    }
    currentUserContext->setShowStreamingWindowToolbar(next);
    _applicationMenuManager->refreshMenu();
}

void SkyloomClientManager::changeDisplayResolution(const ViewerDisplayResolution& resolution) {
    LOG_INFO(logger, "Change display resolution request to : {}", resolution.description());
    viewer()->updateStreamingViewSize(resolution);
}

void SkyloomClientManager::setSelectedDisplayResolution(const ViewerDisplayResolution& resolution) {
    currentUserContext->setSelectedDisplayResolution(resolution);
    _applicationMenuManager->refreshMenu();
}

void SkyloomClientManager::setShowStreamingWindowToolbar(bool show) {
    currentUserContext->setShowStreamingWindowToolbar(show);
    _applicationMenuManager->refreshMenu();
}

void SkyloomClientManager::openFeedbackUrl() {
    LOG_INFO(logger, "Feedback menu item selected");
    if (!currentUserContext->apiEndpoint() || !currentUserContext->csrfToken()) {
        return;
    }
    QThreadPool::globalInstance()->start(
        [self = shared_from_this(), gateway = portalGateway()] { self->fetchFeedbackUrl(gateway); });
}

// The portal's page opens in the browser only over https, from the main
// thread; without one the client's own feedback form is shown.
void SkyloomClientManager::fetchFeedbackUrl(std::shared_ptr<IQuaselPortalApiGateway> gateway) {
    std::optional<GetFeedBackUrlResponseModel> answer;
    try {
        answer = gateway->getFeedbackUrl();
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "quaselPortalGateway::getFeedbackUrl failed: {}", error.what());
        return;
    }
    const auto text = answer ? answer->feedbackUrl : std::nullopt;
    const auto url = text ? parsedUrl(*text) : std::nullopt;
    if (!url) {
        LOG_INFO(logger, "Displaying feedback modal");
        runOnMainThread([windowManager = skyloomClientWindowManager()] { windowManager->showFeedbackWindow(); });
        return;
    }
    LOG_INFO(logger, "Opening feedback url in browser");
    runOnMainThread([self = shared_from_this(), url = *url, text = *text] {
        if (!self->uiUtilityInUse()->openHttpsUrl(url)) {
            LOG_WARNING(self->logger, "Could not launch feedback url: {}", loggedUrl(text));
        }
    });
}

} // namespace skyloom
