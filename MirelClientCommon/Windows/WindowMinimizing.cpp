#include "Windows/WindowMinimizing.h"

#include <QGuiApplication>
#include <QWidget>

namespace skyloom {

bool WindowMinimizing::canBringBackMinimized() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void WindowMinimizing::putAway(QWidget& window) {
    if (canBringBackMinimized()) {
        window.showMinimized();
        return;
    }
    window.hide();
}

void WindowMinimizing::unminimize(QWidget& window) {
    if (canBringBackMinimized() && window.isMinimized()) {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    }
}

void WindowMinimizing::bringBack(QWidget& window) {
    if (!window.isMinimized()) {
        return;
    }
    if (!canBringBackMinimized()) {
        window.hide();
    }
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
}

} // namespace skyloom
