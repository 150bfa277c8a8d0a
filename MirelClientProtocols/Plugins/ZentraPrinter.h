#pragma once

#include "Adapter/ProtocolNotificationHandlerDelegate.h"
#include "Plugins/Printer.h"
#include "Logging/LogManager.h"

#include <memory>

namespace zentra {
class ZentraCocoaClient;
}

namespace skyloom {

// Files printed in the remote session, over the framework client's printer: announcements go to the delegate on the
// framework's thread; fetching and discarding wait for the framework's completion, which is taken once however
// often it runs. It keeps no record of print jobs.
//
// Ownership: holds the client; the delegate weakly. The announcement callback that it registers with the framework
// holds the logger and the delegate only: were it to hold the plug-in, the client would hold itself through its
// printer and never be released.
//
// Threads: any thread; it has no mutable state.
class ZentraPrinter final : public Printer {
public:
    // Registers the announcement callback.
    ZentraPrinter(std::shared_ptr<zentra::ZentraCocoaClient> zentraClient,
                  std::weak_ptr<ProtocolNotificationHandlerDelegate> notificationHandlerDelegate);
    // A worker fetching a file may hold the last reference; the client is still let go on the main thread.
    ~ZentraPrinter() override;

    void registerFilePrintedHandler() override;
    std::optional<std::string> retrieveFile(const std::string& resourceId) override;
    void discardFile(const std::string& resourceId) override;
    void stopRetrieveFile(const std::string& resourceId) override;

private:
    LoggerPtr logger;
    std::shared_ptr<zentra::ZentraCocoaClient> _zentraClient;
    const std::weak_ptr<ProtocolNotificationHandlerDelegate> _notificationHandlerDelegate;
};

} // namespace skyloom
