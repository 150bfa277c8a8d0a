/*
 * Each factory pairs a kind with the payload type its accessor reads, and the private constructor
 * keeps outside code from pairing them otherwise. Calling an accessor of another type makes
 * std::get throw std::bad_variant_access.
 */
#include "ViewerModels/ViewerUserSetting.h"

namespace skyloom {

ViewerUserSetting::ViewerUserSetting(Kind kind, Value value) : fKind(kind), fValue(std::move(value)) {}

ViewerUserSetting ViewerUserSetting::rememberAVSettingsForEachSession(bool value) {
    return {Kind::rememberAVSettingsForEachSession, value};
}

ViewerUserSetting ViewerUserSetting::microphoneEnabled(bool value) {
    return {Kind::microphoneEnabled, value};
}

ViewerUserSetting ViewerUserSetting::webcamEnabled(bool value) {
    return {Kind::webcamEnabled, value};
}

ViewerUserSetting ViewerUserSetting::lastActiveWebcamName(std::string name) {
    return {Kind::lastActiveWebcamName, std::move(name)};
}

ViewerUserSetting ViewerUserSetting::displayResolution(ViewerDisplayResolution resolution) {
    return {Kind::displayResolution, std::move(resolution)};
}

// The text is carried unchecked, so a string that is no known mode passes through here unchanged.
ViewerUserSetting ViewerUserSetting::displayStreamingMode(std::string mode) {
    return {Kind::displayStreamingMode, std::move(mode)};
}

ViewerUserSetting ViewerUserSetting::keyboardOptionKeyAsAltKey(bool value) {
    return {Kind::keyboardOptionKeyAsAltKey, value};
}

ViewerUserSetting ViewerUserSetting::keyboardCommandKeyAsControlKey(bool value) {
    return {Kind::keyboardCommandKeyAsControlKey, value};
}

} // namespace skyloom
