/*
 * Builds the errors that printer and file-storage calls throw, each from a factory that fixes its
 * domain and code. The domain tells a framework failure from one made by the client, whose codes
 * run from -1 to -4.
 */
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

ProtocolPluginError ProtocolPluginError::timedOut(const std::string& operation) {
    return ProtocolPluginError(kPluginDomain, -2, operation + " got no answer in time.");
}

ProtocolPluginError ProtocolPluginError::blockedOnMainThread(const std::string& operation) {
    return ProtocolPluginError(kPluginDomain, -3,
                               operation + " waits for the framework and cannot run on the main thread.");
}

ProtocolPluginError ProtocolPluginError::applicationQuit(const std::string& operation) {
    return ProtocolPluginError(kPluginDomain, -4, operation + " was ended because the application quit.");
}

// The domain is compared as well as the code, because a number has its meaning only within its own
// domain.
bool ProtocolPluginError::isRemoteFileFailure() const {
    return fDomain == kFrameworkDomain &&
           fCode == static_cast<std::int64_t>(zentra::ZentraCocoaErrorCode::RemoteFileFailed);
}

// For example, timedOut("Download") reads "ZentraError -2: Download got no answer in time."
std::string ProtocolPluginError::description() const {
    return fmt::format("{} {}: {}", fDomain, fCode, what());
}

ProtocolPluginError::ProtocolPluginError(std::string domain, std::int64_t code, const std::string& localizedDescription)
    : std::runtime_error(localizedDescription), fDomain(std::move(domain)), fCode(code) {}

} // namespace skyloom
