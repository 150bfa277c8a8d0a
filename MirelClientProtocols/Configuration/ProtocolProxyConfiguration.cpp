/*
 * Keeps proxy values exactly as given, without checking that they fit the type, and renders them
 * as text.
 */
#include "Configuration/ProtocolProxyConfiguration.h"

#include <fmt/format.h>

namespace skyloom {

ProtocolProxyConfiguration::ProtocolProxyConfiguration(ProtocolProxyType proxyType,
                                                       std::optional<std::string> proxyHost,
                                                       std::optional<std::uint16_t> proxyPort,
                                                       std::optional<std::string> proxyUsername,
                                                       std::optional<std::string> proxyPassword)
    : proxyType(proxyType), proxyHost(std::move(proxyHost)), proxyPort(proxyPort),
      proxyUsername(std::move(proxyUsername)), proxyPassword(std::move(proxyPassword)) {}

std::string ProtocolProxyConfiguration::description() const {
    // Other types end here, so a host or port stored with them is not shown.
    if (proxyType != ProtocolProxyType::Custom) {
        return fmt::format("{{proxyType: {}}}", skyloom::description(proxyType));
    }
    // Missing values print differently, the host as "(null)" and the port as "null": "{proxyType:
    // Custom, host: (null), port: null}".
    return fmt::format("{{proxyType: {}, host: {}, port: {}}}", skyloom::description(proxyType),
                       proxyHost.value_or("(null)"), proxyPort ? std::to_string(*proxyPort) : "null");
}

} // namespace skyloom
