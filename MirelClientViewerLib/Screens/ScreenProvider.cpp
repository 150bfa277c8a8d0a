/*
 * Converts between the top-left, y-down geometry of the windowing system and the lower-left, y-up
 * frames of ScreenEntity. Both directions measure from the primary screen, which is asked for anew
 * on each call, so a round trip gives back the same rectangle only while the primary screen stays
 * the same.
 */
#include "Screens/ScreenProvider.h"

namespace skyloom {

namespace {

// The primary screen's geometry: its top-left corner becomes x = 0 and its
// bottom edge y = 0. The zero rectangle without screens.
ViewerRect primaryGeometry(const std::optional<PlatformScreen>& primary) {
    return primary ? primary->geometry : ViewerRect{};
}

} // namespace

std::vector<std::shared_ptr<ScreenEntity>> ScreenProvider::makeScreenEntities() const {
    std::vector<std::shared_ptr<ScreenEntity>> entities;
    for (const auto& screen : platformScreens()) {
        entities.push_back(makeScreenEntity(screen));
    }
    return entities;
}

std::shared_ptr<ScreenEntity> ScreenProvider::makeScreenEntity(const PlatformScreen& screen) const {
    const auto frame = toScreenFrame(screen.geometry);
    // The primary screen's own lower-left corner converts to (0, 0). Another screen with the same
    // corner, such as a mirror, is marked primary too.
    const bool isPrimary = frame.minX() == 0 && frame.minY() == 0;
    return std::make_shared<ScreenEntity>(screen.name, frame, isPrimary, screenRotationForFrame(frame),
                                          screen.devicePixelRatio);
}

int ScreenProvider::localScreenCount() const {
    return static_cast<int>(platformScreens().size());
}

ViewerRect ScreenProvider::toScreenFrame(const ViewerRect& geometry) const {
    const auto primary = primaryGeometry(primaryScreen());
    const double primaryBottom = primary.y + primary.height;
    // With a 1920 x 1080 primary at (0, 0), a 1280 x 1024 screen at (1920, 0) gets x = 1920 and y
    // = 1080 - (0 + 1024) = 56.
    return {geometry.x - primary.x, primaryBottom - (geometry.y + geometry.height), geometry.width, geometry.height};
}

ViewerRect ScreenProvider::toPlatformGeometry(const ViewerRect& screenFrame) const {
    const auto primary = primaryGeometry(primaryScreen());
    const double primaryBottom = primary.y + primary.height;
    // The inverse of toScreenFrame: y = 56 and height 1024 give 1080 - (56 + 1024) = 0 again.
    return {screenFrame.x + primary.x, primaryBottom - (screenFrame.y + screenFrame.height), screenFrame.width,
            screenFrame.height};
}

} // namespace skyloom
