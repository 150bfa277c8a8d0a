#include "Models/ViewerProxy.h"

namespace skyloom {

namespace {

std::string optionalText(const std::optional<std::string>& text) {
    return text ? *text : "nil";
}

std::string proxyTypeText(ViewerProxyType type) {
    switch (type) {
    case ViewerProxyType::none:
        return "none";
    case ViewerProxyType::system:
        return "system";
    case ViewerProxyType::http:
        return "http";
    }
    return "none";
}

} // namespace

ViewerProxy::ViewerProxy(ViewerProxyType type) : type(type), host(""), port(0) {}

std::string ViewerProxy::description() const {
    return "{ type: " + proxyTypeText(type) + ", host: " + optionalText(host) +
           ", port: " + (port ? std::to_string(*port) : "nil") + ", username: " + optionalText(username) +
           ", password: " + (password ? "xxx" : "nil") + " }";
}

} // namespace skyloom
