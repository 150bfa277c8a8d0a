#pragma once

#include "Screens/ScreenProvider.h"

class QRect;
class QScreen;

namespace skyloom {

// The screens of the running application, from QGuiApplication.
class QtScreenProvider : public ScreenProvider {
public:
    std::vector<PlatformScreen> platformScreens() const override;
    std::optional<PlatformScreen> primaryScreen() const override;

    // The name, geometry (ScreenFit::geometry), device-pixel ratio and free area (ScreenFit::freeArea) of one screen,
    // in the logical pixels of the windows shown on it.
    static PlatformScreen platformScreen(const QScreen& screen);
    // A windowing-system rectangle as a ViewerRect, unchanged.
    static ViewerRect toViewerRect(const QRect& rect);
};

} // namespace skyloom
