/*
 * Answers the callbacks of the streaming viewer and turns them into calls on the client manager,
 * its window and menu managers, the data channel service and the metrics. The custom channel and
 * the display become ready in either order, each setting a flag in fState under fMutex; the event
 * that completes the pair starts a task that launches the pending application and then loads the
 * regional settings. A disconnect clears both flags, so the next connection goes through the same
 * steps again. The client manager can be absent at any callback, so it is fetched and tested on
 * each use.
 */
#include "Orchestrator/MirelViewerOrchestrator.h"

#include "Core/ISkyloomClientManager.h"
#include "Localization/TranslationErrorMessages.h"
#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"
#include "Menus/IApplicationMenuManager.h"
#include "Metrics/MetricDimensions.h"
#include "Metrics/MetricNames.h"
#include "Metrics/Metrics.h"
#include "Threading/MainThread.h"
#include "Windows/ISkyloomClientWindowManager.h"

#include <chrono>
#include <utility>

namespace skyloom {

namespace {

// Uses the wall clock rather than a steady one, because the result is compared with a click time
// given in UTC. Fractions of a millisecond are cut off.
double millisecondsSinceEpoch() {
    using namespace std::chrono;
    return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

WatchtrelClientTypes::Dimensions transportDimension(const std::string& transport) {
    return {WatchtrelClientTypes::Dimension{std::string(MetricDimensions::transportType), transport}};
}

// Built on first use and then shared; C++ guarantees that a local static is initialised once even
// if several threads arrive together.
const WatchtrelClientTypes::StandardUnit& millisecondsUnit() {
    static const WatchtrelClientTypes::StandardUnit unit(WatchtrelClientTypes::StandardUnit::Case::milliseconds);
    return unit;
}

} // namespace

// ---- Viewer life cycle --------------------------------------------------------

void MirelViewerOrchestrator::onViewerStarted() {
    LOG_INFO(logger, "{}", received("onViewerStarted"));
    // The service gets a weak pointer, so it does not keep this object alive. weak_from_this
    // yields a usable pointer only if the orchestrator is owned by a shared_ptr.
    _quaselDataChannelService->configure(_mirelViewer, weak_from_this());
}

void MirelViewerOrchestrator::onViewerStopped() {
    LOG_INFO(logger, "{}", received("onViewerStopped"));
    // Counterpart of configure in onViewerStarted; the next start configures the service again.
    _quaselDataChannelService->reset();
}

void MirelViewerOrchestrator::onStreamingStarted() {
    LOG_INFO(logger, "{}", received("onStreamingStarted"));
    // Set before the manager is tested, so the state changes to Streaming even when there is no
    // manager to update.
    setUserControlState(UserControlState::Streaming);
    const auto manager = clientManager();
    if (!manager) {
        return;
    }
    manager->setAppLaunchStreamingInProgress(false);
    if (const auto windowManager = manager->skyloomClientWindowManager()) {
        // The window manager is captured by copy, because the lambda may run after this method has
        // returned and its locals are gone.
        performOnMainThread([windowManager] { windowManager->minimizeMainWindow(); });
    }
    if (const auto menuManager = manager->applicationMenuManager()) {
        menuManager->showViewerMenu();
    }
}

void MirelViewerOrchestrator::onStreamingStopped(bool endSession, bool shouldNavigateHome) {
    LOG_INFO(logger, "MirelViewerOrchestrator received onStreamingStopped(endSession: {}) event", endSession);
    if (const auto manager = clientManager()) {
        // The session is closed before the reconnect mark is cleared further down, so closeSession
        // still runs with the mark as it was during the session.
        manager->closeSession(endSession, shouldNavigateHome);
        if (const auto menuManager = manager->applicationMenuManager()) {
            menuManager->hideViewerMenu();
        }
        manager->setIsReconnect(false);
    }
    // Outside the manager check and independent of endSession: each stop of the stream ends in
    // LoggedOut.
    setUserControlState(UserControlState::LoggedOut);
}

// ---- Connection events and metrics ---------------------------------------------

void MirelViewerOrchestrator::onProtocolConnectFailed(const std::shared_ptr<const ViewerConnectEvent>& event) {
    LOG_INFO(logger, "MirelViewerOrchestrator received onProtocolConnectFailed(event: {}) event", event->description());
    Metrics::emitCount(MetricNames::zentraConnectionFailure, 1, {});
    // Failures report 0 and successes report 1 under the same name and transport, so the average
    // of the metric is the success rate. Three connections and one failure over one transport give
    // 3 / 4 = 0.75.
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
    // The 0 matters as much as the 1: without it the average could not show the share of
    // connections that fell back.
    Metrics::emitCount(MetricNames::transportFallback, event.isFallback() ? 1 : 0, {});
    // Retries are reported only for a fallback that had at least one, so this metric holds no
    // zeros and its average covers just those connections.
    if (event.isFallback() && event.retriesBeforeFallback() > 0) {
        Metrics::emitCount(MetricNames::quicRetries, static_cast<double>(event.retriesBeforeFallback()), {});
    }
}

// Measured from the user's click on the application in the portal or catalog.
void MirelViewerOrchestrator::emitAppClickMetric(std::string_view metricName) {
    const auto manager = clientManager();
    // Each lookup gives nullopt when there is no manager, so the single test below covers all
    // three missing values before clickTime is dereferenced.
    const auto applicationId = manager ? manager->getApplicationId() : std::nullopt;
    const auto clickTime = manager ? manager->getApplicationClickTimeInUtc() : std::nullopt;
    if (!manager || !applicationId || !clickTime) {
        LOG_ERROR(
            logger,
            "Cannot emit AppClick metrics as either skyloomClientManager or applicationId or appClickTime is nil.");
        return;
    }
    // These sessions send neither of the two click metrics, so their start times do not mix with
    // those of other sessions.
    if (manager->isImageBuilder() || manager->isDomainJoined() || manager->isLifecycleHookEnabled()) {
        LOG_INFO(logger,
                 "No AppClick metrics emitted for BuilderSession or DomainJoined or LifecycleHookEnabled sessions.");
        return;
    }
    // Both times must be milliseconds since the epoch. A click at 1,000,000 and a current time of
    // 1,004,500 are reported as 4,500 ms.
    Metrics::emitTime(getAppClickMetricName(metricName), millisecondsSinceEpoch() - *clickTime, millisecondsUnit(), {});
}

// Suffixes are added in a fixed order, on-demand first and application settings second, so a
// metric can appear under four names: plain, with either suffix, or with both. Changing the order
// would split the data of sessions that have both.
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
    // The reason becomes part of the metric name and is not a dimension, so each reason is counted
    // as a metric of its own.
    Metrics::emitCount(std::string(MetricNames::disconnectionReason) + std::string(MetricNames::separator) +
                           event->protocolReasonDesc(),
                       1, {});
    {
        // Cleared before the early return below, so a new connection can report readiness again
        // even when no reconnect is offered. The block ends the lock here, so the mutex is not
        // held during the calls to the manager and the viewer.
        std::lock_guard lock(fMutex);
        fState.isCustomChannelOpen = false;
        fState.isDisplayChannelReady = false;
    }
    const auto manager = clientManager();
    if (!manager || !_mirelViewer->getStreamingWindowState().isVisible) {
        return;
    }
    const auto reason = event->reason();
    // Only these two reasons lead to a reconnect; after any other one the method ends without
    // further action.
    if (reason == ViewerDisconnectReason::IdleTimeoutExpired || reason == ViewerDisconnectReason::TransportError) {
        manager->reconnectOnMainThread(*event);
    }
}

// ---- Channel readiness and the pending launch ----------------------------------

std::optional<MirelViewerOrchestrator::Readiness> MirelViewerOrchestrator::markReady(bool State::*flag) {
    // The member pointer picks the flag to set. Both flags are copied while the lock is held, and
    // nullopt means the flag was already set, so callers ignore a repeated event. If the custom
    // channel opens first it gets {true, false}, the display then gets {true, true}, and a second
    // display event gets nullopt.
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
    // Returning here keeps a repeated event from reporting the first frame twice within one
    // connection.
    if (!readiness) {
        return;
    }
    // Sent as soon as the display is ready, without waiting for the custom channel, because these
    // times describe the first frame and not the launch.
    emitAppClickMetric(MetricNames::appClickToFirstFrame);
    Metrics::emitTime(MetricNames::zentraConnectToFirstFrame,
                      static_cast<double>(_mirelViewer->getConnectToFirstFrameDuration()), millisecondsUnit(), {});
    onCustomAndDisplayChannelReady(*readiness);
}

// The flags are set and read together under the lock, so of two readiness
// events on different threads exactly one sees both set and starts the work.
void MirelViewerOrchestrator::onCustomAndDisplayChannelReady(const Readiness& readiness) {
    // Works on the copy taken by markReady. Reading fState again here could show both flags set to
    // both events, and the task would then start twice.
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
        // Id and parameters are read under one lock, so a start that writes both under fMutex
        // cannot be seen half done. A blank id counts as no pending launch.
        std::lock_guard lock(fMutex);
        if (!isNilOrBlank(fState.appIdToUse)) {
            appId = std::exchange(fState.appIdToUse, std::nullopt);
            launchParams = fState.launchParamsToUse;
        }
    }
    if (appId) {
        try {
            // Runs after the lock is released, so other callbacks that need fMutex are not held up
            // by the launch.
            launchAppAsync(*appId, launchParams);
        } catch (const std::exception& error) {
            // The error stops here, so that a failed launch does not keep the regional settings
            // below from being loaded.
            LOG_ERROR(logger, "launchApp({} failed: {}", *appId, error.what());
        }
    }
    // Runs whether or not an application was pending.
    populateSupportedRegionalSettings();
}

// Does not clear isCustomChannelOpen; only a disconnect does. A channel that closes and opens
// again within one connection therefore does not start the readiness task a second time.
void MirelViewerOrchestrator::onCustomChannelClosed(const ViewerCustomChannel& channel) {
    LOG_INFO(logger, "MirelViewerOrchestrator received onCustomChannelClosed(channel: {} event", channel.description());
}

// ---- Other viewer callbacks ------------------------------------------------------

void MirelViewerOrchestrator::onActivateApplicationManagerRequest() {
    LOG_INFO(logger, "{}", received("onActivateApplicationManagerRequest"));
    const auto manager = clientManager();
    // The conditional folds a missing manager and a missing window manager into one null test.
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
        // The new window state is not passed along; it is used here only for the log.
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
        // The flag is inverted: a busy viewer disables the menu items and an idle one enables them
        // again.
        menuManager->setViewerMenuItemsEnabled(!isBusy);
    }
}

std::string MirelViewerOrchestrator::onTranslationRequest(ViewerTranslateType type, const std::string& key,
                                                          const std::string& defaultText) {
    // The type selects the table in which the key is looked up, and the viewer's default text goes
    // along with the key.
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
    // Reached only for a type outside the three cases; the viewer then gets its own text back
    // unchanged.
    return defaultText;
}

} // namespace skyloom
