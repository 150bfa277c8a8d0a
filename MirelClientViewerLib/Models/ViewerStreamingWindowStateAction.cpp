/*
 * Gives each window command a fixed name; there is no way back from name to command here.
 */
#include "Models/ViewerStreamingWindowStateAction.h"

namespace skyloom {

std::string_view description(ViewerStreamingWindowStateAction action) {
    // Without a default label, compilers that check enum switches can report a command that has no
    // name yet.
    switch (action) {
    case ViewerStreamingWindowStateAction::minimize:
        return "Minimize";
    case ViewerStreamingWindowStateAction::activate:
        return "Activate";
    case ViewerStreamingWindowStateAction::deactivate:
        return "Deactivate";
    case ViewerStreamingWindowStateAction::toggleFullscreen:
        return "ToggleFullscreen";
    case ViewerStreamingWindowStateAction::toggleFullscreenSelectedMonitors:
        return "ToggleFullscreenSelectedMonitors";
    case ViewerStreamingWindowStateAction::toggleFullscreenAllMonitors:
        return "ToggleFullscreenAllMonitors";
    }
    // Only for values outside the enumerators.
    return "Unknown";
}

} // namespace skyloom
