#pragma once

#include "Adapter/ProtocolAVStateChangeDelegate.h"
#include "Plugins/AVPlugin.h"
#include "Logging/LogManager.h"
#include "ZentraCocoaObservable.h"
#include "ZentraCocoaWebcamDevice.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zentra {
class ZentraCocoaClient;
}

namespace skyloom {

// The microphone and webcam of one connection, over the framework client's audio and webcam. Besides passing the
// viewer's commands on, it reports the recording and webcam statuses to the delegate, switches the microphone on by
// itself once per connection when the user's settings ask for it, sets the playback volume to full whenever playback
// becomes available, and re-attaches the remembered webcam, by name, whenever the webcam becomes available.
//
// Ownership: holds the client; the delegate weakly (the viewer owns the adapter that owns this). Its three status
// subscriptions end with it; they refer to it weakly, though a change already queued for the main thread keeps it
// alive until handled.
//
// Threads: status changes are handed to the main thread and handled there; the viewer calls it on the main thread.
// The adapter may ask for the attached webcam's name on the framework's thread when a connection ends, so the two
// webcam fields are guarded by a mutex, which is never held while calling the framework or the delegate; the
// switch-on flag is touched on the main thread only.
class ZentraAVPlugin final : public AVPlugin, public std::enable_shared_from_this<ZentraAVPlugin> {
public:
    // Reads the microphone setting and the webcam name from the delegate, then subscribes to the three statuses.
    static std::shared_ptr<ZentraAVPlugin> make(std::shared_ptr<zentra::ZentraCocoaClient> zentraClient,
                                                std::weak_ptr<ProtocolAVStateChangeDelegate> avStateChangeDelegate);
    ~ZentraAVPlugin() override;
    ZentraAVPlugin(const ZentraAVPlugin&) = delete;
    ZentraAVPlugin& operator=(const ZentraAVPlugin&) = delete;

    // Handles each status that the connection reported before this plug-in subscribed (anything but NOTAVAILABLE)
    // as if it had just changed to it. The adapter calls it on the main thread right after making the plug-in and
    // handing it the remembered webcam name.
    void handleCurrentStatuses();

    bool selectWebcam(const std::string& id) override;
    bool detachWebcam() override;
    std::vector<DeviceEntity> getWebcamDevices() override;
    void setLastWebcamDeviceName(const std::string& name) override;
    std::optional<std::string> getAttachedWebcamName() override;
    bool isWebcamAvailable() override;
    std::vector<DeviceEntity> avPluginRequirement6() override { return {}; }
    bool avPluginRequirement7() override { return false; }
    bool avPluginRequirement8() override { return false; }
    bool avPluginRequirement9() override { return false; }
    bool avPluginRequirement10() override { return false; }
    bool isRecordingAvailable() override;
    bool isAudioInEnabled() override;
    bool enableAudioIn() override;
    bool disableAudioIn() override;
    bool isAudioInAvailable() override;

private:
    using Handler = void (ZentraAVPlugin::*)();

    ZentraAVPlugin(std::shared_ptr<zentra::ZentraCocoaClient> zentraClient,
                   std::weak_ptr<ProtocolAVStateChangeDelegate> avStateChangeDelegate);

    void subscribe();
    zentra::ZentraCocoaObservable<quint32>::Observer handOverToMain(const char* message, Handler handler);
    void onAudioCurrentStatusChanged();
    void onPlaybackStatusChanged();
    void onWebcamCurrentStatusChanged();
    std::optional<std::string> webcamNameToReattach();
    void reattachWebcam(const std::string& name);
    void attachedCurrentWebcam(const zentra::ZentraCocoaWebcamDevice& device);
    bool detachCurrentWebcam();
    std::optional<zentra::ZentraCocoaWebcamDevice> attachedWebcam() const;
    quint32 recordingStatus() const;
    quint32 webcamStatus() const;

    LoggerPtr logger;
    bool enableMicrophoneByDefault = false;
    bool _recordingStatusSet = false;
    const std::shared_ptr<zentra::ZentraCocoaClient> _zentraClient;
    const std::weak_ptr<ProtocolAVStateChangeDelegate> _avStateChangeDelegate;

    mutable std::mutex fMutex;
    std::optional<zentra::ZentraCocoaWebcamDevice> _attachedWebcam;
    std::optional<std::string> _lastWebcamDeviceName;

    std::shared_ptr<zentra::ZentraCocoaObservation> _audioStatusObserver;
    std::shared_ptr<zentra::ZentraCocoaObservation> _playbackStatusObserver;
    std::shared_ptr<zentra::ZentraCocoaObservation> _videoStatusObserver;
};

} // namespace skyloom
