#pragma once

#include "Models/ViewerProxyType.h"

#include <cstdint>
#include <optional>
#include <string>

namespace skyloom {

// Proxy settings of one connection. Shared by reference (std::shared_ptr)
// between the application and the viewer; built on one thread, then only read.
class ViewerProxy {
public:
    // Host "" and port 0 (both present), no user name, no password.
    explicit ViewerProxy(ViewerProxyType type);

    ViewerProxyType type;
    std::optional<std::string> host;
    std::optional<std::uint16_t> port;
    std::optional<std::string> username;
    std::optional<std::string> password;

    // For logs; a password that is present is written as "xxx".
    std::string description() const;
};

} // namespace skyloom
