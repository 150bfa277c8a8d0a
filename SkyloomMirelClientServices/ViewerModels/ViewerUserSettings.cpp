/*
 * Writes the eight settings to a flat JSON object and reads them back under the same keys. The key
 * strings are repeated in both functions, so a renamed key must change in both or saved objects no
 * longer decode.
 */
#include "ViewerModels/ViewerUserSettings.h"

#include "Utilities/JsonFields.h"

namespace skyloom {

void to_json(nlohmann::json& json, const ViewerUserSettings& settings) {
    json = nlohmann::json::object();
    json["RememberAVSettingsForEachSession"] = settings.RememberAVSettingsForEachSession;
    json["MicrophoneEnabled"] = settings.MicrophoneEnabled;
    json["WebcamEnabled"] = settings.WebcamEnabled;
    json["LastActiveWebcamName"] = settings.LastActiveWebcamName;
    // Uses the resolution's own to_json, so this value is a nested object with name, tag and size.
    json["DisplayResolution"] = settings.DisplayResolution;
    json["DisplayStreamingMode"] = settings.DisplayStreamingMode;
    json["KeyboardOptionKeyAsAltKeySetting"] = settings.KeyboardOptionKeyAsAltKeySetting;
    json["KeyboardCommandKeyAsControlKeySetting"] = settings.KeyboardCommandKeyAsControlKeySetting;
}

void from_json(const nlohmann::json& json, ViewerUserSettings& settings) {
    json::requireObject(json, "ViewerUserSettings");
    // The defaults in this local don't stand in for missing keys, since every field is read as
    // required. It exists so that a read that throws halfway leaves the caller's settings
    // untouched.
    ViewerUserSettings decoded;
    json::readRequired(json, "RememberAVSettingsForEachSession", decoded.RememberAVSettingsForEachSession);
    json::readRequired(json, "MicrophoneEnabled", decoded.MicrophoneEnabled);
    json::readRequired(json, "WebcamEnabled", decoded.WebcamEnabled);
    json::readRequired(json, "LastActiveWebcamName", decoded.LastActiveWebcamName);
    json::readRequired(json, "DisplayResolution", decoded.DisplayResolution);
    json::readRequired(json, "DisplayStreamingMode", decoded.DisplayStreamingMode);
    json::readRequired(json, "KeyboardOptionKeyAsAltKeySetting", decoded.KeyboardOptionKeyAsAltKeySetting);
    json::readRequired(json, "KeyboardCommandKeyAsControlKeySetting", decoded.KeyboardCommandKeyAsControlKeySetting);
    settings = std::move(decoded);
}

} // namespace skyloom
