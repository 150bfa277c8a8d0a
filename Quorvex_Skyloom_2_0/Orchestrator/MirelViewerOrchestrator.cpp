#include "Orchestrator/MirelViewerOrchestrator.h"

#include "Core/ISkyloomClientManager.h"
#include "Errors/ApplicationError.h"
#include "Errors/ServiceError.h"
#include "Localization/TranslationErrorMessages.h"
#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"
#include "Menus/IApplicationMenuManager.h"
#include "Metrics/MetricDimensions.h"
#include "Metrics/MetricNames.h"
#include "Metrics/Metrics.h"
#include "Threading/MainThread.h"
#include "Utilities/StringExtensions.h"
#include "Windows/ISkyloomClientWindowManager.h"

#include <QThreadPool>

#include <chrono>
#include <utility>

namespace skyloom {

namespace {

constexpr const char* className = "MirelViewerOrchestrator";
constexpr const char* clientManagerMissing = "skyloomClientManager is nil in MirelViewerOrchestrator";
constexpr const char* launchWhileClosed = "Received launchApp call while data channel is not open.";

std::string received(std::string_view callback) {
    return "MirelViewerOrchestrator received " + std::string(callback) + " event";
}

std::string resultMessage(const ViewerCommandResult& result) {
    return result.errorMessage.value_or("(null)");
}

// The text of an optional error as the logs print it: the text, or nil.
std::string optionalText(bool isSet, const std::string& text) {
    return isSet ? text : "nil";
}

std::string errorText(bool hasError, const quasel::MessageError& error) {
    return optionalText(hasError && error.__isset.message, error.message);
}

// The keys of the three settings as the instance knows them. A setting whose
// display text matched no key is left out, so the instance keeps its own
// value instead of being sent an empty key.
quasel::RegionalSettings instanceRegionalSettings(const ViewerRegionalSettings& settings) {
    quasel::RegionalSettings instanceSettings;
    if (settings.locale && !settings.locale->key.empty()) {
        instanceSettings.__set_locale(settings.locale->key);
    }
    if (settings.timezone && !settings.timezone->key.empty()) {
        instanceSettings.__set_timezone(settings.timezone->key);
    }
    if (settings.inputMethod && !settings.inputMethod->key.empty()) {
        instanceSettings.__set_inputMethod(settings.inputMethod->key);
    }
    return instanceSettings;
}

quasel::SetRegionalSettingsRequest setRegionalSettingsRequest(const ViewerRegionalSettings& settings) {
    quasel::SetRegionalSettingsRequest request;
    request.__set_regionalSettings(instanceRegionalSettings(settings));
    return request;
}

ServiceError regionalSettingsFailure(const std::string& reason) {
    return ServiceError::validation(className, "onSaveRegionalSettingsAsync", reason);
}

double millisecondsSinceEpoch() {
    using namespace std::chrono;
    return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

WatchtrelClientTypes::Dimensions transportDimension(const std::string& transport) {
    return {WatchtrelClientTypes::Dimension{std::string(MetricDimensions::transportType), transport}};
}

const WatchtrelClientTypes::StandardUnit& millisecondsUnit() {
    static const WatchtrelClientTypes::StandardUnit unit(WatchtrelClientTypes::StandardUnit::Case::milliseconds);
    return unit;
}

UserLoginType loginType(const quasel::RequestDisplayLogonFormMessage& form) {
    const bool password = form.__isset.passwordLogonEnabled && form.passwordLogonEnabled;
    const bool smartCard = form.__isset.smartCardLogonEnabled && form.smartCardLogonEnabled;
    if (password && smartCard) {
        return UserLoginType::PasswordAndSmartcard;
    }
    return smartCard ? UserLoginType::Smartcard : UserLoginType::Password;
}

} // namespace

MirelViewerOrchestrator::MirelViewerOrchestrator(std::shared_ptr<MirelViewer> mirelViewer,
                                                 std::shared_ptr<IQuaselDataChannelService> quaselDataChannelService,
                                                 std::shared_ptr<IJsonConverterService> jsonConverterService,
                                                 std::shared_ptr<ISkyloomSettingsService> settingsService)
    : logger(LogManager::defaultLogger()), _mirelViewer(std::move(mirelViewer)),
      _quaselDataChannelService(std::move(quaselDataChannelService)),
      jsonConverterService(std::move(jsonConverterService)), settingsService(std::move(settingsService)) {}

// ---- State ------------------------------------------------------------------

std::shared_ptr<ISkyloomClientManager> MirelViewerOrchestrator::clientManager() const {
    std::lock_guard lock(fMutex);
    return fState.skyloomClientManager;
}

void MirelViewerOrchestrator::setUserControlState(UserControlState state) {
    std::lock_guard lock(fMutex);
    fState.userControlState = state;
}

UserControlState MirelViewerOrchestrator::userControlState() const {
    std::lock_guard lock(fMutex);
    return fState.userControlState;
}

bool MirelViewerOrchestrator::isCustomChannelOpen() const {
    std::lock_guard lock(fMutex);
    return fState.isCustomChannelOpen;
}

bool MirelViewerOrchestrator::isDisplayChannelReady() const {
    std::lock_guard lock(fMutex);
    return fState.isDisplayChannelReady;
}

std::optional<std::string> MirelViewerOrchestrator::appIdToUse() const {
    std::lock_guard lock(fMutex);
    return fState.appIdToUse;
}

std::optional<std::string> MirelViewerOrchestrator::launchParamsToUse() const {
    std::lock_guard lock(fMutex);
    return fState.launchParamsToUse;
}

// ---- Window state and client manager ----------------------------------------

std::shared_ptr<MirelViewer> MirelViewerOrchestrator::mirelViewer() const {
    return _mirelViewer;
}

bool MirelViewerOrchestrator::isStreamingWindowFullscreen() {
    return _mirelViewer->getStreamingWindowState().isFullscreen;
}

bool MirelViewerOrchestrator::isStreamingWindowMultiMonitorMode() {
    return _mirelViewer->getStreamingWindowState().isMultiMonitorMode;
}

int MirelViewerOrchestrator::getStreamingWindowLevel() {
    return static_cast<int>(_mirelViewer->getStreamingWindowState().windowLevel);
}

void MirelViewerOrchestrator::setSkyloomClientManager(std::shared_ptr<ISkyloomClientManager> clientManager) {
    std::lock_guard lock(fMutex);
    fState.skyloomClientManager = std::move(clientManager);
}

// ---- Starting and stopping ---------------------------------------------------

// The launch is staged before the viewer starts: the channels may report ready
// while the start still runs, and the readiness sequence must find it then.
// Every start replaces what an earlier one left, so a new session never sends
// another session's application or parameters.
void MirelViewerOrchestrator::startStreaming(std::shared_ptr<ViewerClientInfo> client,
                                             std::shared_ptr<ViewerConfiguration> config, bool isReconnect,
                                             const std::optional<std::string>& applicationId,
                                             const std::optional<std::string>& launchParams) {
    if (_mirelViewer->mirelViewerDelegate()) {
        LOG_INFO(logger, "MirelViewerDelegate is already set.");
    }
    _mirelViewer->setMirelViewerDelegate(weak_from_this());
    {
        // A start makes a new connection whose channels are not ready yet, also when it replaces a session whose
        // disconnect the viewer no longer reports.
        std::lock_guard lock(fMutex);
        fState.appIdToUse = applicationId;
        fState.launchParamsToUse = launchParams;
        fState.isCustomChannelOpen = false;
        fState.isDisplayChannelReady = false;
    }
    const auto result = _mirelViewer->start(std::move(client), std::move(config), isReconnect);
    if (result.success) {
        return;
    }
    {
        std::lock_guard lock(fMutex);
        fState.appIdToUse.reset();
        fState.launchParamsToUse.reset();
    }
    LOG_ERROR(logger, "Could not start viewer: {}", resultMessage(result));
    throw ApplicationError::error(TranslationErrorMessages::UnexpectedErrorOccured);
}

ViewerCommandResult MirelViewerOrchestrator::stopStreaming(bool endSession, bool shouldNavigateHome) {
    return endSession ? _mirelViewer->stopAndEndSession(shouldNavigateHome) : _mirelViewer->stop(shouldNavigateHome);
}

// ---- Requests to the instance -----------------------------------------------

void MirelViewerOrchestrator::launchAppAsync(const std::string& appId, const std::optional<std::string>& launchParams) {
    if (!isCustomChannelOpen()) {
        LOG_WARNING(logger, "{}", launchWhileClosed);
        throw ServiceError::validation(className, "launchAppAsync", launchWhileClosed);
    }
    quasel::LaunchAppRequest request;
    request.__set_appId(appId);
    if (launchParams) {
        request.__set_launchParams(*launchParams);
    }
    _quaselDataChannelService->launchAppAsync(request);
}

// Neither the request nor the reply is logged: the request carries the password.
//
// The user is "logging in" before the request leaves: the instance sends its
// logon result right behind its reply, and that result is handled on the
// channel's thread while this worker may still be waking up with the reply. A
// logon that did not succeed puts the state back, unless a notice has moved it
// on meanwhile.
std::optional<quasel::LogonResultMessage> MirelViewerOrchestrator::logon(const std::string& username,
                                                                         const std::string& password) {
    quasel::LogonRequest request;
    request.__set_username(username);
    request.__set_password(password);
    UserControlState before;
    {
        std::lock_guard lock(fMutex);
        before = std::exchange(fState.userControlState, UserControlState::LoggingIn);
    }
    const auto restoreUnlessMovedOn = [this, before] {
        std::lock_guard lock(fMutex);
        if (fState.userControlState == UserControlState::LoggingIn) {
            fState.userControlState = before;
        }
    };
    std::optional<quasel::LogonResultMessage> result;
    try {
        const auto response = _quaselDataChannelService->logonAsync(request);
        if (response && response->__isset.logonResult) {
            result = response->logonResult;
        }
    } catch (...) {
        restoreUnlessMovedOn();
        throw;
    }
    if (!result || !result->success) {
        restoreUnlessMovedOn();
    }
    return result;
}

// The overlay and the disabled toolbar came with the form (showLogonFormIfNewest) and go with it.
void MirelViewerOrchestrator::cancelLogon() {
    LOG_INFO(logger, "The logon form was closed; the logon is cancelled");
    _mirelViewer->updateTransitionView(false, "", false);
    _mirelViewer->setAllToolBarItemsEnabled(true);
}

void MirelViewerOrchestrator::switchWindow(std::int64_t windowHandle, const std::string& applicationId) {
    quasel::SwitchWindowRequest request;
    request.__set_windowHandle(windowHandle);
    request.__set_applicationId(applicationId);
    _quaselDataChannelService->switchWindowAsync(request);
}

std::optional<quasel::SwitchUserMessage> MirelViewerOrchestrator::switchUser() {
    return _quaselDataChannelService->switchUserAsync(quasel::SwitchUserRequest());
}

// ---- Viewer commands ----------------------------------------------------------

void MirelViewerOrchestrator::sendCtrlAltDeleteShortcut(const ViewerShortcut& shortcut) {
    const auto result = _mirelViewer->triggerShortcut(shortcut);
    if (result.success) {
        return;
    }
    LOG_ERROR(logger, "MirelViewerOrchestrator::sendCtrlAltDeleteShortcut failed. error: {}", resultMessage(result));
    showInfoNotification(TranslationErrorMessages::localize("CtrlAltDeleteShortcutFailed"), "");
}

void MirelViewerOrchestrator::showUserSettingsUI() {
    const auto result = _mirelViewer->showUserSettingsUI();
    if (!result.success) {
        LOG_ERROR(logger, "MirelViewerOrchestrator::showUserSettingsUI failed. error: {}", resultMessage(result));
    }
}

void MirelViewerOrchestrator::showPerformanceWindow() {
    if (!_mirelViewer->showPerformanceWindow().success) {
        LOG_ERROR(logger, "MirelViewerOrchestrator::showPerformanceWindow failed");
    }
}

void MirelViewerOrchestrator::showTransitionView(bool isVisible, const std::string& text, bool showProgress) {
    performOnMainThread([viewer = _mirelViewer, isVisible, text, showProgress] {
        viewer->updateTransitionView(isVisible, text, showProgress);
    });
}

void MirelViewerOrchestrator::showInfoNotification(const std::string& title, const std::string& message) {
    performOnMainThread([viewer = _mirelViewer, title, message] { viewer->showInfoNotification(title, message); });
}

// ---- Viewer life cycle --------------------------------------------------------

void MirelViewerOrchestrator::onViewerStarted() {
    LOG_INFO(logger, "{}", received("onViewerStarted"));
    _quaselDataChannelService->configure(_mirelViewer, weak_from_this());
}

void MirelViewerOrchestrator::onViewerStopped() {
    LOG_INFO(logger, "{}", received("onViewerStopped"));
    _quaselDataChannelService->reset();
}

void MirelViewerOrchestrator::onStreamingStarted() {
    LOG_INFO(logger, "{}", received("onStreamingStarted"));
    setUserControlState(UserControlState::Streaming);
    const auto manager = clientManager();
    if (!manager) {
        return;
    }
    manager->setAppLaunchStreamingInProgress(false);
    if (const auto windowManager = manager->skyloomClientWindowManager()) {
        performOnMainThread([windowManager] { windowManager->minimizeMainWindow(); });
    }
    if (const auto menuManager = manager->applicationMenuManager()) {
        menuManager->showViewerMenu();
    }
}

void MirelViewerOrchestrator::onStreamingStopped(bool endSession, bool shouldNavigateHome) {
    LOG_INFO(logger, "MirelViewerOrchestrator received onStreamingStopped(endSession: {}) event", endSession);
    if (const auto manager = clientManager()) {
        manager->closeSession(endSession, shouldNavigateHome);
        if (const auto menuManager = manager->applicationMenuManager()) {
            menuManager->hideViewerMenu();
        }
        manager->setIsReconnect(false);
    }
    setUserControlState(UserControlState::LoggedOut);
}

// ---- Connection events and metrics ---------------------------------------------

void MirelViewerOrchestrator::onProtocolConnectFailed(const std::shared_ptr<const ViewerConnectEvent>& event) {
    LOG_INFO(logger, "MirelViewerOrchestrator received onProtocolConnectFailed(event: {}) event", event->description());
    Metrics::emitCount(MetricNames::zentraConnectionFailure, 1, {});
    Metrics::emitCount(MetricNames::connectionSuccessWithTransportType, 0, transportDimension(event->transport()));
    emitFallbackMetrics(*event);
}

void MirelViewerOrchestrator::onProtocolConnected(const std::shared_ptr<const ViewerConnectEvent>& event) {
    LOG_INFO(logger, "MirelViewerOrchestrator received onProtocolConnected(event: {}) event", event->description());
    emitConnectionSuccessMetrics(*event);
    emitFallbackMetrics(*event);
}

void MirelViewerOrchestrator::emitConnectionSuccessMetrics(const ViewerConnectEvent& event) {
    emitAppClickMetric(MetricNames::appClickToZentraConnect);
    Metrics::emitCount(MetricNames::connectionSuccessWithTransportType, 1, transportDimension(event.transport()));
}

void MirelViewerOrchestrator::emitFallbackMetrics(const ViewerConnectEvent& event) {
    Metrics::emitCount(MetricNames::transportFallback, event.isFallback() ? 1 : 0, {});
    if (event.isFallback() && event.retriesBeforeFallback() > 0) {
        Metrics::emitCount(MetricNames::quicRetries, static_cast<double>(event.retriesBeforeFallback()), {});
    }
}

// Measured from the user's click on the application in the portal or catalog.
void MirelViewerOrchestrator::emitAppClickMetric(std::string_view metricName) {
    const auto manager = clientManager();
    const auto applicationId = manager ? manager->getApplicationId() : std::nullopt;
    const auto clickTime = manager ? manager->getApplicationClickTimeInUtc() : std::nullopt;
    if (!manager || !applicationId || !clickTime) {
        LOG_ERROR(
            logger,
            "Cannot emit AppClick metrics as either skyloomClientManager or applicationId or appClickTime is nil.");
        return;
    }
    if (manager->isImageBuilder() || manager->isDomainJoined() || manager->isLifecycleHookEnabled()) {
        LOG_INFO(logger,
                 "No AppClick metrics emitted for BuilderSession or DomainJoined or LifecycleHookEnabled sessions.");
        return;
    }
    Metrics::emitTime(getAppClickMetricName(metricName), millisecondsSinceEpoch() - *clickTime, millisecondsUnit(), {});
}

std::string MirelViewerOrchestrator::getAppClickMetricName(std::string_view metricName) {
    std::string name(metricName);
    const auto manager = clientManager();
    if (!manager) {
        return name;
    }
    if (manager->isOnDemand()) {
        name += std::string(MetricNames::separator) + std::string(MetricNames::onDemand);
    }
    if (manager->isApplicationSettingsEnabled()) {
        name += std::string(MetricNames::separator) + std::string(MetricNames::applicationSettingsEnabled);
    }
    return name;
}

// The reconnect is offered only where the user can still see the session: a
// hidden streaming window means the session was already put away.
void MirelViewerOrchestrator::onProtocolDisconnected(const std::shared_ptr<const ViewerDisconnectEvent>& event) {
    LOG_INFO(logger, "MirelViewerOrchestrator received onProtocolDisconnected(event: {}) event", event->description());
    Metrics::emitCount(std::string(MetricNames::disconnectionReason) + std::string(MetricNames::separator) +
                           event->protocolReasonDesc(),
                       1, {});
    {
        std::lock_guard lock(fMutex);
        fState.isCustomChannelOpen = false;
        fState.isDisplayChannelReady = false;
    }
    const auto manager = clientManager();
    if (!manager || !_mirelViewer->getStreamingWindowState().isVisible) {
        return;
    }
    const auto reason = event->reason();
    if (reason == ViewerDisconnectReason::IdleTimeoutExpired || reason == ViewerDisconnectReason::TransportError) {
        manager->reconnectOnMainThread(reason);
    }
}

// ---- Channel readiness and the pending launch ----------------------------------

std::optional<MirelViewerOrchestrator::Readiness> MirelViewerOrchestrator::markReady(bool State::*flag) {
    std::lock_guard lock(fMutex);
    if (fState.*flag) {
        return std::nullopt;
    }
    fState.*flag = true;
    return Readiness{fState.isCustomChannelOpen, fState.isDisplayChannelReady};
}

void MirelViewerOrchestrator::onCustomChannelOpened(const ViewerCustomChannel& channel) {
    LOG_INFO(logger, "MirelViewerOrchestrator received onCustomChannelOpened(channel: {} event", channel.description());
    if (const auto readiness = markReady(&State::isCustomChannelOpen)) {
        onCustomAndDisplayChannelReady(*readiness);
    }
}

void MirelViewerOrchestrator::onDisplayChannelReady() {
    LOG_INFO(logger, "{}", received("onDisplayChannelReady"));
    const auto readiness = markReady(&State::isDisplayChannelReady);
    if (!readiness) {
        return;
    }
    emitAppClickMetric(MetricNames::appClickToFirstFrame);
    Metrics::emitTime(MetricNames::zentraConnectToFirstFrame,
                      static_cast<double>(_mirelViewer->getConnectToFirstFrameDuration()), millisecondsUnit(), {});
    onCustomAndDisplayChannelReady(*readiness);
}

// The flags are set and read together under the lock, so of two readiness
// events on different threads exactly one sees both set and starts the work.
void MirelViewerOrchestrator::onCustomAndDisplayChannelReady(const Readiness& readiness) {
    if (!readiness.isCustomChannelOpen || !readiness.isDisplayChannelReady) {
        LOG_DEBUG(logger, "MirelViewerOrchestrator received CustomChannelOpen: {} and DisplayChannelReady: {}",
                  readiness.isCustomChannelOpen, readiness.isDisplayChannelReady);
        return;
    }
    LOG_INFO(logger, "MirelViewerOrchestrator received both CustomChannelOpen and DisplayChannelReady events");
    startTask(&MirelViewerOrchestrator::runReadinessTask);
}

// The pending id is taken out before the attempt, so it is launched at most
// once, and an id a new start stages meanwhile stays for its own session.
void MirelViewerOrchestrator::runReadinessTask() {
    std::optional<std::string> appId;
    std::optional<std::string> launchParams;
    {
        std::lock_guard lock(fMutex);
        if (!isNilOrBlank(fState.appIdToUse)) {
            appId = std::exchange(fState.appIdToUse, std::nullopt);
            launchParams = fState.launchParamsToUse;
        }
    }
    if (appId) {
        try {
            launchAppAsync(*appId, launchParams);
        } catch (const std::exception& error) {
            LOG_ERROR(logger, "launchApp({} failed: {}", *appId, error.what());
        }
    }
    populateSupportedRegionalSettings();
}

void MirelViewerOrchestrator::onCustomChannelClosed(const ViewerCustomChannel& channel) {
    LOG_INFO(logger, "MirelViewerOrchestrator received onCustomChannelClosed(channel: {} event", channel.description());
}

void MirelViewerOrchestrator::startTask(void (MirelViewerOrchestrator::*task)()) {
    QThreadPool::globalInstance()->start([self = shared_from_this(), task] {
        try {
            (self.get()->*task)();
        } catch (const std::exception& error) {
            LOG_ERROR(self->logger, "MirelViewerOrchestrator task failed: {}", error.what());
        }
    });
}

// ---- Other viewer callbacks ------------------------------------------------------

void MirelViewerOrchestrator::onSwitchUserTriggered() {
    LOG_INFO(logger, "{}", received("onSwitchUserTriggered"));
    startTask(&MirelViewerOrchestrator::runSwitchUserTask);
}

void MirelViewerOrchestrator::runSwitchUserTask() {
    std::optional<quasel::SwitchUserMessage> response;
    try {
        response = switchUser();
    } catch (const std::exception&) {
        return;
    }
    if (!response) {
        LOG_ERROR(logger, "Error while sending SwitchUserRequest: Response is nil");
    } else if (!response->success) {
        LOG_ERROR(logger, "Error while sending SwitchUserRequest: {}",
                  errorText(response->__isset.error, response->error));
    } else {
        LOG_INFO(logger, "Switch User message successfully sent to DataChannel");
    }
}

void MirelViewerOrchestrator::onActivateApplicationManagerRequest() {
    LOG_INFO(logger, "{}", received("onActivateApplicationManagerRequest"));
    const auto manager = clientManager();
    if (const auto windowManager = manager ? manager->skyloomClientWindowManager() : nullptr) {
        performOnMainThread([windowManager] { windowManager->showMainWindow(); });
    }
}

void MirelViewerOrchestrator::onDisplayResolutionChangeUpdated(const ViewerDisplayResolution& resolution) {
    LOG_INFO(logger, "{}", received("onDisplayResolutionChangeUpdated"));
    if (const auto manager = clientManager()) {
        manager->setSelectedDisplayResolution(resolution);
    }
}

void MirelViewerOrchestrator::onCustomToolbarItemSelected(const std::string&) {
    LOG_INFO(logger, "{}", received("onCustomToolbarItemSelected"));
}

void MirelViewerOrchestrator::onToolbarVisibilityChanged(bool isVisible) {
    LOG_INFO(logger, "MirelViewerOrchestrator received onToolbarVisibilityChanged event with isVisible value as {}.",
             isVisible);
    if (const auto manager = clientManager()) {
        manager->setShowStreamingWindowToolbar(isVisible);
    }
}

void MirelViewerOrchestrator::onStreamingWindowStatusChanged(const ViewerStreamingWindowState& newValue) {
    LOG_INFO(logger, "MirelViewerOrchestrator received onStreamingWindowStatusChanged(new: {}) event",
             newValue.description());
    const auto manager = clientManager();
    if (const auto menuManager = manager ? manager->applicationMenuManager() : nullptr) {
        menuManager->updateMenu();
    }
}

void MirelViewerOrchestrator::onKeyboardShortcut(const ViewerShortcut& shortcut) {
    LOG_INFO(logger, "MirelViewerOrchestrator received onKeyboardShortcut(shortcut: {})", shortcut.description());
    if (const auto manager = clientManager()) {
        manager->handleShortcut(shortcut);
    }
}

void MirelViewerOrchestrator::onMirelViewerBusy(bool isBusy) {
    LOG_INFO(logger, "MirelViewerOrchestrator received onMirelViewerBusy(busy: {})", isBusy);
    const auto manager = clientManager();
    if (!manager) {
        LOG_WARNING(logger, "skyloom client manager is null");
        return;
    }
    if (const auto menuManager = manager->applicationMenuManager()) {
        menuManager->setViewerMenuItemsEnabled(!isBusy);
    }
}

std::string MirelViewerOrchestrator::onTranslationRequest(ViewerTranslateType type, const std::string& key,
                                                          const std::string& defaultText) {
    switch (type) {
    case ViewerTranslateType::label:
        LOG_TRACE(logger, "MirelViewerOrchestrator onTranslationRequest (type: label, key: {}) called", key);
        return TranslationLabels::localize(key, defaultText);
    case ViewerTranslateType::message:
        LOG_TRACE(logger, "MirelViewerOrchestrator onTranslationRequest (type: message, key: {}) called", key);
        return TranslationMessages::localize(key, defaultText);
    case ViewerTranslateType::errorMessage:
        LOG_TRACE(logger, "MirelViewerOrchestrator onTranslationRequest (type: errorMessage, key: {}) called", key);
        return TranslationErrorMessages::localize(key, defaultText);
    }
    return defaultText;
}

// ---- Custom-channel messages and the instance's notices ---------------------------

// Handed on whole: the data channel decodes only messages of its own channel.
void MirelViewerOrchestrator::onReceivedCustomChannelMessage(const ViewerCustomChannel& channel,
                                                             const std::string& data) {
    LOG_INFO(logger, "MirelViewerOrchestrator received onReceivedCustomChannelMessage(channel: {} event",
             channel.description());
    _quaselDataChannelService->onReceivedCustomChannelMessage(channel, data);
}

void MirelViewerOrchestrator::handleNotificationMessage(const quasel::ServerMessage& message) {
    const auto manager = clientManager();
    if (!manager) {
        LOG_CRITICAL(logger, "{}", clientManagerMissing);
        return;
    }
    const auto type = message.__isset.messageType ? std::optional(message.messageType) : std::nullopt;
    const auto announce = [this](const char* typeName) {
        LOG_INFO(logger, "MirelViewerOrchestrator received ServerMessage(type: {}) message", typeName);
    };
    switch (type.value_or(quasel::ServerMessageType::Notification)) {
    case quasel::ServerMessageType::RequestDisplayLogonForm:
        announce("requestdisplaylogonform");
        if (!message.__isset.requestDisplayLogonFormMessage) {
            LOG_ERROR(logger, "requestDisplayLogonFormMessage returned empty");
            return;
        }
        showLogonForm(*manager, message.requestDisplayLogonFormMessage);
        return;
    case quasel::ServerMessageType::LogonResult:
        announce("logonresult");
        handleLogonResult(message.__isset.logonResultMessage ? std::optional(message.logonResultMessage)
                                                             : std::nullopt);
        return;
    case quasel::ServerMessageType::NotifyUserProfileLoadStatus:
        announce("notifyuserprofileloadstatus");
        if (!message.__isset.notifyUserProfileLoadStatusMessage) {
            LOG_ERROR(logger, "notifyUserProfileLoadStatusMessage returned empty");
            return;
        }
        notifyUserProfileLoadStatus(message.notifyUserProfileLoadStatusMessage);
        return;
    case quasel::ServerMessageType::NotifyLifecycleHookStatus:
        announce("notifylifecyclehookstatus");
        if (!message.__isset.notifyLifecycleHookStatusMessage) {
            LOG_ERROR(logger, "notifyLifecycleHookStatusMessage returned empty");
            return;
        }
        notifyLifecycleHookStatus(message.notifyLifecycleHookStatusMessage);
        return;
    case quasel::ServerMessageType::NotifyAppBlockStatus:
        announce("notifyappblockstatus");
        if (!message.__isset.notifyAppBlockStatusMessage) {
            LOG_ERROR(logger, "notifyAppBlockStatusMessage returned empty");
            return;
        }
        notifyAppBlockStatusMessage(message.notifyAppBlockStatusMessage);
        return;
    default:
        announce("unknown");
        return;
    }
}

void MirelViewerOrchestrator::showLogonForm(ISkyloomClientManager& clientManager,
                                            const quasel::RequestDisplayLogonFormMessage& form) {
    const auto type = loginType(form);
    const bool anyEnabled = (form.__isset.passwordLogonEnabled && form.passwordLogonEnabled) ||
                            (form.__isset.smartCardLogonEnabled && form.smartCardLogonEnabled);
    if (!anyEnabled) {
        LOG_WARNING(
            logger,
            "Received requestDisplayLogonFormMessage with no logon type enabled, using password logon as default");
    }
    LogonFormShowing showing{type, form.__isset.userNames ? form.userNames : std::vector<std::string>{},
                             TranslationLabels::localize(clientManager.isImageBuilder()
                                                             ? "SwitchUserTransitionMessage"
                                                             : "FleetLoginTransitionMessage")};
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(fMutex);
        fState.userControlState = UserControlState::LoggedOut;
        generation = ++fLogonFormGeneration;
    }
    performOnMainThread([weakSelf = weak_from_this(), windowManager = clientManager.skyloomClientWindowManager(),
                         showing = std::move(showing), generation] {
        if (const auto self = weakSelf.lock()) {
            self->showLogonFormIfNewest(windowManager, showing, generation);
        }
    });
}

// Showing a form rebuilds windows, toolbars and menus on the main thread; a newer form replaces what an older one
// would show, so of a burst of notices only the newest does that work.
void MirelViewerOrchestrator::showLogonFormIfNewest(const std::shared_ptr<ISkyloomClientWindowManager>& windowManager,
                                                    const LogonFormShowing& showing, std::uint64_t generation) {
    {
        std::lock_guard lock(fMutex);
        if (generation != fLogonFormGeneration) {
            return;
        }
    }
    if (windowManager) {
        windowManager->showLogonWindow(showing.type, showing.users);
    }
    _mirelViewer->setAllToolBarItemsEnabled(false);
    showTransitionView(true, showing.transitionText, false);
}

// Only a logon this client asked for moves the user on to streaming.
void MirelViewerOrchestrator::handleLogonResult(const std::optional<quasel::LogonResultMessage>& result) {
    if (!result || !result->success) {
        LOG_ERROR(logger, "Error when calling Logon. LogonResult error: {}",
                  result ? errorText(result->__isset.error, result->error) : std::string("nil"));
        return;
    }
    bool answersOurLogon = false;
    {
        std::lock_guard lock(fMutex);
        if (fState.userControlState == UserControlState::LoggingIn) {
            fState.userControlState = UserControlState::Streaming;
            answersOurLogon = true;
        }
    }
    if (!answersOurLogon) {
        LOG_INFO(logger, "LogonResult received successfully without having a corresponding logonRequest");
        return;
    }
    showTransitionView(false, "", false);
    _mirelViewer->setAllToolBarItemsEnabled(true);
    LOG_INFO(logger, "LogonResult received successfully");
}

void MirelViewerOrchestrator::notifyUserProfileLoadStatus(const quasel::NotifyUserProfileLoadStatusMessage& message) {
    static const LoadStatusTexts texts{
        "MirelViewerOrchestrator: Skipping NotifyUserProfileLoadStatus message for ImageBuilder and AppBlockBuilder.",
        "MirelViewerOrchestrator: Handle user profile load pending.", "UserProfilePersistenceSpinnerMessage",
        "MirelViewerOrchestrator: Handle user profile load success.",
        "MirelViewerOrchestrator: Handle user profile load failed with status "};
    handleLoadStatus(texts, message.status == quasel::UserProfileLoadStatus::Pending,
                     message.status == quasel::UserProfileLoadStatus::Success, static_cast<int>(message.status));
}

void MirelViewerOrchestrator::notifyLifecycleHookStatus(const quasel::NotifyLifecycleHookStatusMessage& message) {
    static const LoadStatusTexts texts{
        "MirelViewerOrchestrator: Skipping NotifyLifecycleHookStatus message for ImageBuilder and AppBlockBuilder.",
        "MirelViewerOrchestrator: Handle Lifecycle hook load pending.", "LifecycleHookSpinnerMessage",
        "MirelViewerOrchestrator: Handle Lifecycle hook load success.",
        "MirelViewerOrchestrator: Handle Lifecycle hook load failed with status "};
    handleLoadStatus(texts, message.status == quasel::LifecycleHookStatus::Pending,
                     message.status == quasel::LifecycleHookStatus::Success, static_cast<int>(message.status));
}

// The user-profile and lifecycle-hook notices differ only in their texts.
void MirelViewerOrchestrator::handleLoadStatus(const LoadStatusTexts& texts, bool pending, bool success,
                                               int statusValue) {
    const auto manager = clientManager();
    if (!manager) {
        LOG_CRITICAL(logger, "{}", clientManagerMissing);
        return;
    }
    if (manager->isImageBuilder()) {
        LOG_INFO(logger, "{}", texts.skipped);
        return;
    }
    if (pending) {
        LOG_INFO(logger, "{}", texts.pending);
        showTransitionView(true, TranslationLabels::localize(texts.spinnerKey), true);
    } else if (success) {
        LOG_INFO(logger, "{}", texts.success);
    } else {
        LOG_WARNING(logger, "{}{}", texts.failure, statusValue);
    }
}

void MirelViewerOrchestrator::notifyAppBlockStatusMessage(const quasel::NotifyAppBlockStatusMessage& message) {
    if (message.deploymentDetails.empty()) {
        LOG_WARNING(logger, "MirelViewerOrchestratorL: notifyAppBlockStatus received with empty deploymentDetails");
        return;
    }
    const auto& detail = message.deploymentDetails.front();
    LOG_INFO(logger, "App block status: {}", quasel::to_string(detail.status));
    const auto title = [] {
        return TranslationLabels::localize("ElasticFleetErrorDialogTitle");
    };
    switch (detail.status) {
    case quasel::AppBlockStatus::PreparingApplications:
        showTransitionView(true, TranslationLabels::localize("ElasticFleetPreparingApps"), true);
        return;
    case quasel::AppBlockStatus::Connecting:
        showTransitionView(true, TranslationLabels::localize("ElasticFleetConnecting"), true);
        return;
    case quasel::AppBlockStatus::Failed:
        if (!detail.__isset.error) {
            LOG_ERROR(logger, "MirelViewerOrchestrator: AppBlockDeployment failed.");
            return;
        }
        showInfoNotification(title(), detail.error.message);
        LOG_ERROR(logger, "MirelViewerOrchestrator: AppBlockDeployment failed with the following error: {}",
                  detail.error.message);
        return;
    case quasel::AppBlockStatus::TimedOut:
        showInfoNotification(title(), TranslationErrorMessages::localize("ElasticFleetAppDeploymentTimeout") +
                                          "\n\nAffected AppBlock: " + detail.appBlockName);
        LOG_ERROR(logger, "MirelViewerOrchestrator: AppBlockDeployment timed out.");
        return;
    }
}

// ---- Settings and regional settings ------------------------------------------------

void MirelViewerOrchestrator::onSaveViewerSetting(const ViewerUserSetting& value) {
    settingsService->setViewerSetting(value);
}

// Each failure is logged and then passed to the settings page, which puts the
// user's previous choice back.
void MirelViewerOrchestrator::onSaveRegionalSettingsAsync(const std::string& locale, const std::string& timezone,
                                                          const std::string& inputMethod) {
    LOG_INFO(logger, "MirelViewerOrchestrator received onSaveRegionalSettings event");
    const auto manager = clientManager();
    if (!manager) {
        return;
    }
    const auto settings = manager->createViewerRegionalSettings(locale, timezone, inputMethod);
    std::optional<quasel::SetRegionalSettingsMessage> reply;
    try {
        reply = _quaselDataChannelService->setRegionalSettingsAsync(setRegionalSettingsRequest(settings));
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "setRegionalSettingsAsync: call failed: {}", error.what());
        throw;
    }
    if (!reply) {
        const std::string reason = "setRegionalSettingsAsync: Response is nil";
        LOG_ERROR(logger, "{}", reason);
        throw regionalSettingsFailure(reason);
    }
    if (!reply->success) {
        const auto reason = "setRegionalSettingsAsync Success is false: " +
                            (reply->__isset.errorMessage ? reply->errorMessage : std::string("(null)"));
        LOG_ERROR(logger, "{}", reason);
        throw regionalSettingsFailure(reason);
    }
    LOG_INFO(logger, "setRegionalSettingsAsync successful");
    try {
        manager->persistRegionalSettingsAsync(
            ViewerRegionalSettings(settings.locale, settings.timezone, settings.inputMethod));
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "setRegionalSettingsAsync: call failed: {}", error.what());
        throw;
    }
}

std::shared_ptr<ViewerRegionalSettingsMetadata> MirelViewerOrchestrator::onGetSupportedRegionalSettings() {
    LOG_DEBUG(logger, "MirelViewerOrchestrator onGetSupportedRegionalSettings called");
    const auto manager = clientManager();
    if (!manager) {
        return std::make_shared<ViewerRegionalSettingsMetadata>(std::vector<std::string>{}, std::vector<std::string>{},
                                                                std::vector<std::string>{});
    }
    return std::make_shared<ViewerRegionalSettingsMetadata>(manager->getSupportedRegionalSettings());
}

std::shared_ptr<ViewerRegionalSettings> MirelViewerOrchestrator::onGetCurrentRegionalSettings() {
    LOG_DEBUG(logger, "MirelViewerOrchestrator onGetCurrentRegionalSettings called");
    const auto manager = clientManager();
    if (!manager) {
        return nullptr;
    }
    return std::make_shared<ViewerRegionalSettings>(manager->getCurrentRegionalSettings());
}

void MirelViewerOrchestrator::populateSupportedRegionalSettings() {
    startTask(&MirelViewerOrchestrator::runPopulateSupportedRegionalSettings);
}

void MirelViewerOrchestrator::runPopulateSupportedRegionalSettings() {
    const auto manager = clientManager();
    if (!manager) {
        LOG_CRITICAL(logger, "{}", clientManagerMissing);
        return;
    }
    std::optional<quasel::GetSupportedRegionalSettingsMessage> reply;
    try {
        reply =
            _quaselDataChannelService->getSupportedRegionalSettingsAsync(quasel::GetSupportedRegionalSettingsRequest());
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "getSupportedRegionalSettingsAsync: call failed: {}", error.what());
        return;
    }
    if (!reply) {
        LOG_ERROR(logger, "getSupportedRegionalSettingsAsync: Response is nil");
        return;
    }
    if (!reply->success) {
        LOG_ERROR(logger, "getSupportedRegionalSettingsAsync Success is false: {}",
                  optionalText(reply->__isset.errorMessage, reply->errorMessage));
        return;
    }
    LOG_INFO(logger, "getSupportedRegionalSettingsAsync successful");
    manager->updateSupportedRegionalSettings(
        std::make_shared<const quasel::GetSupportedRegionalSettingsMessage>(std::move(*reply)));
    setPersistedRegionalSettingsOnInstance();
}

void MirelViewerOrchestrator::setPersistedRegionalSettingsOnInstance() {
    startTask(&MirelViewerOrchestrator::runSetPersistedRegionalSettingsOnInstance);
}

void MirelViewerOrchestrator::runSetPersistedRegionalSettingsOnInstance() {
    const auto manager = clientManager();
    if (!manager) {
        LOG_CRITICAL(logger, "{}", clientManagerMissing);
        return;
    }
    const auto request = setRegionalSettingsRequest(manager->getCurrentRegionalSettings());
    std::optional<quasel::SetRegionalSettingsMessage> reply;
    try {
        reply = _quaselDataChannelService->setRegionalSettingsAsync(request);
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "setPersistedRegionalSettingsOnInstanceAsync: call failed: {}", error.what());
        return;
    }
    if (!reply) {
        LOG_ERROR(logger, "setPersistedRegionalSettings: Response is nil");
        return;
    }
    if (!reply->success) {
        LOG_ERROR(logger, "setPersistedRegionalSettings: Success is false: {}",
                  optionalText(reply->__isset.errorMessage, reply->errorMessage));
        return;
    }
    LOG_INFO(logger, "setPersistedRegionalSettings successful");
    manager->setEffectiveRegionalSettingsToCurrentRegionalSettings(
        reply->__isset.regionalSettings ? std::optional(reply->regionalSettings) : std::nullopt);
}

} // namespace skyloom
