#include "Viewer/ViewerManager.h"

#include "Models/ViewerError.h"
#include "Threading/MainThread.h"
#include "Utilities/StringExtensions.h"
#include "Viewer/ViewerStartFailure.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace skyloom {

namespace texts = viewer_connection_texts;

// ---- Connection states ----

void ViewerManager::onProtocolStateChanged(const std::shared_ptr<ProtocolStateChange>& stateChange) {
    if (!stateChange) {
        return;
    }
    performOnMainThread([weakSelf = weak_from_this(), stateChange] {
        if (const auto self = weakSelf.lock()) {
            self->handleStateChange(*stateChange);
        }
    });
}

void ViewerManager::handleStateChange(const ProtocolStateChange& change) {
    const auto newState = change.getNewState();
    LOG_INFO(fLogger, "ViewerManager::onProtocolStateChanged ** {}  ->  {} **", description(change.getOldState()),
             description(newState));
    switch (newState) {
    case ProtocolState::connecting:
        showText(fAutoReconnect ? texts::reconnecting() : texts::connecting(), true, true);
        break;
    case ProtocolState::connected:
        onConnected(change);
        break;
    case ProtocolState::streaming:
        onStreaming(change);
        break;
    case ProtocolState::disconnecting:
        showText(texts::disconnecting(), true, true);
        break;
    case ProtocolState::disconnected:
        if (!onDisconnected(change)) {
            return;
        }
        break;
    }
    const bool isStreaming = newState == ProtocolState::streaming;
    fIsInStreamingMode = isStreaming;
    setAllToolBarItemsEnabled(isStreaming);
}

void ViewerManager::onConnected(const ProtocolStateChange& change) {
    exitAutoReconnectModeUnlessAttemptRuns();
    showText(texts::connected(), true, true);
    if (change.getOldState() == ProtocolState::disconnected) {
        return;
    }
    if (const auto delegate = fDelegate.lock()) {
        delegate->onProtocolConnected(std::make_shared<ViewerConnectEvent>(
            true, change.getTransport(), change.isFallback(), change.getRetriesBeforeFallback(), ""));
    }
    refreshToolbar();
}

void ViewerManager::onStreaming(const ProtocolStateChange& change) {
    exitAutoReconnectModeUnlessAttemptRuns();
    updateTransitionView(false, "", false);
    if (change.getOldState() == ProtocolState::streaming) {
        return;
    }
    // A layout request made while connecting had no time bound yet; the toolbar waits for its end.
    if (fDisplayLayoutManager->isRequestDisplayLayoutInProgress()) {
        scheduleLayoutWait(fLayoutWaits.timeout, fLayoutRequestGeneration);
    }
    if (const auto delegate = fDelegate.lock()) {
        delegate->onStreamingStarted();
    }
    refreshToolbar();
    updateAudioVideoFromSettings();
}

// Only a transport error is worth another connection. While an automatic reconnect runs, such an end of its
// attempt's connection is that attempt's failure, and the reconnect reports the disconnect that started it once it
// gives up; any other reason (the authorisation revoked, the user or the owner ending the session) ends the reconnect
// at once and is the disconnect reported.
bool ViewerManager::onDisconnected(const ProtocolStateChange& change) {
    if (change.getOldState() == ProtocolState::disconnected) {
        return true;
    }
    showText(texts::disconnected(), true, true);
    refreshToolbar();
    const auto event = makeDisconnectEvent(change);
    const bool retryMayMend = event->reason() == ViewerDisconnectReason::TransportError;
    if (fAutoReconnect && !retryMayMend) {
        LOG_INFO(fLogger, "AutoReconnect ended, since no retry mends a disconnect for {}",
                 description(event->reason()));
        exitAutoReconnectMode();
    } else if (fAutoReconnect || (retryMayMend && isAutoReconnectFeatureOn())) {
        gotoAutoReconnectMode(event);
        return false;
    }
    closeQuestion();
    if (event->reason() == ViewerDisconnectReason::IdleTimeoutExpired) {
        closeSideWindows();
        exitFullscreenModeIgnoringErrors();
    } else {
        fDisplayLayoutManager->closeAllWindows(true);
    }
    fNotificationManager->clearAllNotifications();
    if (const auto delegate = fDelegate.lock()) {
        delegate->onProtocolDisconnected(event);
    }
    showFinalText(*event);
    return true;
}

std::shared_ptr<const ViewerDisconnectEvent>
ViewerManager::makeDisconnectEvent(const ProtocolStateChange& change) const {
    const auto reason = change.getDisconnectReason();
    if (!reason) {
        LOG_WARNING(fLogger, "Protocol disconnect reason is nil!");
        return std::make_shared<ViewerDisconnectEvent>(ViewerDisconnectOrigin::system, change.getTransport(),
                                                       ViewerDisconnectReason::ServerError, 0, "");
    }
    const auto classification = texts::classify(reason->getReasonCode());
    LOG_INFO(
        fLogger,
        "ViewerManager received disconnect event (ProtocolDisconnectReason: {}, mapped ViewerDisconnectReason: {})",
        reason->getReasonDescription(), description(classification.reason));
    return std::make_shared<ViewerDisconnectEvent>(classification.origin, change.getTransport(), classification.reason,
                                                   reason->getReasonCodeRawValue(), reason->getReasonDescription());
}

bool ViewerManager::isAutoReconnectFeatureOn() const {
    return fViewerConfig && fViewerConfig->viewerFeatureConfiguration &&
           fViewerConfig->viewerFeatureConfiguration->autoReconnectFeature;
}

void ViewerManager::showText(const ViewerText& text, bool isVisible, bool showProgress) {
    updateTransitionView(isVisible, translate(text), showProgress);
}

void ViewerManager::showFinalText(const ViewerDisconnectEvent& event) {
    showText(texts::finalText(event), true, false);
}

// On the adapter's thread: the application hears a failed connect attempt from there.
void ViewerManager::onProtocolEvent(const std::shared_ptr<ProtocolEventNotification>& notification) {
    if (!notification) {
        return;
    }
    LOG_DEBUG(fLogger,
              "ViewerManager::onProtocolEvent called (event: {}, transport: {}, fallback: {}, retriesBeforeFallback: "
              "{}, errorMsg: {})",
              description(notification->getEvent()), notification->getTransport(), notification->isFallback(),
              notification->getRetriesBeforeFallback(), notification->getErrorMsg());
    if (notification->getEvent() != ProtocolEvent::connectAttemptFailed) {
        return;
    }
    if (const auto delegate = mirelViewerDelegate()) {
        delegate->onProtocolConnectFailed(std::make_shared<ViewerConnectEvent>(
            false, notification->getTransport(), notification->isFallback(), notification->getRetriesBeforeFallback(),
            notification->getErrorMsg()));
    }
}

// The microphone and webcam the user had on, when remembering settings is on.
void ViewerManager::updateAudioVideoFromSettings() {
    const auto config = fViewerConfig;
    if (!config || !config->viewerUserSettings) {
        LOG_ERROR(fLogger, "Cannot updateAudioVideoFromSettings since viewerConfig.viewerUserSettings is nil");
        return;
    }
    if (!config->viewerFeatureConfiguration || !config->viewerFeatureConfiguration->rememberUserSettingsFeature) {
        LOG_DEBUG(fLogger, "rememberUserSettingsFeature is disabled, hence return from updateAudioVideoFromSettings");
        return;
    }
    const auto& settings = *config->viewerUserSettings;
    if (settings.MicrophoneEnabled) {
        if (enableMicrophoneNow()) {
            LOG_INFO(
                fLogger,
                "Microphone is enabled in user settings, hence it turned to active when streaming session started");
        } else {
            LOG_WARNING(fLogger, "Enabling microphone failed when streaming session started");
        }
    }
    const auto webcamName = trimmed(settings.LastActiveWebcamName);
    if (!settings.WebcamEnabled || webcamName.empty()) {
        return;
    }
    const auto devices = getWebcamDevices();
    const auto device =
        std::find_if(devices.begin(), devices.end(), [&](const DeviceEntity& d) { return d.name() == webcamName; });
    if (device == devices.end()) {
        return;
    }
    if (attachWebcam(device->id())) {
        LOG_INFO(fLogger,
                 "Webcam: {} is enabled in user settings, hence it turned to active when streaming session started",
                 webcamName);
    } else {
        LOG_WARNING(fLogger, "Enabling Webcam: {} failed when streaming session started", webcamName);
    }
}

void ViewerManager::exitFullscreenMode() {
    const auto mainWindow = fDisplayLayoutManager->mainWindowController();
    if (!mainWindow) {
        throw ViewerError::error("main window controller is nil");
    }
    if (fDisplayLayoutManager->getFullScreenMode() == FullScreenMode::windowed) {
        return;
    }
    fDisplayLayoutManager->closeAllWindowsExceptMain();
    if (mainWindow->isFullscreen()) {
        mainWindow->exitFullscreen();
    }
}

void ViewerManager::exitFullscreenModeIgnoringErrors() {
    try {
        exitFullscreenMode();
    } catch (const std::exception& error) {
        LOG_DEBUG(fLogger, "exitFullscreenMode failed: {}", error.what());
    }
}

// ---- Automatic reconnect ----

// A disconnect while a reconnect runs is the end of its own attempt's connection: that attempt failed, which its
// session start's return decides on, so the reconnect tries again or gives up and never drops it. Between attempts
// it is a late report of an attempt already counted.
void ViewerManager::gotoAutoReconnectMode(const std::shared_ptr<const ViewerDisconnectEvent>& event) {
    LOG_DEBUG(fLogger, "gotoAutoReconnectMode called (reason: {})", description(event->reason()));
    if (fAutoReconnect) {
        if (fAutoReconnect->attemptRunning) {
            fAutoReconnect->attemptDropped = true;
        }
        return;
    }
    exitFullscreenModeIgnoringErrors();
    setAllToolBarItemsEnabled(false);
    const unsigned limit = fViewerConfig && fViewerConfig->viewerFeatureConfiguration
                               ? fViewerConfig->viewerFeatureConfiguration->autoReconnectMaxTry
                               : 1;
    LOG_INFO(fLogger, "AutoReconnect Started (maxTry: {}", limit);
    if (!fClientInfo) {
        exitAutoReconnectMode();
        return;
    }
    fAutoReconnect = AutoReconnect{++fAutoReconnectCount, event, fClientInfo, limit};
    if (limit == 0) {
        LOG_INFO(fLogger, "All AutoReconnect attempts failed");
        onAutoReconnectFailed(event, false);
        exitAutoReconnectMode();
        return;
    }
    scheduleReconnectAttempt();
}

// The next attempt runs from the main loop, after what the failed one still had queued.
void ViewerManager::scheduleReconnectAttempt() {
    QTimer::singleShot(0, qApp, [weakSelf = weak_from_this(), id = fAutoReconnect->id] {
        if (const auto self = weakSelf.lock()) {
            self->runReconnectAttempt(id);
        }
    });
}

void ViewerManager::runReconnectAttempt(std::uint64_t id) {
    if (!fAutoReconnect || fAutoReconnect->id != id) {
        return;
    }
    // A start already under way makes the connection that the reconnect would make.
    if (fStartSessionInProgress) {
        LOG_DEBUG(fLogger, "startSession is already in progress, ignore a new start session");
        exitAutoReconnectMode();
        return;
    }
    fAutoReconnect->attemptRunning = true;
    fAutoReconnect->attemptDropped = false;
    // A copy: the attempt may end, and the reconnect with it, before startSession returns.
    const auto client = fAutoReconnect->client;
    startSession(client, true, [weakSelf = weak_from_this(), id](const std::optional<std::string>& error) {
        if (const auto self = weakSelf.lock()) {
            self->onReconnectAttemptFinished(id, error);
        }
    });
}

// A start that returned is a success only while its connection lasts: a Connected or Streaming change of the
// attempt's connection leaves the mode to this return, which finds whether that connection dropped meanwhile.
void ViewerManager::onReconnectAttemptFinished(std::uint64_t id, const std::optional<std::string>& error) {
    if (!fAutoReconnect || fAutoReconnect->id != id) {
        return;
    }
    fAutoReconnect->attemptRunning = false;
    if (error) {
        onReconnectAttemptFailed(*error);
    } else if (fAutoReconnect->attemptDropped) {
        onReconnectAttemptFailed("The connection of the attempt ended");
    } else {
        exitAutoReconnectMode();
    }
}

void ViewerManager::onReconnectAttemptFailed(const std::string& error) {
    LOG_INFO(fLogger, "AutoReconnect failed. error: {}", error);
    if (++fAutoReconnect->failures < fAutoReconnect->limit) {
        scheduleReconnectAttempt();
        return;
    }
    LOG_INFO(fLogger, "All AutoReconnect attempts failed");
    const auto event = fAutoReconnect->event;
    onAutoReconnectFailed(event,
                          viewer_start_failure::classify(error) == viewer_start_failure::instanceAnsweredWithError);
    exitAutoReconnectMode();
}

// The main streaming window stays: the application's reconnect offer finds it visible. When the last attempt reached
// the instance's side and was answered with an error status, the disconnect reported says so, and so do the text
// over the window and the offer made from that report, rather than blaming the network.
void ViewerManager::onAutoReconnectFailed(const std::shared_ptr<const ViewerDisconnectEvent>& event,
                                          bool answeredWithError) {
    LOG_DEBUG(fLogger, "onAutoReconnectFailed(reason: {}, answeredWithError: {}) called", description(event->reason()),
              answeredWithError);
    const auto reported = answeredWithError ? std::make_shared<const ViewerDisconnectEvent>(
                                                  event->origin(), event->transportType(), event->reason(),
                                                  event->protocolReasonCode(), event->protocolReasonDesc(), true)
                                            : event;
    showFinalText(*reported);
    closeQuestion();
    closeSideWindows();
    fNotificationManager->clearAllNotifications();
    if (const auto delegate = fDelegate.lock()) {
        delegate->onProtocolDisconnected(reported);
    }
}

// The connection of an attempt whose session start has not returned may still end before it does: the reconnect
// waits for that return, which tells whether the attempt succeeded.
void ViewerManager::exitAutoReconnectModeUnlessAttemptRuns() {
    if (fAutoReconnect && fAutoReconnect->attemptRunning) {
        return;
    }
    exitAutoReconnectMode();
}

void ViewerManager::exitAutoReconnectMode() {
    LOG_DEBUG(fLogger, "exitAutoReconnectMode called");
    fAutoReconnect.reset();
    applyToolbarEnabled();
}

} // namespace skyloom
