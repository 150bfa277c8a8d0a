#pragma once

#include "Adapter/ProtocolCustomChannelSenderAdapter.h"
#include "Adapter/ProtocolDisplayLayoutChangeDelegate.h"
#include "Adapter/ProtocolDisplayLayoutUpdateAdapter.h"
#include "Adapter/ProtocolSessionMetricsAdapter.h"
#include "Adapter/ProtocolStateAdapter.h"
#include "Types/ProtocolShortcutType.h"

#include <memory>
#include <optional>
#include <string>

namespace skyloom {

class AVPlugin;
class FileStorage;
class Printer;

// Everything the viewer drives of one remote-display session.
class ProtocolAdapter : public ProtocolCustomChannelSenderAdapter,
                        public ProtocolDisplayLayoutUpdateAdapter,
                        public ProtocolSessionMetricsAdapter,
                        public ProtocolStateAdapter {
public:
    ~ProtocolAdapter() override = default;

    virtual std::string protocolName() const = 0;
    // The plug-ins of the current connection; null until the first successful connect.
    virtual std::shared_ptr<AVPlugin> avPlugin() const = 0;
    virtual std::shared_ptr<FileStorage> fileStorage() const = 0;
    virtual std::shared_ptr<Printer> printer() const = 0;
    // Null once the viewer that registered it is gone.
    virtual std::shared_ptr<ProtocolDisplayLayoutChangeDelegate> getDisplayLayoutChangeDelegate() const = 0;
    // The largest number of monitors a session may span.
    virtual int getMaxMonitorCount() const = 0;
    // Blocks until connected or finally failed; call it off the main thread.
    // Throws ProtocolAdapterError.
    virtual void openSessionAsync() = 0;
    virtual void closeSession() = 0;
    virtual void noOperation() = 0;
    virtual bool triggerRelativeMouseMode() = 0;
    virtual bool isRelativeMouseModeActive() = 0;
    virtual bool setDisplayMode(bool bestQuality) = 0;
    virtual std::optional<bool> isDisplayModeBestQuality() = 0;
    virtual bool setCommandKeyMode(bool asCtrlKey) = 0;
    virtual bool setOptionKeyMode(bool asAltKey) = 0;
    virtual bool isCommandToControlEnabled() = 0;
    virtual bool isOptionToAltEnabled() = 0;
    virtual bool triggerShortcut(ProtocolShortcutType type, const std::string& key) = 0;
    // "AUTO", "WEBSOCKET", "QUIC" or "(nil)".
    virtual std::string getTransportSelection() = 0;
};

} // namespace skyloom
