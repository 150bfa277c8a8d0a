#pragma once

#include "Adapter/ProtocolAVStateChangeDelegate.h"
#include "Adapter/ProtocolAdapter.h"
#include "Adapter/ProtocolCustomChannelDelegate.h"
#include "Adapter/ProtocolDisplayLayoutChangeDelegate.h"
#include "Adapter/ProtocolKeyboardShortcutDelegate.h"
#include "Adapter/ProtocolNotificationHandlerDelegate.h"
#include "Adapter/ZentraConnectAttempts.h"
#include "Adapter/ZentraReconnectInfo.h"
#include "Configuration/ProtocolConfiguration.h"
#include "Logging/LogManager.h"
#include "State/ProtocolStateMachine.h"
#include "Types/ProtocolConnectCancelledError.h"
#include "Types/ProtocolShortcutType.h"
#include "Types/ProtocolTransportSelection.h"

#include "ZentraCocoaClient.h"
#include "ZentraCocoaDisplay.h"
#include "ZentraCocoaDisplayLayout.h"
#include "ZentraCocoaKeyboard.h"
#include "ZentraCocoaObservation.h"
#include "ZentraCocoaProxyConfig.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skyloom {

// The ProtocolAdapter that drives the remote-display framework for one session:
// the connect with its retry and fallback from QUIC to WebSocket, the steps
// after a connect (handlers, Connected, the first layout request), the end of
// a connection, display layouts and settings, keyboard modes and shortcuts,
// the pointer, idle warnings and custom channels.
//
// Connect sequence: openSessionAsync() blocks its caller (never the main
// thread) until the connect succeeded or finally failed. Each attempt is
// issued on the main thread; a failed attempt is retried once on the same
// transport after a wait, a QUIC client falls back to WebSocket (at once on
// code 8), and the last failure is thrown. closeSession() stops the sequence:
// a retry wait ends at once, and no further attempt, retry or fallback is
// made once the user closed; the sequence then fails with
// ProtocolConnectCancelledError. A framework connect whose main-thread step
// finds the client gone still completes, with a failure. The end of an
// earlier connection whose client a newer one has replaced is ignored.
//
// Display: Streaming begins when the first layout received on a connection
// has been mapped onto the viewer's windows. Each window shows the head it
// was given, at that head's position in the received layout, whatever the
// other windows lack.
//
// Ownership: the viewer owns the adapter and is each of its delegates, so the
// delegates are held weakly; every callback handed to the framework holds the
// adapter weakly too (weak_from_this()), so the framework keeps neither alive.
//
// Threads: the connect task, the main thread and the framework's thread all
// touch the adapter's fields; fMutex guards every mutable field. It is never
// held while calling the framework, the state machine or a delegate, so none
// of them can call back into a held lock. Widgets, display mappings and the
// steps after a connect run on the main thread; a custom-channel send from
// another thread waits for the main thread's answer. Only one
// openSessionAsync() may run at a time.
class ZentraProtocolAdapter : public ProtocolAdapter, public std::enable_shared_from_this<ZentraProtocolAdapter> {
public:
    static constexpr std::chrono::nanoseconds kDefaultRetryDelay = std::chrono::seconds(1);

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

    // Blocks until the main thread has handed the message to the framework;
    // true when the framework took it.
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
    using ClientPtr = std::shared_ptr<zentra::ZentraCocoaClient>;
    using ObservationPtr = std::shared_ptr<zentra::ZentraCocoaObservation>;

    // What one framework connect reported: no error, an error, or (clientGone)
    // no client left to connect when the main-thread step ran.
    struct ConnectOutcome {
        std::optional<zentra::ZentraCocoaError> error;
        bool clientGone = false;
    };
    struct ConnectCounters {
        bool isFallbackConnection;
        std::int64_t retriesBeforeFallback;
    };

    // The current client; without one, logs the text at error level.
    ClientPtr clientOrLogError(std::string_view whenMissing) const;

    // Connection life cycle.
    ClientPtr createZentraClient(const ProtocolConfiguration& config, ProtocolTransportSelection selection);
    std::shared_ptr<const zentra::ZentraCocoaProxyConfig> makeProxyConfig() const;
    void attachCustomChannels(zentra::ZentraCocoaClient& client) const;
    void connectAsync();
    ConnectOutcome connectAsync(const zentra::ZentraCocoaSessionTarget& target,
                                const std::optional<QString>& extensionData);
    static void settle(std::promise<ConnectOutcome>& done, ConnectOutcome outcome);
    zentra::ZentraCocoaClient::DisconnectionHandler disconnectionHandler(const ClientPtr& client);
    void onConnectSucceed(const ClientPtr& client, std::uint32_t transportSelection);
    void completeConnect(const ClientPtr& client, const std::string& transport, ConnectCounters counters);
    // Returns when the sequence goes on with another attempt; throws when it ends.
    void onConnectFailed(const zentra::ZentraCocoaError& error, std::uint32_t transportSelection);
    void fallBackToWebSocket();
    void waitBeforeRetry();
    void throwIfClosed();
    ProtocolConnectCancelledError connectCancelled() const;
    void resetCounters();
    ConnectCounters counters() const;
    void disconnectionCallback(std::uint32_t zentraDisconnectReason,
                               const std::weak_ptr<zentra::ZentraCocoaClient>& endingClient);
    void releaseClientResources();
    void releaseClientResources(const ClientPtr& endedClient, bool keepNewerClient);
    void unmapDisplays(const ClientPtr& client);
    void setState(ProtocolState newState, const std::string& transport, ConnectCounters counters,
                  std::shared_ptr<ProtocolDisconnectReason> disconnectReason = nullptr);

    // Display layouts.
    using ZentraLayout = std::optional<zentra::ZentraCocoaDisplayLayout>;
    void sendRequestNewLayout(zentra::ZentraCocoaDisplay& display, const DisplayLayout& newLayout);
    // The observations of the display's layout and status.
    std::pair<ObservationPtr, ObservationPtr> setupDisplayHandlers(const ClientPtr& client);
    void onDisplayLayoutChanged(zentra::ZentraCocoaDisplay& display, const ZentraLayout& oldLayout,
                                const ZentraLayout& newLayout);
    void extractDisplayMapping(const zentra::ZentraCocoaDisplayLayout& zentraLayout);
    void onDisplayChannelReady(ProtocolDisplayLayoutChangeDelegate& delegate);

    // Handlers of a new client.
    void setupHandlers();
    void setupPlugins(const ClientPtr& client);
    void rememberAttachedWebcam();
    ObservationPtr setupClientStatusChangeHandlers(const ClientPtr& client);
    ObservationPtr setupSmartCardHandlers(const ClientPtr& client);
    void setupIdleTimeoutWarningHandler(const ClientPtr& client);
    void onClientStatusChanged(const ClientPtr& client, quint32 oldValue, quint32 newValue);
    void onSmartcardStatusChanged(const ClientPtr& client);
    void RegisterKeyboardShortcuts(const ClientPtr& client);
    void UnRegisterKeyboardShortcuts(const ClientPtr& client);
    void onShortcutPressed(ProtocolShortcutType type, const std::string& key);
    using KeyModeSetter = void (zentra::ZentraCocoaKeyboard::*)(quint32);
    bool setKeyMode(bool mapped, const char* keyName, KeyModeSetter setter, bool& remembered);
    void onIdleWarning(const std::optional<QDateTime>& disconnectAt);

    LoggerPtr logger;
    LoggerPtr zentraLogger;
    const bool isSmartcardSettingEnabled = false;
    const bool isControlRightClickEnabled = false;
    std::shared_ptr<ProtocolStateMachine> protocolStateMachine;
    ProtocolTransportSelection initialTransportSelection;
    std::shared_ptr<ProtocolConfiguration> protocolConfig;
    std::weak_ptr<ProtocolCustomChannelDelegate> customChannelDelegate;
    std::weak_ptr<ProtocolDisplayLayoutChangeDelegate> displayLayoutChangeDelegate;
    std::weak_ptr<ProtocolKeyboardShortcutDelegate> keyboardShortcutDelegate;
    std::weak_ptr<ProtocolAVStateChangeDelegate> avStateChangeDelegate;
    std::weak_ptr<ProtocolNotificationHandlerDelegate> notificationHandlerDelegate;
    const ProtocolShortcutsMap shortcutsMap;

    mutable std::mutex fMutex;
    // Woken by closeSession() to end a retry wait.
    std::condition_variable fRetryWaitEnded;
    std::chrono::nanoseconds retryDelay = kDefaultRetryDelay;
    // Set by closeSession(), cleared when a connect sequence starts.
    bool closeRequested = false;
    std::shared_ptr<const zentra::ZentraCocoaProxyConfig> zentraProxyConfig;
    ClientPtr zentraClient;
    ZentraConnectAttempts attempts;
    ZentraReconnectInfo reconnectInfo;
    bool isFirstDisplayLayoutUpdateReceived = false;
    ObservationPtr clientStatusObservation;
    ObservationPtr displayLayoutObservation;
    ObservationPtr displayStatusObservation;
    ObservationPtr smartcardObservation;
    bool commandToControlEnabled = false;
    bool optionToAltEnabled = false;
    std::shared_ptr<AVPlugin> fAvPlugin;
    std::shared_ptr<FileStorage> fFileStorage;
    std::shared_ptr<Printer> fPrinter;
    // The webcam attached when the last connection ended, to attach again on the next.
    std::optional<std::string> lastWebcamName;
};

} // namespace skyloom
