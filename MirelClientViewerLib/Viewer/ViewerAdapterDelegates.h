#pragma once

#include "Interfaces/IViewerManager.h"

#include <atomic>
#include <memory>

namespace skyloom {

// The viewer's callbacks as one protocol adapter holds them. Each session
// start makes a new adapter with a new set of these; when the viewer replaces
// the adapter it retires the old set, so that a late report of the replaced
// adapter (its disconnect, a layout, a channel message) no longer reaches the
// viewer, whose state now belongs to the new connection. A retired set
// answers the adapter's questions with nothing.
//
// Threads: any; the retired flag is atomic. The viewer is held weakly: it
// owns the adapter, which owns this set's callers.
class ViewerAdapterDelegates : public ProtcolStateChangeDelegate,
                               public ProtocolAVStateChangeDelegate,
                               public ProtocolCustomChannelDelegate,
                               public ProtocolDisplayLayoutChangeDelegate,
                               public ProtocolKeyboardShortcutDelegate,
                               public ProtocolNotificationHandlerDelegate {
public:
    explicit ViewerAdapterDelegates(std::weak_ptr<IViewerManager> viewer) : fViewer(std::move(viewer)) {}

    void retire() { fRetired = true; }
    bool isRetired() const { return fRetired; }

    void onProtocolStateChanged(const std::shared_ptr<ProtocolStateChange>& stateChange) override;
    void onProtocolEvent(const std::shared_ptr<ProtocolEventNotification>& notification) override;

    void onAudioStateChange(const std::shared_ptr<ProtocolAVStateChange>& stateChange) override;
    void onWebcamStateChange(const std::string& name,
                             const std::shared_ptr<ProtocolAVStateChange>& stateChange) override;
    bool isMicrophoneEnabledInSettings() override;
    std::optional<std::string> getWebcamNameFromSettings() override;

    void onCustomChannelOpened(const std::string& channelNamespace, const std::string& name) override;
    void onCustomChannelClosed(const std::string& channelNamespace, const std::string& name) override;
    void onReceivedCustomChannelMessage(const std::string& channelNamespace, const std::string& name,
                                        const std::vector<std::uint8_t>& data) override;

    void onDisplayChannelReady() override;
    std::shared_ptr<DisplayLayoutPair> getDisplayLayout(bool multiScreens) override;
    void onDisplayLayoutRequested() override;
    std::vector<std::shared_ptr<ProtocolStreamingWindow>>
    onDisplayLayoutReceivedFromProtocol(const std::shared_ptr<DisplayLayout>& layout) override;
    void onReceivedDisplayLayoutUpdated(bool succeed) override;

    void onControlAltShiftAndKeyShortcut(const std::string& key) override;
    void onControlAltAndKeyShortcut(const std::string& key) override;
    void onControlShiftAndKeyShortcut(const std::string& key) override;
    void onShiftAltAndKeyShortcut(const std::string& key) override;

    void onHandleIdleWarningNotification(std::optional<std::chrono::system_clock::time_point> date) override;
    void onHandleFilePrintedNotification(const std::string& resourceId) override;

private:
    // The viewer while this set is current; null once retired or when the viewer is gone.
    std::shared_ptr<IViewerManager> viewer() const;

    std::weak_ptr<IViewerManager> fViewer;
    std::atomic<bool> fRetired{false};
};

} // namespace skyloom
