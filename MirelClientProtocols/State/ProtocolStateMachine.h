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
// The state is set from the connect task, the main thread and the framework's
// thread. It is one atomic value that each change swaps in a single step, so
// every reported change names the state it really replaced and no change is
// lost. Logs and the delegate call run on the calling thread with no lock held
// (the delegate may call back in); two changes made at the same moment on two
// threads may therefore reach the delegate in either order.
//
// The transition table is a diagnostic: a move outside it is logged as a
// warning and still applied and reported.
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
