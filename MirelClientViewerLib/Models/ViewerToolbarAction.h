#pragma once

#include <optional>
#include <string_view>

namespace skyloom {

// One item or menu entry of the streaming-window toolbar; the raw value is the
// item's identifier.
enum class ViewerToolbarAction {
    apps,
    switchWindows,
    homeFolders,
    clipboard,
    microphone,
    webcam,
    preferences,
    toggleFullscreen,
    toggleFullscreenSelectedMonitors,
    toggleFullscreenAllMonitors,
    notifications,
    userProfile,
    disconnect,
    endSession,
    switchUser,
    learnMore,
    relativeMouseMode
};

// "apps", "switch-windows", ... ("profile" for userProfile).
std::string_view rawValue(ViewerToolbarAction action);
// Only an exact, case-sensitive match of a whole raw value gives an action.
std::optional<ViewerToolbarAction> viewerToolbarActionFromRawValue(std::string_view text);

} // namespace skyloom
