/*
 * Reads the screens from QGuiApplication and passes each through the same conversion, so the
 * primary screen and its entry in the list get their geometry in the same way.
 */
#include "Screens/QtScreenProvider.h"

#include "Windows/ScreenFit.h"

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
    // Qt has no primary screen while none is connected; ScreenProvider then converts against the
    // zero rectangle.
    if (primary == nullptr) {
        return std::nullopt;
    }
    return platformScreen(*primary);
}

ViewerRect QtScreenProvider::toViewerRect(const QRect& rect) {
    // Takes the width and not QRect::right(), which is one less than x + width: 1919 for a screen
    // 1920 wide at x = 0.
    return {static_cast<double>(rect.x()), static_cast<double>(rect.y()), static_cast<double>(rect.width()),
            static_cast<double>(rect.height())};
}

PlatformScreen QtScreenProvider::platformScreen(const QScreen& screen) {
    return {screen.name().toStdString(), toViewerRect(ScreenFit::geometry(screen)), screen.devicePixelRatio(),
            toViewerRect(ScreenFit::freeArea(screen))};
}

} // namespace skyloom
