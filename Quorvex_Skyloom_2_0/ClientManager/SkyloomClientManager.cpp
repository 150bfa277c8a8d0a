/*
 * Joins the client's services behind one object: it sets them up at the start, answers questions
 * about the session, and passes requests on to the service concerned. The constructor only stores
 * the collaborators; initializeClient connects them and hands out shared_from_this(), so the
 * object must be owned by a shared_ptr. Session facts are kept in currentUserContext, not here.
 * The window manager, language service and UI utility can be replaced while the client runs, so
 * they are reached through accessors that lock fMutex. Stopping with a reason and hiding the
 * loading page may be asked for on other threads and go through performOnMainThread.
 */
#include "ClientManager/SkyloomClientManager.h"

#include "Errors/ApplicationError.h"
#include "Localization/TranslationErrorMessages.h"
#include "Localization/TranslationLabels.h"
#include "Pages/IStartAppUrlViewController.h"
#include "Threading/MainThread.h"
#include "Utilities/StringExtensions.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <utility>

namespace skyloom {

std::string SkyloomClientManager::loggedUrl(const std::string& url) {
    return redactedUrl(url);
}

std::optional<QUrl> SkyloomClientManager::parsedUrl(const std::string& text) {
    if (isBlank(text)) {
        return std::nullopt;
    }
    QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

// Calls none of the collaborators it is given: shared_from_this() does not work before a
// shared_ptr owns the object, so connecting them waits for initializeClient.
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
    std::shared_ptr<ISkyloomClientWindowManager> skyloomClientWindowManager,
    std::shared_ptr<ISkyloomTimerFactory> timerFactory)
    : logger(LogManager::defaultLogger()), _applicationMenuManager(std::move(applicationMenuManager)),
      mirelViewerOrchestrator(std::move(mirelViewerOrchestrator)),
      skyloomSessionService(std::move(skyloomSessionService)),
      userSettingsCategoryProvider(std::move(userSettingsCategoryProvider)),
      currentUserContext(std::move(currentUserContext)),
      quaselPortalGatewayFactory(std::move(quaselPortalGatewayFactory)),
      sessionTimeManager(std::move(sessionTimeManager)), healthCheckManager(std::move(healthCheckManager)),
      externalSAMLManager(std::move(externalSAMLManager)),
      skyloomLogFileUploadManager(std::move(skyloomLogFileUploadManager)), settingsService(std::move(settingsService)),
      timerFactory(std::move(timerFactory)), langaugeService(std::move(langaugeService)),
      uiUtility(std::move(uiUtility)), _skyloomClientWindowManager(std::move(skyloomClientWindowManager)) {}

// ---- Collaborators ------------------------------------------------------------

std::shared_ptr<IApplicationMenuManager> SkyloomClientManager::applicationMenuManager() const {
    // Read without the lock, unlike the window manager below, which has a setter that may run at
    // the same time.
    return _applicationMenuManager;
}

// The lock covers only the copying of the pointer. The caller's copy keeps the manager alive even
// if it is replaced meanwhile, and calls on it run without fMutex held, so they may come back into
// this class.
std::shared_ptr<ISkyloomClientWindowManager> SkyloomClientManager::skyloomClientWindowManager() const {
    std::lock_guard lock(fMutex);
    return _skyloomClientWindowManager;
}

// Code that already fetched the earlier manager goes on using it; later calls of the accessor get
// the new one. The manager in place when initializeClient runs is the one that gets setUpWindows
// there.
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

// Returns a copy taken under the lock, so setLangaugeService can replace the service while a
// caller still uses the old one.
std::shared_ptr<ILanguageService> SkyloomClientManager::languageService() const {
    std::lock_guard lock(fMutex);
    return langaugeService;
}

std::shared_ptr<IUIUtility> SkyloomClientManager::uiUtilityInUse() const {
    std::lock_guard lock(fMutex);
    return uiUtility;
}

// Asks the orchestrator each time and stores nothing, so a caller gets whichever viewer the
// orchestrator has at that moment.
std::shared_ptr<MirelViewer> SkyloomClientManager::viewer() const {
    return mirelViewerOrchestrator->mirelViewer();
}

// ---- Set-up and small operations ------------------------------------------------

void SkyloomClientManager::initializeClient() {
    // Comes first, so that the orchestrator knows this manager before the windows are set up.
    mirelViewerOrchestrator->setSkyloomClientManager(shared_from_this());
    skyloomClientWindowManager()->setUpWindows(shared_from_this());
    {
        // The flag may turn true only once setUpWindows has returned. The inner scope frees the
        // mutex before the calls below, which lock it again through uiUtilityInUse() and
        // skyloomClientWindowManager().
        std::lock_guard lock(fMutex);
        fWindowsReady = true;
    }
    // The start-up navigates home right after this returns; a launch URL that
    // came earlier is to win over that, so it goes after it.
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [self = shared_from_this()] { self->handlePendingLaunchUrl(); });
    // This also refreshes the menu, so on this path refreshMenu runs before configure is called.
    updateLocalizedTexts(uiUtilityInUse()->getLanguage());
    _applicationMenuManager->configure(shared_from_this());
    skyloomLogFileUploadManager->startLogsUpload();
    skyloomLogFileUploadManager->startMetricsUpload();
}

bool SkyloomClientManager::isValidSkyloomDomain(const std::string& url) {
    return skyloomSessionService->isValidSkyloomDomain(url);
}

// Writes to the shared context, so whoever reads the stack name or account id from it later sees
// the new stack. The two are set one after the other, not as one step.
void SkyloomClientManager::updateAccountInfo(const SkyloomStackEntity& stack) {
    currentUserContext->setStackName(stack.stackName());
    currentUserContext->setNimbaraAccountId(stack.nimbaraAccountId());
}

// The orchestrator clears the flag from the viewer's thread when streaming
// starts; the loading page is a widget, so it is hidden on the main thread.
void SkyloomClientManager::setAppLaunchStreamingInProgress(bool inProgress) {
    // The flag changes at once on the calling thread, while the page is hidden through the main
    // thread. The window manager is fetched here and held by the task, so it stays alive until the
    // task has run, even if it is replaced before that.
    currentUserContext->setIsAppLaunchStreamingInProgress(inProgress);
    performOnMainThread([windowManager = skyloomClientWindowManager()] { windowManager->hideLoadingPage(); });
}

// Only the window manager is given the language; refreshMenu takes none. A change of language has
// to go through here so that the menu and the windows change together.
void SkyloomClientManager::updateLocalizedTexts(const std::string& language) {
    _applicationMenuManager->refreshMenu();
    skyloomClientWindowManager()->updateLocalizedTexts(language);
}

// An ApplicationError brings its own description. For any other exception the user gets the
// general localized text, and its what() is not shown. The cast is done on a pointer, so a
// different type gives null instead of throwing.
std::string SkyloomClientManager::getLocalizedErrorMessage(const std::exception& error) {
    if (const auto* applicationError = dynamic_cast<const ApplicationError*>(&error)) {
        return applicationError->errorDescription();
    }
    return TranslationErrorMessages::localize("UnexpectedErrorOccured");
}

// A fact the context does not know yet counts as false here and in the similar questions below, so
// false can mean "no" or "not known".
bool SkyloomClientManager::isImageBuilder() {
    return currentUserContext->isImageBuilder().value_or(false);
}

// False in three cases: no session, a session that does not say, and one that says false.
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

// Empty when the context holds no application id; unlike the yes-or-no questions above, no default
// is put in its place, and the caller has to handle that.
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
    // The cast gives null when the current page is of another kind or there is none. The change is
    // then dropped here, with nothing kept for a page shown later.
    if (page) {
        page->updateStartUrl(oldUrl, newUrl);
    }
}

// The health check calls from its ping task: the card and the stop touch the
// streaming window, so both run on the main thread.
// The streaming window closes with the stop, and whatever it showed goes with it: the reason is said where the user
// lands, above the page the close brings back. A viewer with no session to stop closes nothing, and the reason is
// said at once.
void SkyloomClientManager::stopStreamingWithAlert(const std::string& alertMessage, bool shouldNavigateHome) {
    LOG_INFO(logger, "Stop streaming with alert. Message: {}", alertMessage);
    performOnMainThread([self = shared_from_this(), alertMessage, shouldNavigateHome] {
        // Set before the stop, so that a close happening during stopStreaming can find the reason.
        // If it is still set when stopStreaming returns, nobody has used it, and it is told here.
        // The exchange empties the field in the same step, so the reason is not told twice and
        // does not stick to a later, unrelated close.
        self->fReasonOfNextClose = alertMessage;
        self->stopStreaming(shouldNavigateHome);
        if (const auto reason = std::exchange(self->fReasonOfNextClose, std::nullopt)) {
            self->tellStopReason(*reason);
        }
    });
}

// Fetches the window manager when the reason is told, not when the stop was asked for, so a
// manager replaced in between is the one that shows the alert.
void SkyloomClientManager::tellStopReason(const std::string& reason) {
    skyloomClientWindowManager()->showAlert(TranslationLabels::localize("SessionStoppedTitle", "Session disconnected"),
                                            reason, nullptr);
}

void SkyloomClientManager::showSessionNotification(const std::string& title, const std::string& message,
                                                   std::int64_t remainingSeconds) {
    // Each call makes a new id, so two notifications with the same title and text are still
    // different items. The item also carries the time it was made, since remainingSeconds alone
    // does not say from which moment it counts.
    const auto item = std::make_shared<const ViewerInfoJobItem>(
        QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(), title, message, true, remainingSeconds,
        std::chrono::system_clock::now());
    viewer()->showSessionAlertWindow(item);
}

// Reads the endpoint, token and cookies from the context at each call, so a gateway asked for
// after they change gets the new values. Before they are known, the endpoint is an empty string
// and the token is CSRFTokenEntity::empty(); the gateway is created all the same, so getting one
// does not show that the user is signed in.
std::shared_ptr<IQuaselPortalApiGateway> SkyloomClientManager::portalGateway() const {
    return quaselPortalGatewayFactory->create(std::make_shared<GatewaySettingsEntity>(
        currentUserContext->apiEndpoint().value_or(""),
        currentUserContext->csrfToken().value_or(CSRFTokenEntity::empty()), currentUserContext->cookies()));
}

} // namespace skyloom
