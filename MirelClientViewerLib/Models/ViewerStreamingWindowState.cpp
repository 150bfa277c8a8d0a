/*
 * Renders the window snapshot as one line of text, flags first and size last.
 */
#include "Models/ViewerStreamingWindowState.h"

namespace skyloom {

namespace {

std::string text(bool value) {
    return value ? "true" : "false";
}

} // namespace

std::string ViewerStreamingWindowState::description() const {
    // The double space before isFullscreen is part of the text.
    return "{isVisible: " + text(isVisible) + ",  isFullscreen: " + text(isFullscreen) +
           ", isMultiMonitorMode: " + text(isMultiMonitorMode) + ", isMinimized: " + text(isMinimized) +
           ", size: " + size.description() + "}";
}

} // namespace skyloom
