#include "Windows/WindowActivation.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QWidget>
#include <QtGlobal>

#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace skyloom {

namespace {

// Read by the toolkit's Wayland shell when a window asks for the keyboard, and taken out once used.
constexpr const char* kTokenVariable = "XDG_ACTIVATION_TOKEN";
constexpr const char* kStartupIdVariable = "DESKTOP_STARTUP_ID";

// The compositor's activation interface.
constexpr const char* kActivationInterface = "xdg_activation_v1";

bool isWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void globalAnnounced(void* data, wl_registry* /*registry*/, uint32_t /*name*/, const char* interface,
                     uint32_t /*version*/) {
    if (std::strcmp(interface, kActivationInterface) == 0) {
        *static_cast<bool*>(data) = true;
    }
}

void globalRemoved(void* /*data*/, wl_registry* /*registry*/, uint32_t /*name*/) {}

// The compositor's interfaces are read on a queue of this query's own, so that the toolkit, which reads the same
// connection, dispatches none of its answers.
bool compositorOffersActivation() {
    auto* native = QGuiApplication::platformNativeInterface();
    auto* display =
        native ? static_cast<wl_display*>(native->nativeResourceForIntegration(QByteArrayLiteral("wl_display")))
               : nullptr;
    if (!display) {
        return false;
    }
    bool offered = false;
    auto* queue = wl_display_create_queue(display);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    auto* registry = wl_display_get_registry(wrapper);
    static const wl_registry_listener listener{globalAnnounced, globalRemoved};
    wl_registry_add_listener(registry, &listener, &offered);
    wl_display_roundtrip_queue(display, queue);
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapper);
    wl_event_queue_destroy(queue);
    return offered;
}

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
    if (token.empty() || !isWayland()) {
        window.activateWindow();
        return;
    }
    qputenv(kTokenVariable, QByteArray::fromStdString(token));
    window.activateWindow();
    qunsetenv(kTokenVariable);
}

// A compositor's interfaces stay as they are for the life of the connection.
bool WindowActivation::comesForwardWhenAsked() {
    static const bool comesForward = !isWayland() || compositorOffersActivation();
    return comesForward;
}

} // namespace skyloom
