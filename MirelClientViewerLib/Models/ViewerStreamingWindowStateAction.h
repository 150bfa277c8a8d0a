#pragma once

#include <string_view>

namespace skyloom {

// The commands the application can apply to the streaming window.
enum class ViewerStreamingWindowStateAction {
    minimize,
    activate,
    deactivate,
    toggleFullscreen,
    toggleFullscreenSelectedMonitors,
    toggleFullscreenAllMonitors
};

// "Minimize", "Activate", ... "ToggleFullscreenAllMonitors".
std::string_view description(ViewerStreamingWindowStateAction action);

} // namespace skyloom
