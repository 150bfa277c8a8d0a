#pragma once

#include "Configuration/ProtocolProxyType.h"

#include <cstdint>
#include <optional>
#include <string>

namespace skyloom {

// Proxy settings of a connection. Host and port are used by a Custom proxy
// only. Filled on one thread and read afterwards; not synchronised.
class ProtocolProxyConfiguration {
public:
    ProtocolProxyConfiguration(ProtocolProxyType proxyType, std::optional<std::string> proxyHost,
                               std::optional<std::uint16_t> proxyPort, std::optional<std::string> proxyUsername,
                               std::optional<std::string> proxyPassword);

    // "{proxyType: Custom, host: h, port: 8080}" for a Custom proxy, else
    // "{proxyType: System}". Never shows the user name or password.
    std::string description() const;

    ProtocolProxyType proxyType;
    std::optional<std::string> proxyHost;
    std::optional<std::uint16_t> proxyPort;
    std::optional<std::string> proxyUsername;
    std::optional<std::string> proxyPassword;
};

} // namespace skyloom
