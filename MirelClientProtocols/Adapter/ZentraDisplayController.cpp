/*
 * Connects the viewer's display layouts with the display of the current client, in both
 * directions. Outgoing, requestNewLayout() takes a layout from the delegate, sets the scaling and
 * posts the request to the main thread. Incoming, the observers installed by setUp() post each
 * change to the main thread, where onDisplayLayoutChanged() filters it and extractDisplayMapping()
 * asks the delegate for windows and maps their views to heads. The first successful mapping after
 * setUp() reports streaming; release() ends the observation and removes the mappings.
 */
#include "Adapter/ZentraDisplayController.h"

#include "Adapter/ZentraTransportNames.h"
#include "Layout/DisplayLayoutDescription.h"
#include "Layout/ZentraDisplayLayoutConversion.h"
#include "Threading/MainThread.h"
#include "Types/ProtocolAdapterError.h"

#include "ZentraCocoaClient.h"
#include "ZentraCocoaDisplayMapping.h"
#include "ZentraCocoaStreamingStatus.h"

#include <QWidget>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace skyloom {

namespace {

std::string_view imageScalingName(quint32 imageScaling) {
    switch (imageScaling) {
    case zentra::ZentraCocoaDisplay::ImageScalingNone:
        return "NOSCALING";
    case zentra::ZentraCocoaDisplay::ImageScalingFit:
        return "SCALING";
    default:
        return "UNKNOWN";
    }
}

// A coordinate always with a fractional part: "0.0", "12.5".
std::string describeCoordinate(double value) {
    // A whole value gets one decimal, so 3 reads 3.0. The isfinite test is needed because infinity
    // equals its own trunc and would otherwise be taken for a whole number.
    return std::isfinite(value) && value == std::trunc(value) ? fmt::format("{:.1f}", value) : fmt::format("{}", value);
}

std::string describePoint(const QPointF& point) {
    return "(" + describeCoordinate(point.x()) + ", " + describeCoordinate(point.y()) + ")";
}

// The position of the head in the layout; the viewer hands back the layout's own head objects.
std::optional<std::uint32_t> headPosition(const DisplayLayout& layout, const std::shared_ptr<DisplayHead>& head) {
    // Compares pointers, not contents: a copy of a head with equal values is not found.
    const auto found = std::find(layout.heads.begin(), layout.heads.end(), head);
    if (found == layout.heads.end()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(found - layout.heads.begin());
}

} // namespace

ZentraDisplayController::ZentraDisplayController(
    LoggerPtr logger, std::shared_ptr<const ZentraCurrentClient> currentClient,
    std::shared_ptr<ProtocolStateMachine> protocolStateMachine,
    std::weak_ptr<ProtocolDisplayLayoutChangeDelegate> displayLayoutChangeDelegate, StreamingReporter reportStreaming)
    : logger(std::move(logger)), fCurrentClient(std::move(currentClient)),
      protocolStateMachine(std::move(protocolStateMachine)),
      displayLayoutChangeDelegate(std::move(displayLayoutChangeDelegate)), reportStreaming(std::move(reportStreaming)) {
}

// Changes of a display whose client is no longer the current one are dropped
// once they reach the main thread.
void ZentraDisplayController::setUp(const ZentraCurrentClient::ClientPtr& client) {
    // Each connection starts unmapped, so its first mapped layout reports streaming again.
    isFirstDisplayLayoutUpdateReceived = false;
    const auto display = client->display();
    // Held weakly, so neither the observers nor a step waiting for the main thread keeps a
    // replaced client alive.
    std::weak_ptr<zentra::ZentraCocoaClient> weakClient = client;
    const auto isCurrent = [weakClient](const std::shared_ptr<ZentraDisplayController>& self) {
        const auto client = weakClient.lock();
        // Being alive is not enough, since someone else may still hold an old client; it must also
        // be the current one. The returned strong pointer keeps it alive while the step runs.
        return client && self->fCurrentClient->get() == client ? client : nullptr;
    };
    displayLayoutObservation = display->observeLayout(
        [weakSelf = weak_from_this(), isCurrent](const ZentraLayout&, const ZentraLayout& newLayout) {
            // The layout travels by value, so the step handles the one that was reported, even if
            // the display has moved on by then.
            performOnMainThread([weakSelf, isCurrent, newLayout] {
                const auto self = weakSelf.lock();
                const auto client = self ? isCurrent(self) : nullptr;
                if (!client) {
                    return;
                }
                LOG_INFO(self->logger, "zentraClient layout changed called");
                self->onDisplayLayoutChanged(*client, newLayout);
            });
        });
    displayStatusObservation =
        display->observeDisplayStatus([weakSelf = weak_from_this(), isCurrent](const quint32&, const quint32&) {
            performOnMainThread([weakSelf, isCurrent] {
                const auto self = weakSelf.lock();
                const auto client = self ? isCurrent(self) : nullptr;
                if (client) {
                    // The reported values are ignored and the status is read afresh on the main
                    // thread, so a quick double change may show the later status twice.
                    self->onDisplayStatusChanged(*client->display());
                }
            });
        });
}

void ZentraDisplayController::release(const ZentraCurrentClient::ClientPtr& client) {
    isFirstDisplayLayoutUpdateReceived = false;
    // Observation ends before the unmapping below, so changes it causes are no longer delivered
    // here.
    displayLayoutObservation.reset();
    displayStatusObservation.reset();
    // Without a client the controller's own state is still reset; there is just no display to
    // unmap.
    if (!client) {
        return;
    }
    LOG_DEBUG(logger, "Unmap display mappings");
    if (const auto error = client->display()->map({})) {
        LOG_ERROR(logger, "Unable to unmap layout displays: {}", error->localizedDescription().toStdString());
    }
}

void ZentraDisplayController::onDisplayStatusChanged(zentra::ZentraCocoaDisplay& display) {
    LOG_INFO(logger, "zentraClient display status changed called");
    // For the log alone: streaming is reported from the first mapped layout, not from this status.
    if (display.displayStatus() == zentra::StreamingStatusActive) {
        LOG_INFO(logger, "zentraClient display Status changed to ACTIVE");
    }
}

bool ZentraDisplayController::setDisplayMode(bool bestQuality) {
    // The local shared pointer keeps the client alive through the call, even if the main thread
    // replaces it meanwhile. The other getters rely on the same pattern.
    const auto client = fCurrentClient->get();
    if (!client) {
        LOG_ERROR(logger, "ZentraClient is nil");
        return false;
    }
    client->display()->setStreamingMode(bestQuality ? zentra::ZentraCocoaDisplay::StreamingModeBestQuality
                                                    : zentra::ZentraCocoaDisplay::StreamingModeBestResponsiveness);
    return true;
}

std::optional<bool> ZentraDisplayController::isDisplayModeBestQuality() {
    const auto client = fCurrentClient->get();
    // Absent also while a client exists but the session is not streaming, so callers must tell
    // "unknown" from false.
    if (!client || state() != ProtocolState::streaming) {
        LOG_ERROR(logger, "ZentraClient is nil");
        return std::nullopt;
    }
    return client->display()->streamingMode() == zentra::ZentraCocoaDisplay::StreamingModeBestQuality;
}

bool ZentraDisplayController::isImageScalingActive() {
    const auto client = fCurrentClient->get();
    // Unlike the display mode, the answer is a plain false when there is no client or no streaming
    // yet.
    return client && state() == ProtocolState::streaming &&
           client->display()->imageScaling() == zentra::ZentraCocoaDisplay::ImageScalingFit;
}

std::optional<QSizeF> ZentraDisplayController::getMaxDisplayResolution() {
    const auto client = fCurrentClient->get();
    if (!client) {
        return std::nullopt;
    }
    const auto caps = client->display()->caps();
    // One zero side makes the whole size unusable: 4096 by 0 gives no maximum rather than an empty
    // size that a caller might clamp to.
    if (caps.max_head_width == 0 || caps.max_head_height == 0) {
        LOG_INFO(logger, "The max caps width {} or height {} from zentra has zero value, returning nil for max size.",
                 caps.max_head_width, caps.max_head_height);
        return std::nullopt;
    }
    return QSizeF(caps.max_head_width, caps.max_head_height);
}

std::optional<std::uint32_t> ZentraDisplayController::getMaxDisplayHeads() {
    const auto client = fCurrentClient->get();
    if (!client) {
        return std::nullopt;
    }
    // Passed on as reported, so a present value can still be 0; only a missing client makes it
    // absent.
    return client->display()->caps().max_heads;
}

void ZentraDisplayController::requestNewLayout(bool multiScreens) {
    const auto client = fCurrentClient->get();
    if (!client) {
        LOG_DEBUG(logger, "requestNewLayout cannot be made since ZENTRA Client is nil");
        return;
    }
    const auto current = state();
    // A missing client or an ending session makes the request pointless and it returns quietly; a
    // missing or empty layout further down throws instead. Callers therefore cannot take a normal
    // return as proof that a request was made.
    if (current == ProtocolState::disconnecting || current == ProtocolState::disconnected) {
        LOG_WARNING(logger, "requestNewLayout cannot be sent since protocol state: {} is invalid",
                    description(current));
        return;
    }
    const auto delegate = this->delegate();
    const auto pair = delegate ? delegate->getDisplayLayout(multiScreens) : nullptr;
    if (!pair || !pair->displayLayout) {
        throw ProtocolAdapterError::requestToplogyFailed(
            "requestNewLayout cannot be made since returned screens displayLayot is nil");
    }
    // Checked before the display is touched, so a refused layout leaves the scaling as it was.
    if (pair->displayLayout->heads.empty()) {
        throw ProtocolAdapterError::requestToplogyFailed("List of display heads is empty");
    }
    const auto display = client->display();
    // Set before the request is posted, so the scaling that belongs to this layout is in place
    // when the request goes out.
    display->setImageScaling(pair->displayScaling ? zentra::ZentraCocoaDisplay::ImageScalingFit
                                                  : zentra::ZentraCocoaDisplay::ImageScalingNone);
    // The step holds the display and the layout itself, so both outlast this call; if the
    // controller is gone by then, nothing is sent.
    performOnMainThread([weakSelf = weak_from_this(), display, layout = pair->displayLayout] {
        if (const auto self = weakSelf.lock()) {
            self->sendRequestNewLayout(*display, *layout);
        }
    });
    // Tells the delegate that the request was handed over, which can be before
    // sendRequestNewLayout() has run on the main thread.
    delegate->onDisplayLayoutRequested();
}

void ZentraDisplayController::sendRequestNewLayout(zentra::ZentraCocoaDisplay& display,
                                                   const DisplayLayout& newLayout) {
    const auto layout = convertToZentraDisplayLayout(newLayout);
    // The requester may have returned long ago, so a failed conversion is logged rather than
    // thrown.
    if (!layout) {
        LOG_ERROR(logger, "sendRequestNewLayout failed since converting displayLayout to ZENTRA displayLayout failed");
        return;
    }
    const auto text = describeZentraDisplayLayout(*layout);
    LOG_DEBUG(logger, "*** ZENTRA Requested Layout: {} ***", text);
    display.requestLayout(*layout);
    LOG_INFO(logger, "==> ZENTRA Protocol Layout Requested (protocol state = {}, display.imageScaling = {}) <==\n{}",
             description(state()), imageScalingName(display.imageScaling()), text);
}

// A layout of a connection that has ended in the meantime (its end is queued
// behind this change) is not mapped: the framework no longer shows it.
void ZentraDisplayController::onDisplayLayoutChanged(const zentra::ZentraCocoaClient& client,
                                                     const ZentraLayout& newLayout) {
    const auto current = state();
    // The client's own status is checked as well, because the state machine can lag behind a
    // disconnect that is still queued.
    if (current == ProtocolState::disconnecting || current == ProtocolState::disconnected ||
        client.status() == zentra::ZentraCocoaClient::StatusDisconnected) {
        LOG_INFO(logger, "Layout changed callback when protocol status is disconnected");
        return;
    }
    if (!newLayout) {
        LOG_WARNING(logger, "ZENTRA client layout change called, but layout is nil");
        return;
    }
    LOG_DEBUG(logger, "*** ZENTRA Received Layout : {}", describeZentraDisplayLayout(*newLayout));
    // Stops before the delegate is asked, so the viewer keeps its windows and the existing
    // mappings stay.
    if (newLayout->heads().isEmpty()) {
        LOG_INFO(logger, "ZENTRA client layout changed while layout heads count is zero");
        return;
    }
    extractDisplayMapping(*newLayout);
}

// Each window shows the head it was given, at that head's position in the
// received layout; a window without a head, a view, or with a head of another
// layout is left out without moving the others.
void ZentraDisplayController::extractDisplayMapping(const zentra::ZentraCocoaDisplayLayout& zentraLayout) {
    // The windows must carry head objects of this very instance, as headPosition() looks them up
    // by pointer. Converting the layout a second time for the lookup would match none of them.
    const auto layout = convertToDisplayLayout(zentraLayout);
    const auto delegate = this->delegate();
    if (!delegate) {
        return;
    }
    const auto windows = delegate->onDisplayLayoutReceivedFromProtocol(layout);
    if (windows.empty()) {
        LOG_WARNING(logger, "onDisplayLayoutReceivedFromProtocol failed");
        delegate->onReceivedDisplayLayoutUpdated(false);
        return;
    }
    // Read after the delegate has run, so the mapping goes to the client that is current at that
    // point.
    const auto client = fCurrentClient->get();
    if (!client) {
        LOG_WARNING(logger, "ZentraClient is nil when onDisplayLayoutChanged called");
        delegate->onReceivedDisplayLayoutUpdated(false);
        return;
    }
    QList<zentra::ZentraCocoaDisplayMapping> mappings;
    std::string mappingText;
    for (std::size_t window = 0; window < windows.size(); ++window) {
        const auto& target = windows[window];
        const auto head = target->getReceivedDisplayHead();
        const auto screenName = target->getScreenName();
        if (!head) {
            LOG_ERROR(logger, "Controller[{}] displayHead is not assigned after onDisplayLayoutReceivedFromProtocol",
                      screenName);
            continue;
        }
        // The index comes from the layout, not from the window's place in the list. With three
        // heads and a second window that has no view, the mappings are head 0 and head 2; counting
        // the mappings instead would put the third window on head 1.
        const auto headIndex = headPosition(*layout, head);
        if (!headIndex) {
            LOG_ERROR(logger, "Controller[{}] displayHead is not a head of the received layout", screenName);
            continue;
        }
        auto* view = target->getStreamingView();
        if (!view) {
            LOG_ERROR(logger, "Controller [{}] StreamingView is null after onDisplayLayoutReceivedFromProtocol",
                      screenName);
            continue;
        }
        mappings.append(zentra::ZentraCocoaDisplayMapping(view, *headIndex));
        if (!mappingText.empty()) {
            mappingText += ",\n";
        }
        const auto frame = view->geometry();
        mappingText += fmt::format("\thead[{}] {{name: {}, props: {}}} is MAPPED to taregetController[{}] {{ "
                                   "screenName: {}, screenOrigin: {},  width: {}, height: {} }}",
                                   *headIndex, head->name, describeDisplayHead(*head), window, screenName,
                                   describePoint(target->getScreenOrigin()),
                                   static_cast<std::uint32_t>(std::max(frame.width(), 0)),
                                   static_cast<std::uint32_t>(std::max(frame.height(), 0)));
    }
    LOG_INFO(
        logger,
        "==> ZENTRA Protocol Layout Received (protocol state = {} <==\nDisplayLayout:\n{}\nContentViewMapping:\n{}",
        description(state()), describeZentraDisplayLayout(zentraLayout), mappingText);
    if (const auto error = client->display()->map(mappings)) {
        // The first-layout flag is still untouched here, so after a failed mapping a later layout
        // can be the one that starts streaming.
        delegate->onReceivedDisplayLayoutUpdated(false);
        LOG_ERROR(logger, "Unable to map layout displays: {}", error->localizedDescription().toStdString());
        return;
    }
    // exchange() returns the old value, so the branch is taken once after each setUp(). The flag
    // is already up when the delegate is called, so a nested layout change cannot report ready
    // twice.
    if (!std::exchange(isFirstDisplayLayoutUpdateReceived, true)) {
        onDisplayChannelReady(*delegate);
    }
    // For the first layout this follows onDisplayChannelReady(), so the delegate hears of the
    // ready channel before the successful update.
    delegate->onReceivedDisplayLayoutUpdated(true);
}

// Streaming begins here: once per connection, when its first received layout
// has been mapped onto the viewer's windows.
void ZentraDisplayController::onDisplayChannelReady(ProtocolDisplayLayoutChangeDelegate& delegate) {
    LOG_DEBUG(logger, "onDisplayChannelReady called.");
    if (const auto client = fCurrentClient->get()) {
        LOG_INFO(logger, "Protocol state is set to Streaming");
        // Reported before the delegate's call below, together with the name of the transport the
        // client says it is using.
        reportStreaming(transportTypeName(client->info().transportType));
    } else {
        LOG_WARNING(logger, "Could not set protocol state to Streaming as zentraClient is nil.");
    }
    delegate.onDisplayChannelReady();
}

} // namespace skyloom
