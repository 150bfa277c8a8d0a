#pragma once

#include "Plugins/DeviceEntity.h"

#include <optional>
#include <string>
#include <vector>

namespace skyloom {

// The microphone and webcam of the current connection, as the viewer drives them. Every status is read from the
// framework at the moment of the call; commands are sent without waiting for their outcome, which comes back as a
// state change through ProtocolAVStateChangeDelegate. Call it on the main thread.
class AVPlugin {
public:
    virtual ~AVPlugin() = default;

    // Attaches the device with this id (decimal, an optional sign allowed); a blank id detaches and answers false.
    // False, changing nothing, for an id that does not parse or names no device.
    virtual bool selectWebcam(const std::string& id) = 0;
    virtual bool detachWebcam() = 0;
    // Empty while the webcam is not available at all.
    virtual std::vector<DeviceEntity> getWebcamDevices() = 0;
    // The webcam to attach when the webcam next becomes available.
    virtual void setLastWebcamDeviceName(const std::string& name) = 0;
    virtual std::optional<std::string> getAttachedWebcamName() = 0;
    virtual bool isWebcamAvailable() = 0;
    // Reserved: fixed answers (empty, false), called by nothing yet.
    virtual std::vector<DeviceEntity> avPluginRequirement6() = 0;
    virtual bool avPluginRequirement7() = 0;
    virtual bool avPluginRequirement8() = 0;
    virtual bool avPluginRequirement9() = 0;
    virtual bool avPluginRequirement10() = 0;
    virtual bool isRecordingAvailable() = 0;
    virtual bool isAudioInEnabled() = 0;
    virtual bool enableAudioIn() = 0;
    virtual bool disableAudioIn() = 0;
    virtual bool isAudioInAvailable() = 0;
};

} // namespace skyloom
