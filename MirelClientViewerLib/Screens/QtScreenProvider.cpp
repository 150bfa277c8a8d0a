#include "Screens/QtScreenProvider.h"

#include <QGuiApplication>
#include <QScreen>

namespace skyloom {

std::vector<PlatformScreen> QtScreenProvider::platformScreens() const {
    std::vector<PlatformScreen> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.push_back(platformScreen(*screen));
    }
    return screens;
}

std::optional<PlatformScreen> QtScreenProvider::primaryScreen() const {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr) {
        return std::nullopt;
    }
    return platformScreen(*primary);
}

PlatformScreen QtScreenProvider::platformScreen(const QScreen& screen) {
    const QRect geometry = screen.geometry();
    return {screen.name().toStdString(),
            {static_cast<double>(geometry.x()), static_cast<double>(geometry.y()),
             static_cast<double>(geometry.width()), static_cast<double>(geometry.height())},
            screen.devicePixelRatio()};
}

} // namespace skyloom
