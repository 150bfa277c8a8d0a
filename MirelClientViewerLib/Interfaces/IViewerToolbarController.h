#pragma once

#include "Models/ViewerConfiguration.h"
#include "Plugins/DeviceEntity.h"

#include <memory>
#include <string>
#include <vector>

namespace skyloom {

// What the streaming-window toolbar asks about the session to draw its items.
// Main thread.
class IViewerToolbarController {
public:
    virtual ~IViewerToolbarController() = default;

    virtual std::shared_ptr<ViewerConfiguration> getViewerConfiguration() const = 0;
    // A label in the user's language, or the default.
    virtual std::string translate(const std::string& key, const std::string& defaultText) const = 0;
    virtual std::vector<DeviceEntity> getWebcamDevices() = 0;
    virtual bool attachWebcam(const std::string& id) = 0;
    virtual bool detachWebcam() = 0;
    virtual bool isWebcamEnabled() = 0;
    virtual bool isWebcamAvailable() = 0;
    virtual bool isMicrophoneAvailable() = 0;
    virtual bool isMicrophoneEnabled() = 0;
    // Whether the session's main streaming window is full screen.
    virtual bool isFullscreen() = 0;
    virtual bool isAutomaticDisplayResolution() = 0;
    virtual bool hasNotifications() = 0;
};

} // namespace skyloom
