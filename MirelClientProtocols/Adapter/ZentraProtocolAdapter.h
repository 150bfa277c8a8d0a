#pragma once

#include "Adapter/ProtocolAVStateChangeDelegate.h"
#include "Adapter/ProtocolAdapter.h"
#include "Adapter/ProtocolCustomChannelDelegate.h"
#include "Adapter/ProtocolDisplayLayoutChangeDelegate.h"
#include "Adapter/ProtocolKeyboardShortcutDelegate.h"
#include "Adapter/ProtocolNotificationHandlerDelegate.h"
#include "Adapter/ZentraConnectSequence.h"
#include "Adapter/ZentraCurrentClient.h"
#include "Adapter/ZentraReconnectInfo.h"
#include "Configuration/ProtocolConfiguration.h"
#include "Logging/LogManager.h"
#include "State/ProtocolStateMachine.h"
#include "Types/ProtocolShortcutType.h"

#include "ZentraCocoaClient.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace skyloom {

class ZentraDisplayController;
class ZentraInputSettings;
class ZentraSessionHandlers;

// The ProtocolAdapter that drives the remote-display framework for one
// session. A facade over the parts that do the work: the connect sequence
// (attempts, retry, fallback, cancel), the display controller (layouts,
// mapping, Streaming), the session handlers (plug-ins, observers, idle
// warnings, key combinations) and the input settings (key modes, pointer,
// triggered shortcuts). What it does itself is the life of a connection on
// the main thread: starting each attempt, the steps after a connect (the
// client's handlers, Connected, the first layout request), the end of a
// connection and the release of its client.
//
// Threads: the main thread owns the session: the current client, the
// observations, and every state change. Each framework event that changes the
// session (a connect's outcome, the end of a connection, layout and display
// status changes, the client's and the smart card's status, A/V statuses)
// hops to the main thread first, so the changes arrive there in the order they
// happened and the state machine sees only moves its table allows. Events that
// touch no session state (channel status and messages, idle warnings, print
// announcements, pressed key combinations) go to the viewer on the framework's
// thread, as they arrive. openSessionAsync() blocks its caller (never the main
// thread) until the connect succeeded or finally failed; its outcome reaches
// the main thread from the framework's completion. Figures, settings, plug-ins
// and channel sends may be asked for from any thread: they read the current
// client without waiting for the main thread.
//
// Ownership: the viewer owns the adapter and is each of its delegates, so the
// delegates are held weakly; every callback handed to the framework holds the
// adapter weakly too (weak_from_this()), so the framework keeps neither alive.
class ZentraProtocolAdapter : public ProtocolAdapter, public std::enable_shared_from_this<ZentraProtocolAdapter> {
public:
    static constexpr std::chrono::nanoseconds kDefaultRetryDelay = ZentraConnectSequence::kDefaultRetryDelay;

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
    ~ZentraProtocolAdapter() override;

    // The wait before a retry on the same transport (one second); tests shorten it.
    void setRetryDelay(std::chrono::nanoseconds delay);

    std::string protocolName() const override { return "ZENTRA"; }
    std::shared_ptr<AVPlugin> avPlugin() const override;
    std::shared_ptr<FileStorage> fileStorage() const override;
    std::shared_ptr<Printer> printer() const override;
    std::shared_ptr<ProtocolDisplayLayoutChangeDelegate> getDisplayLayoutChangeDelegate() const override;
    int getMaxMonitorCount() const override { return 4; }
    void noOperation() override {}
    bool isLayoutUpdateSupported() const override { return true; }
    ProtocolState state() const override { return protocolStateMachine->getState(); }

    // Off the main thread only: a call there is refused with BlockingCallError.
    void openSessionAsync() override;
    void closeSession() override;
    std::string getTransportSelection() override;

    bool triggerRelativeMouseMode() override;
    bool isRelativeMouseModeActive() override;
    bool setCommandKeyMode(bool asCtrlKey) override;
    bool setOptionKeyMode(bool asAltKey) override;
    bool isCommandToControlEnabled() override;
    bool isOptionToAltEnabled() override;
    bool triggerShortcut(ProtocolShortcutType type, const std::string& key) override;

    // Hands the message to the framework on the caller's thread, without
    // waiting for the main thread: the data channel answers from a framework
    // callback. True when the framework took it.
    bool sendCustomChannelMessage(const std::string& channelNamespace, const std::string& name,
                                  const std::vector<std::uint8_t>& message) override;

    void requestNewLayout(bool multiScreens) override;
    bool isImageScalingActive() override;
    std::optional<QSizeF> getMaxDisplayResolution() override;
    std::optional<std::uint32_t> getMaxDisplayHeads() override;
    bool setDisplayMode(bool bestQuality) override;
    std::optional<bool> isDisplayModeBestQuality() override;

    std::uint64_t getConnectToFirstFrameDuration() override;
    std::uint64_t getLatency() override;
    std::uint64_t getFps() override;

protected:
    // The framework client of the current connection; null without one.
    std::shared_ptr<zentra::ZentraCocoaClient> currentClient() const;

private:
    using ClientPtr = ZentraCurrentClient::ClientPtr;
    using Counters = ZentraConnectSequence::Counters;

    // The current client; without one, logs the text at error level.
    ClientPtr clientOrLogError(std::string_view whenMissing) const;

    // Main-thread steps of a connection's life.
    void startAttempt(const ClientPtr& client, const ClientPtr& replaces, Counters counters,
                      const std::shared_ptr<ZentraConnectSequence::Attempt>& attempt);
    void completeConnect(const ClientPtr& client, const std::string& transport, Counters counters);
    void disconnectionCallback(std::uint32_t zentraDisconnectReason,
                               const std::weak_ptr<zentra::ZentraCocoaClient>& endingClient);
    void closeCurrentClient();
    void releaseClientResources();
    void setState(ProtocolState newState, const std::string& transport, Counters counters,
                  std::shared_ptr<ProtocolDisconnectReason> disconnectReason = nullptr);

    LoggerPtr logger;
    LoggerPtr zentraLogger;
    std::shared_ptr<ProtocolStateMachine> protocolStateMachine;
    std::shared_ptr<ProtocolConfiguration> protocolConfig;
    std::shared_ptr<ZentraCurrentClient> fCurrentClient;
    std::shared_ptr<ZentraConnectSequence> fConnectSequence;
    std::shared_ptr<ZentraDisplayController> fDisplay;
    std::shared_ptr<ZentraSessionHandlers> fHandlers;
    std::unique_ptr<ZentraInputSettings> fInput;
    // Main thread only.
    ZentraReconnectInfo reconnectInfo;
};

} // namespace skyloom
