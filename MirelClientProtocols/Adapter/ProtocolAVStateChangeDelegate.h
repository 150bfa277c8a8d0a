#pragma once

#include "Types/ProtocolAVStateChange.h"

#include <memory>
#include <optional>
#include <string>

namespace skyloom {

// The viewer's side of the microphone and webcam. State changes arrive on the main thread.
class ProtocolAVStateChangeDelegate {
public:
    virtual ~ProtocolAVStateChangeDelegate() = default;

    virtual void onAudioStateChange(const std::shared_ptr<ProtocolAVStateChange>& stateChange) = 0;
    virtual void onWebcamStateChange(const std::string& name,
                                     const std::shared_ptr<ProtocolAVStateChange>& stateChange) = 0;
    virtual bool isMicrophoneEnabledInSettings() = 0;
    virtual std::optional<std::string> getWebcamNameFromSettings() = 0;
};

} // namespace skyloom
