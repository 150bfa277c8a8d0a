/*
 * Builds proxy settings from a kind alone and renders them as one line of text.
 */
#include "Models/ViewerProxy.h"

#include "Utilities/StringExtensions.h"

namespace skyloom {

namespace {

std::string proxyTypeText(ViewerProxyType type) {
    switch (type) {
    case ViewerProxyType::none:
        return "none";
    case ViewerProxyType::system:
        return "system";
    case ViewerProxyType::http:
        return "http";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "none";
}

} // namespace

ViewerProxy::ViewerProxy(ViewerProxyType type) : type(type), host(""), port(0) {}

std::string ViewerProxy::description() const {
    // The port reads "nil" only when absent; a newly built proxy shows 0.
    return "{ type: " + proxyTypeText(type) + ", host: " + textOrNil(host) +
           ", port: " + (port ? std::to_string(*port) : "nil") + ", username: " + textOrNil(username) +
           ", password: " + (password ? "xxx" : "nil") + " }";
}

} // namespace skyloom
