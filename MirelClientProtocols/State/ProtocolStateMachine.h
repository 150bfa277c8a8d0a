#pragma once

#include "Logging/LogManager.h"
#include "State/ProtcolStateChangeDelegate.h"
#include "Types/ProtocolDisconnectReason.h"
#include "Types/ProtocolEventNotification.h"
#include "Types/ProtocolState.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace skyloom {

// The connection state of one protocol adapter, and the one place from which
// state changes and connect events reach the viewer.
//
// The adapter sets the state on the main thread only, so its changes arrive
// in order; the state may be read from any thread. It is one atomic value that
// each change swaps in a single step, so every reported change names the state
// it really replaced. Logs and the delegate call run on the calling thread with
// no lock held (the delegate may call back in).
//
// A move the transition table forbids is refused: logged as a warning, neither
// applied nor reported, so the viewer never sees, say, Connected after
// Disconnected.
//
// The delegate is held weakly: the viewer owns the adapter that owns this
// state machine. Once the delegate is gone, changes are still applied and
// logged but reach no one.
class ProtocolStateMachine {
public:
    ProtocolStateMachine(LoggerPtr logger, std::weak_ptr<ProtcolStateChangeDelegate> stateChangeDelegate);

    ProtocolState getState() const;

    void setState(ProtocolState newState, const std::string& transport, bool fallback,
                  std::int64_t retriesBeforeFallback, std::shared_ptr<ProtocolDisconnectReason> disconnectReason);

    void notifyEvent(const std::shared_ptr<ProtocolEventNotification>& notification);

private:
    void attachDisconnectReason(ProtocolStateChange& change,
                                std::shared_ptr<ProtocolDisconnectReason> disconnectReason) const;

    LoggerPtr logger;
    std::atomic<ProtocolState> state{ProtocolState::disconnected};
    std::weak_ptr<ProtcolStateChangeDelegate> stateChangeDelegate;
};

} // namespace skyloom
