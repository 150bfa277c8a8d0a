#pragma once

#include "Adapter/ProtocolAVStateChangeDelegate.h"
#include "Adapter/ProtocolAdapter.h"
#include "Adapter/ProtocolCustomChannelDelegate.h"
#include "Adapter/ProtocolDisplayLayoutChangeDelegate.h"
#include "Adapter/ProtocolKeyboardShortcutDelegate.h"
#include "Adapter/ProtocolNotificationHandlerDelegate.h"
#include "Configuration/ProtocolConfiguration.h"
#include "Logging/LogManager.h"
#include "State/ProtocolStateMachine.h"
#include "Types/ProtocolShortcutType.h"
#include "Types/ProtocolTransportSelection.h"

#include <memory>
#include <mutex>
#include <string>

namespace skyloom {

// The ProtocolAdapter that drives the remote-display framework for one session.
// This part holds what every session shares: loggers, configuration, state
// machine, delegates, shortcuts and the plug-ins of the current connection.
// The connection life cycle, display layouts, keyboard and custom channels
// implement the remaining requirements.
//
// Ownership: the viewer owns the adapter and is each of its delegates, so the
// delegates are held weakly; callbacks handed to the framework must hold the
// adapter weakly too (weak_from_this()), or a framework that keeps a callback
// keeps the adapter, and with it the viewer's session, alive.
//
// Threads: the plug-in fields are set on the main thread after a connect and
// read from any thread, under pluginMutex.
class ZentraProtocolAdapter : public ProtocolAdapter, public std::enable_shared_from_this<ZentraProtocolAdapter> {
public:
    // Installs the framework's process-wide log callback on protocolLogger,
    // replacing that of any earlier adapter. protocolConfig is never null.
    ZentraProtocolAdapter(LoggerPtr appLogger, LoggerPtr protocolLogger,
                          std::shared_ptr<ProtocolConfiguration> protocolConfig,
                          std::weak_ptr<ProtocolCustomChannelDelegate> customChannelDelegate,
                          std::weak_ptr<ProtocolDisplayLayoutChangeDelegate> displayLayoutChangeDelegate,
                          std::weak_ptr<ProtocolAVStateChangeDelegate> avStateChangeDelegate,
                          std::weak_ptr<ProtocolKeyboardShortcutDelegate> keyboardShortcutDelegate,
                          std::weak_ptr<ProtocolNotificationHandlerDelegate> notificationHandlerDelegate,
                          std::shared_ptr<ProtocolStateMachine> protocoStateMachine, ProtocolShortcutsMap shortcutsMap);

    std::string protocolName() const override { return "ZENTRA"; }
    std::shared_ptr<AVPlugin> avPlugin() const override;
    std::shared_ptr<FileStorage> fileStorage() const override;
    std::shared_ptr<Printer> printer() const override;
    std::shared_ptr<ProtocolDisplayLayoutChangeDelegate> getDisplayLayoutChangeDelegate() const override;
    int getMaxMonitorCount() const override { return 4; }
    void noOperation() override {}
    bool isLayoutUpdateSupported() const override { return true; }
    ProtocolState state() const override { return protocolStateMachine->getState(); }

private:
    LoggerPtr logger;
    LoggerPtr zentraLogger;
    const bool isSmartcardSettingEnabled = false;
    std::shared_ptr<ProtocolStateMachine> protocolStateMachine;
    ProtocolTransportSelection initialTransportSelection;
    std::shared_ptr<ProtocolConfiguration> protocolConfig;
    std::weak_ptr<ProtocolCustomChannelDelegate> customChannelDelegate;
    std::weak_ptr<ProtocolDisplayLayoutChangeDelegate> displayLayoutChangeDelegate;
    std::weak_ptr<ProtocolKeyboardShortcutDelegate> keyboardShortcutDelegate;
    std::weak_ptr<ProtocolAVStateChangeDelegate> avStateChangeDelegate;
    std::weak_ptr<ProtocolNotificationHandlerDelegate> notificationHandlerDelegate;
    const ProtocolShortcutsMap shortcutsMap;

    mutable std::mutex pluginMutex;
    std::shared_ptr<AVPlugin> fAvPlugin;
    std::shared_ptr<FileStorage> fFileStorage;
    std::shared_ptr<Printer> fPrinter;
};

} // namespace skyloom
