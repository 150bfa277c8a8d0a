/*
 * Forwards the protocol adapter's reports and questions to the viewer on the thread they arrive
 * on. Each method first asks viewer() for a target; without one, a report is dropped and a
 * question gets a neutral answer such as false, no value, a null layout or an empty list. The
 * forwarding adds no state of its own: the retired flag and the weak viewer pointer decide
 * everything.
 */
#include "Viewer/ViewerAdapterDelegates.h"

namespace skyloom {

// The flag is read once per call, so a retire that comes after this check stops the next report,
// not the one already being forwarded.
std::shared_ptr<IViewerManager> ViewerAdapterDelegates::viewer() const {
    return fRetired ? nullptr : fViewer.lock();
}

void ViewerAdapterDelegates::onProtocolStateChanged(const std::shared_ptr<ProtocolStateChange>& stateChange) {
    // The strong pointer keeps the viewer alive until the forwarded call returns, even if its last
    // other owner lets go meanwhile; the viewer's destructor then runs on this thread.
    if (const auto target = viewer()) {
        target->onProtocolStateChanged(stateChange);
    }
}

void ViewerAdapterDelegates::onProtocolEvent(const std::shared_ptr<ProtocolEventNotification>& notification) {
    if (const auto target = viewer()) {
        target->onProtocolEvent(notification);
    }
}

void ViewerAdapterDelegates::onAudioStateChange(const std::shared_ptr<ProtocolAVStateChange>& stateChange) {
    if (const auto target = viewer()) {
        target->onAudioStateChange(stateChange);
    }
}

void ViewerAdapterDelegates::onWebcamStateChange(const std::string& name,
                                                 const std::shared_ptr<ProtocolAVStateChange>& stateChange) {
    if (const auto target = viewer()) {
        target->onWebcamStateChange(name, stateChange);
    }
}

bool ViewerAdapterDelegates::isMicrophoneEnabledInSettings() {
    const auto target = viewer();
    // A retired set reports the microphone as off, so a replaced adapter gets no consent from the
    // settings of the current session.
    return target && target->isMicrophoneEnabledInSettings();
}

std::optional<std::string> ViewerAdapterDelegates::getWebcamNameFromSettings() {
    const auto target = viewer();
    // No value can come from the viewer itself or from its absence; the caller cannot tell the two
    // apart.
    return target ? target->getWebcamNameFromSettings() : std::nullopt;
}

void ViewerAdapterDelegates::onCustomChannelOpened(const std::string& channelNamespace, const std::string& name) {
    if (const auto target = viewer()) {
        target->onCustomChannelOpened(channelNamespace, name);
    }
}

void ViewerAdapterDelegates::onCustomChannelClosed(const std::string& channelNamespace, const std::string& name) {
    if (const auto target = viewer()) {
        target->onCustomChannelClosed(channelNamespace, name);
    }
}

void ViewerAdapterDelegates::onReceivedCustomChannelMessage(const std::string& channelNamespace,
                                                            const std::string& name,
                                                            const std::vector<std::uint8_t>& data) {
    // The bytes are passed on by reference, without a copy or a thread change here; the reference
    // is good only as long as the caller's buffer is.
    if (const auto target = viewer()) {
        target->onReceivedCustomChannelMessage(channelNamespace, name, data);
    }
}

void ViewerAdapterDelegates::onDisplayChannelReady() {
    if (const auto target = viewer()) {
        target->onDisplayChannelReady();
    }
}

std::shared_ptr<DisplayLayoutPair> ViewerAdapterDelegates::getDisplayLayout(bool multiScreens) {
    const auto target = viewer();
    // A null layout is a possible answer once the set is retired, so callers have to check for it
    // before use.
    return target ? target->getDisplayLayout(multiScreens) : nullptr;
}

void ViewerAdapterDelegates::onDisplayLayoutRequested() {
    if (const auto target = viewer()) {
        target->onDisplayLayoutRequested();
    }
}

std::vector<std::shared_ptr<ProtocolStreamingWindow>>
ViewerAdapterDelegates::onDisplayLayoutReceivedFromProtocol(const std::shared_ptr<DisplayLayout>& layout) {
    const auto target = viewer();
    // With no target the list is empty, so a late layout yields no streaming windows for the
    // replaced adapter.
    return target ? target->onDisplayLayoutReceivedFromProtocol(layout)
                  : std::vector<std::shared_ptr<ProtocolStreamingWindow>>{};
}

void ViewerAdapterDelegates::onReceivedDisplayLayoutUpdated(bool succeed) {
    if (const auto target = viewer()) {
        target->onReceivedDisplayLayoutUpdated(succeed);
    }
}

void ViewerAdapterDelegates::onControlAltShiftAndKeyShortcut(const std::string& key) {
    if (const auto target = viewer()) {
        target->onControlAltShiftAndKeyShortcut(key);
    }
}

void ViewerAdapterDelegates::onControlAltAndKeyShortcut(const std::string& key) {
    if (const auto target = viewer()) {
        target->onControlAltAndKeyShortcut(key);
    }
}

void ViewerAdapterDelegates::onControlShiftAndKeyShortcut(const std::string& key) {
    if (const auto target = viewer()) {
        target->onControlShiftAndKeyShortcut(key);
    }
}

void ViewerAdapterDelegates::onShiftAltAndKeyShortcut(const std::string& key) {
    if (const auto target = viewer()) {
        target->onShiftAltAndKeyShortcut(key);
    }
}

void ViewerAdapterDelegates::onHandleIdleWarningNotification(
    std::optional<std::chrono::system_clock::time_point> date) {
    // An empty date is forwarded like any other; only a missing viewer holds the warning back.
    if (const auto target = viewer()) {
        target->onHandleIdleWarningNotification(date);
    }
}

void ViewerAdapterDelegates::onHandleFilePrintedNotification(const std::string& resourceId) {
    if (const auto target = viewer()) {
        target->onHandleFilePrintedNotification(resourceId);
    }
}

} // namespace skyloom
