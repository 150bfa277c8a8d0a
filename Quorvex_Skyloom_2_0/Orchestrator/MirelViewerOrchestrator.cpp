/*
 * Carries the application's requests to the viewer and the data channel, and keeps the session
 * state that several threads share. A start registers this object as the viewer's delegate, stages
 * the launch and clears the channel flags, and only then starts the viewer; launching an
 * application later requires the custom channel flag to be set. The state is read and written
 * under fMutex in short scopes that end before the viewer or a service is called. Window updates
 * are passed to the main thread, while work that waits for a reply can be handed to the waiting
 * pool.
 */
#include "Orchestrator/MirelViewerOrchestrator.h"

#include "Core/ISkyloomClientManager.h"
#include "Errors/ApplicationError.h"
#include "Errors/ServiceError.h"
#include "Localization/TranslationErrorMessages.h"
#include "Threading/MainThread.h"
#include "Threading/WaitingThreadPool.h"
#include "Viewer/ViewerStartFailure.h"

#include <utility>

namespace skyloom {

namespace {

// What a failed start tells the user: why, when the viewer named a reason they can act on.
TranslationErrorMessages startFailureText(const ViewerCommandResult& result) {
    // errorMessage is optional, and an empty optional equals none of these constants. A failure
    // without a message therefore passes all three tests and ends at the general text, as does a
    // message that matches no constant.
    if (result.errorMessage == viewer_start_failure::sessionRefused) {
        return TranslationErrorMessages::SessionRefusedByInstance;
    }
    if (result.errorMessage == viewer_start_failure::instanceUnreachable) {
        return TranslationErrorMessages::InstanceUnreachable;
    }
    if (result.errorMessage == viewer_start_failure::instanceAnsweredWithError) {
        return TranslationErrorMessages::InstanceAnsweredWithError;
    }
    return TranslationErrorMessages::UnexpectedErrorOccured;
}

constexpr const char* className = "MirelViewerOrchestrator";
constexpr const char* launchWhileClosed = "Received launchApp call while data channel is not open.";

// For logs only: a missing message prints as "(null)", so a failed command still leaves a readable
// line.
std::string resultMessage(const ViewerCommandResult& result) {
    return result.errorMessage.value_or("(null)");
}

} // namespace

// For example, received("onSwitchUserTriggered") gives "MirelViewerOrchestrator received
// onSwitchUserTriggered event".
std::string MirelViewerOrchestrator::received(std::string_view callback) {
    return "MirelViewerOrchestrator received " + std::string(callback) + " event";
}

std::string MirelViewerOrchestrator::optionalText(bool isSet, const std::string& text) {
    return isSet ? text : "nil";
}

// The delegate is not registered here because weak_from_this() is still empty while the
// constructor runs; startStreaming does it once a shared_ptr owns the object.
MirelViewerOrchestrator::MirelViewerOrchestrator(std::shared_ptr<MirelViewer> mirelViewer,
                                                 std::shared_ptr<IQuaselDataChannelService> quaselDataChannelService,
                                                 std::shared_ptr<IJsonConverterService> jsonConverterService,
                                                 std::shared_ptr<ISkyloomSettingsService> settingsService)
    : logger(LogManager::defaultLogger()), _mirelViewer(std::move(mirelViewer)),
      _quaselDataChannelService(std::move(quaselDataChannelService)),
      jsonConverterService(std::move(jsonConverterService)), settingsService(std::move(settingsService)) {}

// ---- State ------------------------------------------------------------------

std::shared_ptr<ISkyloomClientManager> MirelViewerOrchestrator::clientManager() const {
    // Returns a shared_ptr copy, so the caller can go on using the manager after the lock is
    // released, even if another thread replaces it meanwhile.
    std::lock_guard lock(fMutex);
    return fState.skyloomClientManager;
}

void MirelViewerOrchestrator::setUserControlState(UserControlState state) {
    // Overwrites whatever state is there. Code that must test the state before changing it, as
    // logon and handleLogonResult do, has to hold fMutex across both steps instead of pairing
    // userControlState() with this setter.
    std::lock_guard lock(fMutex);
    fState.userControlState = state;
}

UserControlState MirelViewerOrchestrator::userControlState() const {
    std::lock_guard lock(fMutex);
    return fState.userControlState;
}

bool MirelViewerOrchestrator::isCustomChannelOpen() const {
    // The answer is a snapshot: another thread may change the flag as soon as the lock is
    // released.
    std::lock_guard lock(fMutex);
    return fState.isCustomChannelOpen;
}

bool MirelViewerOrchestrator::isDisplayChannelReady() const {
    std::lock_guard lock(fMutex);
    return fState.isDisplayChannelReady;
}

std::optional<std::string> MirelViewerOrchestrator::appIdToUse() const {
    // Empty when the last start named no application or failed.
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
    // Asks the viewer on every call; no copy of the window state is kept here that could go stale.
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
    // An earlier delegate is only logged, not kept: the next call replaces it in either case.
    if (_mirelViewer->mirelViewerDelegate()) {
        LOG_INFO(logger, "MirelViewerDelegate is already set.");
    }
    // Must come before start(), since the viewer may report events while the start is still
    // running. The orchestrator has to be owned by a shared_ptr, otherwise weak_from_this() gives
    // an empty pointer.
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
    // Called after the lock's scope has ended: fMutex is not recursive, so a callback arriving on
    // this thread during the start would deadlock on it.
    const auto result = _mirelViewer->start(std::move(client), std::move(config), isReconnect);
    if (result.success) {
        return;
    }
    {
        // Drops the staged launch, so that nothing is left pending for a session that did not
        // start.
        std::lock_guard lock(fMutex);
        fState.appIdToUse.reset();
        fState.launchParamsToUse.reset();
    }
    LOG_ERROR(logger, "Could not start viewer: {}", resultMessage(result));
    // The caller learns of the failure only through this exception, which carries the text for the
    // user; the viewer's own message goes to the log.
    throw ApplicationError::error(startFailureText(result));
}

ViewerCommandResult MirelViewerOrchestrator::stopStreaming(bool endSession, bool shouldNavigateHome) {
    return endSession ? _mirelViewer->stopAndEndSession(shouldNavigateHome) : _mirelViewer->stop(shouldNavigateHome);
}

// ---- Requests to the instance -----------------------------------------------

std::optional<quasel::LaunchAppMessage>
MirelViewerOrchestrator::launchAppAsync(const std::string& appId, const std::optional<std::string>& launchParams) {
    // Tested before the thread is considered, so a main-thread caller also gets this exception
    // directly, not as a log line from the pool.
    if (!isCustomChannelOpen()) {
        LOG_WARNING(logger, "{}", launchWhileClosed);
        throw ServiceError::validation(className, "launchAppAsync", launchWhileClosed);
    }
    quasel::LaunchAppRequest request;
    request.__set_appId(appId);
    // Leaves the field unset when there are no parameters, which differs from sending an empty
    // string: the Thrift setter also marks the field as present.
    if (launchParams) {
        request.__set_launchParams(*launchParams);
    }
    // The lambda owns copies of the service pointer and the request, so it needs neither this
    // object nor the caller's arguments when it runs later.
    if (isMainThread()) {
        sendFromPool("launchAppAsync",
                     [service = _quaselDataChannelService, request] { service->launchAppAsync(request); });
        // On the main thread an empty result means that the request was queued, not that it
        // failed; the reply is not passed back.
        return std::nullopt;
    }
    return _quaselDataChannelService->launchAppAsync(request);
}

void MirelViewerOrchestrator::switchWindow(std::int64_t windowHandle, const std::string& applicationId) {
    quasel::SwitchWindowRequest request;
    request.__set_windowHandle(windowHandle);
    request.__set_applicationId(applicationId);
    _quaselDataChannelService->switchWindowAsync(request);
}

// ---- Viewer commands ----------------------------------------------------------

void MirelViewerOrchestrator::sendCtrlAltDeleteShortcut(const ViewerShortcut& shortcut) {
    const auto result = _mirelViewer->triggerShortcut(shortcut);
    if (result.success) {
        return;
    }
    LOG_ERROR(logger, "MirelViewerOrchestrator::sendCtrlAltDeleteShortcut failed. error: {}", resultMessage(result));
    // The user is told as well as the log, and nothing is thrown. The notification reaches the
    // main thread through showInfoNotification, so this may run on another thread.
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
    // Captures the viewer and copies of the values instead of this, so the update stays valid if
    // the orchestrator is gone by the time the main thread runs it.
    performOnMainThread([viewer = _mirelViewer, isVisible, text, showProgress] {
        viewer->updateTransitionView(isVisible, text, showProgress);
    });
}

void MirelViewerOrchestrator::showInfoNotification(const std::string& title, const std::string& message) {
    performOnMainThread([viewer = _mirelViewer, title, message] { viewer->showInfoNotification(title, message); });
}

// ---- Tasks on the waiting pool -----------------------------------------------------

void MirelViewerOrchestrator::startTask(void (MirelViewerOrchestrator::*task)()) {
    // The captured shared_ptr keeps the orchestrator alive until the task ends. shared_from_this()
    // throws std::bad_weak_ptr if no shared_ptr owns the object.
    WaitingThreadPool::shared().start([self = shared_from_this(), task] {
        try {
            (self.get()->*task)();
        } catch (const std::exception& error) {
            LOG_ERROR(self->logger, "MirelViewerOrchestrator task failed: {}", error.what());
        }
    });
}

// The operation name is kept as a bare pointer and read when a failure is logged, so it must
// outlive the task; pass a string literal. The logger is copied because the task does not hold the
// orchestrator.
void MirelViewerOrchestrator::sendFromPool(const char* operation, std::function<void()> send) {
    WaitingThreadPool::shared().start([logger = logger, operation, send = std::move(send)] {
        try {
            send();
        } catch (const std::exception& error) {
            LOG_ERROR(logger, "{} failed: {}", operation, error.what());
        }
    });
}

} // namespace skyloom
