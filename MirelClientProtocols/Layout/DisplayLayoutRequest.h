#pragma once

#include "Types/FullScreenMode.h"

#include <QSizeF>

#include <optional>

namespace skyloom {

// The arrangement the viewer wants: full-screen mode and, unless the layout
// follows the windows and screens, a fixed resolution. Immutable.
class DisplayLayoutRequest {
public:
    DisplayLayoutRequest(FullScreenMode fullscreenMode, std::optional<QSizeF> requestedResolution)
        : fFullscreenMode(fullscreenMode), fRequestedResolution(requestedResolution) {}

    FullScreenMode fullscreenMode() const { return fFullscreenMode; }
    std::optional<QSizeF> requestedResolution() const { return fRequestedResolution; }
    bool isAutomaticResolution() const { return !fRequestedResolution.has_value(); }

private:
    FullScreenMode fFullscreenMode;
    std::optional<QSizeF> fRequestedResolution;
};

} // namespace skyloom
