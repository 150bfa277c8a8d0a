#pragma once

#include "ViewerModels/ViewerSize.h"

#include <cstdint>
#include <string>

namespace skyloom {

// A snapshot of the main streaming window that the viewer hands to the
// application. A plain value: any thread may read it.
struct ViewerStreamingWindowState {
    bool isVisible = false;
    bool isFullscreen = false;
    bool isMultiMonitorMode = false;
    bool isMinimized = false;
    ViewerSize size{};
    std::int64_t windowLevel = 0;

    // "{isVisible: false,  isFullscreen: false, ..., size: (0.0, 0.0)}"; the
    // window level is not written.
    std::string description() const;
};

} // namespace skyloom
