#include "Windows/WindowMinimizing.h"

#include <QGuiApplication>
#include <QVariant>
#include <QWidget>

namespace skyloom {

namespace {

// Set on a window that the client minimised on Wayland, until it brings the window back.
constexpr const char* kMinimizedByTheClient = "skyloomMinimizedByTheClient";

} // namespace

bool WindowMinimizing::canBringBackMinimized() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void WindowMinimizing::minimize(QWidget& window) {
    if (!canBringBackMinimized()) {
        window.setProperty(kMinimizedByTheClient, true);
    }
    window.showMinimized();
}

void WindowMinimizing::putAway(QWidget& window) {
    if (canBringBackMinimized()) {
        window.showMinimized();
        return;
    }
    window.setProperty(kMinimizedByTheClient, false);
    window.hide();
}

// A window that has the keyboard is on screen, whatever the client remembers: the user brought it back through the
// desktop.
bool WindowMinimizing::isMinimized(const QWidget& window) {
    return window.isMinimized() ||
           (window.property(kMinimizedByTheClient).toBool() && window.isVisible() && !window.isActiveWindow());
}

void WindowMinimizing::unminimize(QWidget& window) {
    if (canBringBackMinimized() && window.isMinimized()) {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    }
}

void WindowMinimizing::bringBack(QWidget& window) {
    if (!isMinimized(window)) {
        return;
    }
    if (!canBringBackMinimized()) {
        window.setProperty(kMinimizedByTheClient, false);
        window.hide();
    }
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
}

} // namespace skyloom
