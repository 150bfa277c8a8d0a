#pragma once

#include <optional>
#include <string>

namespace skyloom {

// Files printed in the remote session, each known by the framework's resource id (used unchanged). Announcements go
// to the notification-handler delegate.
class Printer {
public:
    virtual ~Printer() = default;

    // Registers the framework callback that announces printed files.
    virtual void registerFilePrintedHandler() = 0;
    // The local path of the fetched file, absent when the framework reports none. Makes the framework call on the
    // main thread and blocks its caller until it completes, so call it off the main thread. Throws
    // ProtocolPluginError, the framework's error unchanged.
    virtual std::optional<std::string> retrieveFile(const std::string& resourceId) = 0;
    // Drops the printed file; blocks and throws as retrieveFile does.
    virtual void discardFile(const std::string& resourceId) = 0;
    // Asks the framework to stop a fetch in progress; returns at once.
    virtual void stopRetrieveFile(const std::string& resourceId) = 0;
};

} // namespace skyloom
