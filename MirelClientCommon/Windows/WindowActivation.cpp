#include "Windows/WindowActivation.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QWidget>
#include <QtGlobal>

#include <algorithm>
#include <utility>

namespace skyloom {

namespace {

// Read by the toolkit's Wayland shell when a window asks for the keyboard, and taken out once used.
constexpr const char* kTokenVariable = "XDG_ACTIVATION_TOKEN";
constexpr const char* kStartupIdVariable = "DESKTOP_STARTUP_ID";

std::string& heldToken() {
    static std::string token;
    return token;
}

} // namespace

bool WindowActivation::isToken(std::string_view text) {
    return !text.empty() && text.size() <= kLongestToken &&
           std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < '\x7f'; });
}

std::optional<std::string> WindowActivation::launcherToken() {
    for (const char* variable : {kTokenVariable, kStartupIdVariable}) {
        const auto value = qgetenv(variable).toStdString();
        if (isToken(value)) {
            return value;
        }
    }
    return std::nullopt;
}

void WindowActivation::withToken(const std::string& token, const std::function<void()>& bringForward) {
    heldToken() = isToken(token) ? token : std::string();
    const auto drop = qScopeGuard([] { heldToken().clear(); });
    bringForward();
}

// The variable is set only for the request: the programs the client starts later (a browser) never inherit it.
void WindowActivation::activate(QWidget& window) {
    window.raise();
    const auto token = std::exchange(heldToken(), {});
    if (token.empty() || !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        window.activateWindow();
        return;
    }
    qputenv(kTokenVariable, QByteArray::fromStdString(token));
    window.activateWindow();
    qunsetenv(kTokenVariable);
}

} // namespace skyloom
