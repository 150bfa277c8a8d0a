#pragma once

#include "Screens/ScreenProvider.h"

class QScreen;

namespace skyloom {

// The screens of the running application, from QGuiApplication.
class QtScreenProvider : public ScreenProvider {
public:
    std::vector<PlatformScreen> platformScreens() const override;
    std::optional<PlatformScreen> primaryScreen() const override;

    // The name, geometry and device-pixel ratio of one screen.
    static PlatformScreen platformScreen(const QScreen& screen);
};

} // namespace skyloom
