#pragma once

#include "ViewerModels/ViewerDisplayResolution.h"

#include <string>
#include <variant>

namespace skyloom {

// One change of a persisted viewer setting: which setting, and its new value.
// The payload's type follows the kind: a Boolean, a text or a resolution.
class ViewerUserSetting {
public:
    // In this order; the first three after the remember flag are the audio and
    // video settings, the only ones that depend on it.
    enum class Kind {
        rememberAVSettingsForEachSession,
        microphoneEnabled,
        webcamEnabled,
        lastActiveWebcamName,
        displayResolution,
        displayStreamingMode,
        keyboardOptionKeyAsAltKey,
        keyboardCommandKeyAsControlKey
    };

    static ViewerUserSetting rememberAVSettingsForEachSession(bool value);
    static ViewerUserSetting microphoneEnabled(bool value);
    static ViewerUserSetting webcamEnabled(bool value);
    static ViewerUserSetting lastActiveWebcamName(std::string name);
    static ViewerUserSetting displayResolution(ViewerDisplayResolution resolution);
    // The raw value of a ViewerDisplayStreamingMode.
    static ViewerUserSetting displayStreamingMode(std::string mode);
    static ViewerUserSetting keyboardOptionKeyAsAltKey(bool value);
    static ViewerUserSetting keyboardCommandKeyAsControlKey(bool value);

    Kind kind() const { return fKind; }
    // The payload of the Boolean kinds.
    bool boolValue() const { return std::get<bool>(fValue); }
    // The payload of lastActiveWebcamName and displayStreamingMode.
    const std::string& textValue() const { return std::get<std::string>(fValue); }
    // The payload of displayResolution.
    const ViewerDisplayResolution& resolutionValue() const { return std::get<ViewerDisplayResolution>(fValue); }

private:
    using Value = std::variant<bool, std::string, ViewerDisplayResolution>;
    ViewerUserSetting(Kind kind, Value value);

    Kind fKind;
    Value fValue;
};

} // namespace skyloom
