#include "Plugins/ProtocolPluginError.h"

#include "ZentraCocoaError.h"

#include <fmt/format.h>

namespace skyloom {

ProtocolPluginError ProtocolPluginError::fromFramework(const zentra::ZentraCocoaError& error) {
    return ProtocolPluginError(kFrameworkDomain, error.code(), error.localizedDescription().toStdString());
}

ProtocolPluginError ProtocolPluginError::noItemsAndNoError() {
    return ProtocolPluginError(kPluginDomain, -1, "No items and no error provided.");
}

std::string ProtocolPluginError::description() const {
    return fmt::format("{} {}: {}", fDomain, fCode, what());
}

ProtocolPluginError::ProtocolPluginError(std::string domain, std::int64_t code, const std::string& localizedDescription)
    : std::runtime_error(localizedDescription), fDomain(std::move(domain)), fCode(code) {}

} // namespace skyloom
