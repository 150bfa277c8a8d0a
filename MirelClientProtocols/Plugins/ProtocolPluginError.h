#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zentra {
class ZentraCocoaError;
}

namespace skyloom {

// Why a printer or file-storage operation failed: the remote-display framework's error passed on with its code and
// text unchanged, or one of the few errors the plug-ins make themselves. what() is the localized description.
class ProtocolPluginError : public std::runtime_error {
public:
    static inline const std::string kFrameworkDomain = "ZentraCocoaFramework";
    static inline const std::string kPluginDomain = "ZentraError";

    static ProtocolPluginError fromFramework(const zentra::ZentraCocoaError& error);
    // A listing that brought neither entries nor an error: "ZentraError", -1.
    static ProtocolPluginError noItemsAndNoError();
    // The framework did not answer the operation in time: "ZentraError", -2.
    static ProtocolPluginError timedOut(const std::string& operation);
    // A blocking operation was called on the main thread and refused: "ZentraError", -3.
    static ProtocolPluginError blockedOnMainThread(const std::string& operation);
    // The application quit while the operation waited for the framework: "ZentraError", -4.
    static ProtocolPluginError applicationQuit(const std::string& operation);

    const std::string& domain() const { return fDomain; }
    std::int64_t code() const { return fCode; }
    std::string localizedDescription() const { return what(); }
    // The instance itself could not carry out the file operation (rather than the connection or this client).
    bool isRemoteFileFailure() const;
    // "<domain> <code>: <localized description>", for log lines.
    std::string description() const;

private:
    ProtocolPluginError(std::string domain, std::int64_t code, const std::string& localizedDescription);

    std::string fDomain;
    std::int64_t fCode;
};

} // namespace skyloom
