#pragma once

#include "ViewerModels/ViewerDisplayResolution.h"

#include <nlohmann/json.hpp>

#include <string>

namespace skyloom {

// The viewer's eight per-user settings that outlive a session. Shared by
// reference (std::shared_ptr) between its holders, who all see every change;
// changed only on the main thread, so it has no lock.
struct ViewerUserSettings {
    bool RememberAVSettingsForEachSession = false;
    bool MicrophoneEnabled = false;
    bool WebcamEnabled = false;
    std::string LastActiveWebcamName;
    ViewerDisplayResolution DisplayResolution = ViewerDisplayResolution::automatic();
    // A raw value of ViewerDisplayStreamingMode once set.
    std::string DisplayStreamingMode;
    bool KeyboardOptionKeyAsAltKeySetting = false;
    bool KeyboardCommandKeyAsControlKeySetting = false;
};

// A JSON object keyed by the field names; every key is required on decoding.
void to_json(nlohmann::json& json, const ViewerUserSettings& settings);
void from_json(const nlohmann::json& json, ViewerUserSettings& settings);

} // namespace skyloom
