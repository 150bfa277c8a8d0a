#pragma once

#include "Adapter/ZentraConnectAttempts.h"
#include "Adapter/ZentraCurrentClient.h"
#include "Adapter/ProtocolCustomChannelDelegate.h"
#include "Configuration/ProtocolConfiguration.h"
#include "Logging/LogManager.h"
#include "State/ProtocolStateMachine.h"
#include "Types/ProtocolConnectCancelledError.h"
#include "Types/ProtocolTransportSelection.h"

#include "ZentraCocoaError.h"
#include "ZentraCocoaProxyConfig.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

namespace skyloom {

// The connect of one openSessionAsync(), run on the caller's task: a framework
// client for the configured transport, then attempts until one succeeds or
// the last fails. A failed attempt is retried once on the same transport after
// a wait; a QUIC client falls back to WebSocket (at once on code 8); the last
// failure is thrown. Each attempt is started on the main thread by the
// adapter, which owns the session; the task only waits for its outcome.
//
// Closing: close() stops a running sequence (a retry wait ends at once, and no
// further attempt, retry or fallback is made); it then fails with
// ProtocolConnectCancelledError. A close that finds nothing open is kept, so
// that an openSessionAsync() the viewer has already set off but that has not
// started yet fails the same way instead of connecting after the close.
//
// Threads: run() on the connect task (never the main thread), close() from any
// thread; a mutex guards the counters and the close flags, and is never held
// while calling the framework, the state machine or the adapter.
class ZentraConnectSequence {
public:
    using ClientPtr = ZentraCurrentClient::ClientPtr;

    struct Counters {
        bool isFallbackConnection = false;
        std::int64_t retriesBeforeFallback = 0;
    };
    // What one framework connect reported: no error, an error, or (clientGone)
    // the attempt was not made because the session was closed first.
    struct Outcome {
        std::optional<zentra::ZentraCocoaError> error;
        bool clientGone = false;
    };
    // Takes the first outcome of an attempt; later ones change nothing.
    class Attempt {
    public:
        void settle(Outcome outcome);

    private:
        friend class ZentraConnectSequence;
        std::promise<Outcome> fPromise;
        std::atomic<bool> fSettled = false;
    };
    // Starts an attempt on the main thread: `client` replaces `replaces` (the
    // client of the failed attempt before, or none) as the session's client,
    // and the outcome goes to `attempt`.
    using AttemptStarter = std::function<void(const ClientPtr& client, const ClientPtr& replaces, Counters counters,
                                              const std::shared_ptr<Attempt>& attempt)>;

    static constexpr std::chrono::nanoseconds kDefaultRetryDelay = std::chrono::seconds(1);

    ZentraConnectSequence(LoggerPtr logger, std::shared_ptr<ProtocolConfiguration> protocolConfig,
                          std::weak_ptr<ProtocolCustomChannelDelegate> customChannelDelegate,
                          std::shared_ptr<ProtocolStateMachine> protocolStateMachine);

    void setRetryDelay(std::chrono::nanoseconds delay);
    // Blocks until the connect succeeded (the steps after it then run on the
    // main thread) or finally failed, which it throws.
    void run(const AttemptStarter& startAttempt);
    // `nothingOpen`: the adapter has no connection and no attempt standing.
    void close(bool nothingOpen);
    bool isCloseRequested() const;
    // The counters of the sequence under way (zero between sequences).
    Counters counters() const;

private:
    ClientPtr createZentraClient(ProtocolTransportSelection selection);
    std::shared_ptr<const zentra::ZentraCocoaProxyConfig> makeProxyConfig() const;
    void attachCustomChannels(zentra::ZentraCocoaClient& client) const;
    Outcome attempt(const AttemptStarter& startAttempt, const ClientPtr& client, const ClientPtr& replaces);
    // The client of the next attempt, or a throw when the sequence ends.
    ClientPtr onConnectFailed(const ClientPtr& client, const zentra::ZentraCocoaError& error);
    void waitBeforeRetry();
    void throwIfClosed();
    ProtocolConnectCancelledError connectCancelled() const;
    void begin();
    void end();

    LoggerPtr logger;
    std::shared_ptr<ProtocolConfiguration> protocolConfig;
    std::weak_ptr<ProtocolCustomChannelDelegate> customChannelDelegate;
    std::shared_ptr<ProtocolStateMachine> protocolStateMachine;

    mutable std::mutex fMutex;
    // Woken by close() to end a retry wait.
    std::condition_variable fRetryWaitEnded;
    std::chrono::nanoseconds retryDelay = kDefaultRetryDelay;
    bool running = false;
    // Set by close(); cleared when a sequence ends, or by the sequence it cancels before starting.
    bool closeRequested = false;
    ZentraConnectAttempts attempts;
};

} // namespace skyloom
