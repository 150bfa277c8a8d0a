#pragma once

#include "Screens/PlatformScreen.h"
#include "Screens/ScreenEntity.h"

#include <memory>
#include <optional>
#include <vector>

namespace skyloom {

// The local screens, as ScreenEntity snapshots made afresh on every call.
//
// This is the one place where the windowing system's geometry (top-left
// origin, y down) becomes the ScreenEntity frame (origin at the lower left of
// the primary screen, y up) and back. Subclasses only report the screens;
// every caller is on the main thread, as the windowing system requires.
class ScreenProvider {
public:
    virtual ~ScreenProvider() = default;

    // The screens in the windowing system's order.
    virtual std::vector<PlatformScreen> platformScreens() const = 0;
    // The primary screen; none when there is no screen.
    virtual std::optional<PlatformScreen> primaryScreen() const = 0;

    // One new entity per screen, in the windowing system's order; empty without screens.
    std::vector<std::shared_ptr<ScreenEntity>> makeScreenEntities() const;
    std::shared_ptr<ScreenEntity> makeScreenEntity(const PlatformScreen& screen) const;
    int localScreenCount() const;

    // Windowing-system geometry to a ScreenEntity frame, and back.
    ViewerRect toScreenFrame(const ViewerRect& geometry) const;
    ViewerRect toPlatformGeometry(const ViewerRect& screenFrame) const;
};

} // namespace skyloom
