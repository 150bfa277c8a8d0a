/*
 * Takes a display layout request from its first transition view to its end, and passes resolution,
 * high DPI and display mode choices on to the layout manager and the protocol adapter. A request
 * raises a generation number, and the timers that may end it carry that number through two waits
 * before the transition view is hidden. Callbacks of the protocol and of the timers hold the
 * manager weakly and do nothing once it is gone. Size changes of the streaming windows lead to a
 * new request only while the resolution is automatic and no reconnect is running.
 */
#include "Viewer/ViewerManager.h"

#include "Interfaces/ViewerManagerOperations.h"
#include "Threading/MainThread.h"
#include "Utilities/StringExtensions.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace skyloom {

namespace texts = viewer_connection_texts;

// ---- Display layout ----

void ViewerManager::onDisplayChannelReady() {
    // The queued call holds the manager weakly, so it does not prolong its life. Without a
    // delegate the user's settings are not applied either.
    performOnMainThread([weakSelf = weak_from_this()] {
        const auto self = weakSelf.lock();
        const auto delegate = self ? self->fDelegate.lock() : nullptr;
        if (!delegate) {
            return;
        }
        delegate->onDisplayChannelReady();
        // The settings below are read by reference, so this copy of the pointer keeps their
        // configuration alive through both calls. The delegate has been told already, also when
        // there is no configuration.
        const auto config = self->fViewerConfig;
        if (!config || !config->viewerUserSettings) {
            return;
        }
        const auto& settings = *config->viewerUserSettings;
        // Case does not matter: "bestquality" selects best quality too, while any other text, an
        // empty one included, selects best responsiveness.
        self->updateStreamingMode(isEqualIgnoringCase(settings.DisplayStreamingMode, "BestQuality"));
        self->updateKeyboardPreferences(settings.KeyboardOptionKeyAsAltKeySetting,
                                        settings.KeyboardCommandKeyAsControlKeySetting);
    });
}

// A failure is logged and goes no further, so the caller still applies the keyboard preferences
// after it.
void ViewerManager::updateStreamingMode(bool isBestQuality) {
    LOG_INFO(fLogger, "Setting display mode for streaming session to: {}",
             isBestQuality ? "Best quality" : "Best responsiveness");
    if (!applyDisplayMode(isBestQuality)) {
        LOG_ERROR(fLogger, "setDisplayMode(bestQuality: {} failed", isBestQuality);
    }
}

void ViewerManager::updateKeyboardPreferences(bool asAltKey, bool asCtrlKey) {
    LOG_INFO(fLogger, "Setting user settings for keyboard: OptionKeyAsAltKey:{} and CommandKeyAsCtrlKey {}", asAltKey,
             asCtrlKey);
    const auto adapter = fProtocolAdapter;
    // The two keys are set independently: a failure of the first does not keep the second from
    // being sent. Without an adapter both errors are logged.
    if (!adapter || !adapter->setOptionKeyMode(asAltKey)) {
        LOG_ERROR(fLogger, "setOptionKeyMode(asAltKey: {} failed", asAltKey);
    }
    if (!adapter || !adapter->setCommandKeyMode(asCtrlKey)) {
        LOG_ERROR(fLogger, "setCommandKeyMode(asCtrlKey: {} failed", asCtrlKey);
    }
}

std::shared_ptr<DisplayLayoutPair> ViewerManager::getDisplayLayout(bool multiScreens) {
    return fDisplayLayoutManager->getDisplayLayout(multiScreens);
}

void ViewerManager::onDisplayLayoutRequested() {
    performOnMainThread([weakSelf = weak_from_this()] {
        const auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        const auto adapter = self->fProtocolAdapter;
        const bool hasDelegate = self->fDelegate.lock() != nullptr;
        // The connecting text needs an adapter that is not yet streaming and a living delegate; in
        // every other case the text for resizing is taken.
        const auto text = adapter && hasDelegate && adapter->state() != ProtocolState::streaming ? texts::connecting()
                                                                                                 : texts::resizing();
        // A translation is asked for only with both delegate and adapter present; otherwise the
        // text's own default is shown.
        self->beginLayoutRequest(hasDelegate && adapter ? self->translate(text) : text.defaultText);
    });
}

void ViewerManager::beginLayoutRequest(const std::string& shown) {
    // A repeated request joins the running one: it changes the text but not the generation, so the
    // timers already started still end it.
    if (fDisplayLayoutManager->isRequestDisplayLayoutInProgress()) {
        LOG_WARNING(fLogger, "A DisplayLayoutRequest is already in progress");
        updateTransitionText(shown, true);
        return;
    }
    updateTransitionView(true, shown, true);
    fDisplayLayoutManager->setRequestDisplayLayoutInProgress();
    applyToolbarEnabled();
    // The number is raised before it is captured. If request 5 begins while a timer of request 4
    // is pending, that timer finds 4 != 5 and does nothing.
    const auto generation = ++fLayoutRequestGeneration;
    // Outside streaming mode no timeout is started here; the wait then begins when
    // onReceivedDisplayLayoutUpdated reports the result.
    if (fIsInStreamingMode) {
        scheduleLayoutWait(fLayoutWaits.timeout, generation);
    }
}

std::vector<std::shared_ptr<ProtocolStreamingWindow>>
ViewerManager::onDisplayLayoutReceivedFromProtocol(const std::shared_ptr<DisplayLayout>& layout) {
    LOG_DEBUG(fLogger, "onDisplayLayoutReceivedFromProtocol called. DisplayHeads count: {}",
              layout ? layout->heads.size() : 0);
    return fDisplayLayoutManager->updateReceivedDisplayLayout(layout);
}

void ViewerManager::onReceivedDisplayLayoutUpdated(bool succeed) {
    performOnMainThread([weakSelf = weak_from_this(), succeed] {
        const auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        // A failed update leaves full screen, while a window that is already windowed has no mode
        // to give up.
        if (!succeed && self->fDisplayLayoutManager->getFullScreenMode() != FullScreenMode::windowed) {
            LOG_WARNING(self->fLogger, "onReceivedDisplayLayoutUpdate failed, hence exit full screen mode");
            self->exitFullscreenModeIgnoringErrors();
        }
        // This runs after success and failure alike, so a failed update also takes the transition
        // view down. The generation is read when the call runs on the main thread, not when the
        // result was reported.
        self->scheduleLayoutWait(self->fLayoutWaits.delay, self->fLayoutRequestGeneration);
    });
}

// A timer of an earlier request never ends a later one: each carries its request's generation.
void ViewerManager::scheduleLayoutWait(std::chrono::milliseconds wait, std::uint64_t generation) {
    // With qApp as context the callback runs on the application object's thread, and it is dropped
    // if that object is destroyed first.
    QTimer::singleShot(wait, qApp, [weakSelf = weak_from_this(), generation] {
        if (const auto self = weakSelf.lock()) {
            self->receiveLayoutTimerCallback(generation);
        }
    });
}

// Ending takes two steps: the timeout or the delay passes first, then the settle time, and only
// then is the view hidden. Both timers of one request may arrive here.
void ViewerManager::receiveLayoutTimerCallback(std::uint64_t generation) {
    if (generation != fLayoutRequestGeneration || !fDisplayLayoutManager->isRequestDisplayLayoutInProgress()) {
        return;
    }
    QTimer::singleShot(fLayoutWaits.settle, qApp, [weakSelf = weak_from_this(), generation] {
        if (const auto self = weakSelf.lock()) {
            self->finishLayoutRequest(generation);
        }
    });
}

void ViewerManager::finishLayoutRequest(std::uint64_t generation) {
    // The check is repeated because things may change during the settle time. If request 7 has
    // ended and request 8 has begun meanwhile, the callback carrying 7 must not hide the view of
    // 8.
    if (generation != fLayoutRequestGeneration || !fDisplayLayoutManager->isRequestDisplayLayoutInProgress()) {
        return;
    }
    updateTransitionView(false, "", false);
    fDisplayLayoutManager->onDisplayLayoutApplied();
    if (fUserSettingsWindowController) {
        fUserSettingsWindowController->refreshDisplaySettings();
    }
    applyToolbarEnabled();
}

void ViewerManager::updateTransitionText(const std::string& text, bool showProgress) {
    for (const auto& controller : fDisplayLayoutManager->windowControllers()) {
        controller->updateTransitionText(text, showProgress);
    }
}

void ViewerManager::updateTransitionView(bool isVisible, const std::string& text, bool showProgress) {
    viewer_operations::updateTransitionView(*fDisplayLayoutManager, isVisible, text, showProgress);
}

void ViewerManager::onWindowChangeResolution(const std::shared_ptr<IStreamingWindowController>& window,
                                             const ViewerSize& size) {
    if (fAutoReconnect) {
        LOG_DEBUG(fLogger, "In auto-reconnect mode, so no new layout request is sent");
        return;
    }
    if (!getCurrentDisplayResolution().isAutomatic()) {
        LOG_DEBUG(fLogger, "DisplayResolution is not adaptive, so no new layout request is sent");
        return;
    }
    // A missing window counts as 0 x 0, like a view that has no size yet, and asks for nothing.
    // Both sides must be zero: 0 x 600 still goes on.
    const auto oldSize = window ? window->getStreamingViewSize() : ViewerSize{};
    if (oldSize.width == 0 && oldSize.height == 0) {
        return;
    }
    LOG_DEBUG(fLogger, "Changing resolution from: ({}, {}) to : ({}, {})", oldSize.width, oldSize.height, size.width,
              size.height);
    if (!fDisplayLayoutManager->isMultiMonitorMode()) {
        // Clearing the count keeps a round left unfinished in multi-monitor mode from shortening
        // the next one.
        fMultiMonitorsScreenCounter = 0;
        fDisplayLayoutManager->sendRequestNewLayout(false);
        return;
    }
    // A change across several monitors calls here repeatedly, and one request is to cover them.
    // With three windows the first two calls only count, and the third resets the counter to 0 and
    // sends.
    ++fMultiMonitorsScreenCounter;
    if (fMultiMonitorsScreenCounter == static_cast<int>(fDisplayLayoutManager->windowControllers().size())) {
        fMultiMonitorsScreenCounter = 0;
        fDisplayLayoutManager->sendRequestNewLayout(true);
    }
}

bool ViewerManager::updateStreamingViewSize(const ViewerDisplayResolution& resolution) {
    // The resolution is recorded before the request is sent, and it is not taken back here if
    // sending throws; the caller only gets false.
    fDisplayLayoutManager->updateRequestedDisplayResolution(resolution);
    try {
        fDisplayLayoutManager->sendRequestNewLayout(false);
    } catch (const std::exception& error) {
        LOG_ERROR(fLogger, "sendRequestNewLayout failed. error: {}", error.what());
        return false;
    }
    return true;
}

// ---- Display resolutions, high DPI, display mode ----

std::vector<ViewerDisplayResolution> ViewerManager::getSupportedDisplayResolutions() {
    return viewer_operations::getSupportedDisplayResolutions(*fDisplayLayoutManager);
}

ViewerDisplayResolution ViewerManager::getCurrentDisplayResolution() {
    const auto current = fDisplayLayoutManager->currentDisplayResolution();
    // With no current resolution the automatic one is reported, which also lets
    // onWindowChangeResolution ask for new layouts.
    return current ? *current : ViewerDisplayResolution::automatic();
}

bool ViewerManager::isInMultiMonitorMode() {
    return fDisplayLayoutManager->isMultiMonitorMode();
}

// An empty result means there is no adapter to ask, which a caller must keep apart from false.
std::optional<bool> ViewerManager::getDisplayMode() {
    const auto adapter = protocolAdapter();
    if (!adapter) {
        LOG_ERROR(fLogger, "ProtocolAdapter is nil");
        return std::nullopt;
    }
    return adapter->isDisplayModeBestQuality();
}

void ViewerManager::setDisplayMode(bool bestQuality) {
    applyDisplayMode(bestQuality);
}

bool ViewerManager::applyDisplayMode(bool bestQuality) {
    const auto adapter = protocolAdapter();
    if (!adapter) {
        LOG_ERROR(fLogger, "ProtocolAdapter is nil");
        return false;
    }
    return adapter->setDisplayMode(bestQuality);
}

std::uint64_t ViewerManager::getConnectToFirstFrameDuration() {
    const auto adapter = protocolAdapter();
    if (!adapter) {
        LOG_ERROR(fLogger, "ProtocolAdapter is nil");
        // Zero also stands for a missing adapter, so it must not be read as a measured duration.
        return 0;
    }
    return adapter->getConnectToFirstFrameDuration();
}

bool ViewerManager::isHighDpiModeFeatureOn() const {
    const auto config = viewerConfig();
    return config && config->viewerFeatureConfiguration && config->viewerFeatureConfiguration->highDpiModeFeature;
}

// The settings page and the layout manager ask on the main thread, which owns the flag.
bool ViewerManager::isHighDpiModeEnabled() {
    return isHighDpiModeFeatureOn() && fIsHighDpiModeEnabled;
}

void ViewerManager::setIsHighDpiModeEnabled(bool enabled) {
    // Switching on without the feature clears the flag as well as refusing; switching off is
    // accepted whether or not the feature is there.
    if (enabled && !isHighDpiModeFeatureOn()) {
        LOG_WARNING(fLogger, "Cannot change HighDpiModeEnabled to true as the HighDpiMode Feature is disabled.");
        fIsHighDpiModeEnabled = false;
        return;
    }
    LOG_INFO(fLogger, "Set HighDpiModeEnabled to {}", enabled);
    fIsHighDpiModeEnabled = enabled;
}

bool ViewerManager::canUseHighDpiMode(const ViewerSize& size) {
    if (!isHighDpiModeEnabled()) {
        return false;
    }
    const auto adapter = protocolAdapter();
    // Without an adapter this test is skipped, so the answer then rests on the feature and the
    // flag alone.
    if (adapter && !adapter->isLayoutUpdateSupported()) {
        return false;
    }
    // The limits only warn: the instance decides in the end.
    const double longSide = std::max(size.width, size.height);
    const double shortSide = std::min(size.width, size.height);
    // The sides are sorted first, so orientation does not matter: 2160 x 3840 passes without a
    // warning just as 3840 x 2160 does, while 3840 x 2161 is logged.
    if (longSide > 3840 || shortSide > 2160) {
        LOG_WARNING(fLogger, "Size exceeds the assumed max value to support HighDpi Mode");
    }
    return true;
}

// This reports whether the adapter is scaling now, whereas isHighDpiModeEnabled reports what was
// chosen; the two can differ.
bool ViewerManager::isInHighDpiMode() {
    const auto adapter = protocolAdapter();
    if (!adapter) {
        LOG_ERROR(fLogger, "ProtocolAdapter is nil");
        return false;
    }
    return adapter->isImageScalingActive();
}

} // namespace skyloom
