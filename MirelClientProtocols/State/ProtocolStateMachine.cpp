/*
 * Guards the connection state and announces its changes. A request is checked against the
 * transition table, swapped in atomically, logged, given its reason if it is a disconnect, and
 * only then sent to the delegate. Connect events take a separate path straight to the delegate and
 * neither read nor change the state.
 */
#include "State/ProtocolStateMachine.h"

namespace skyloom {

namespace {

// A connected session cannot go straight to disconnected: it has to pass through disconnecting or
// streaming first. Staying in the same state is not in the table either, as setState returns
// before asking.
bool isExpectedTransition(ProtocolState from, ProtocolState to) {
    using S = ProtocolState;
    switch (from) {
    case S::connecting:
        return to == S::connected || to == S::disconnecting || to == S::disconnected;
    case S::connected:
        return to == S::streaming || to == S::disconnecting;
    case S::streaming:
        return to == S::disconnecting || to == S::disconnected;
    case S::disconnecting:
        return to == S::disconnected;
    case S::disconnected:
        return to == S::connecting;
    }
    // Reached for a value that no case names; such a state could not be left.
    return false;
}

} // namespace

ProtocolStateMachine::ProtocolStateMachine(LoggerPtr logger,
                                           std::weak_ptr<ProtcolStateChangeDelegate> stateChangeDelegate)
    : logger(std::move(logger)), stateChangeDelegate(std::move(stateChangeDelegate)) {}

ProtocolState ProtocolStateMachine::getState() const {
    return state.load();
}

void ProtocolStateMachine::setState(ProtocolState newState, const std::string& transport, bool fallback,
                                    std::int64_t retriesBeforeFallback,
                                    std::shared_ptr<ProtocolDisconnectReason> disconnectReason) {
    auto oldState = state.load();
    // A failed exchange reloads oldState, so both checks run again on the fresh value. Say
    // disconnected is requested while connecting, and another thread moves to disconnecting first:
    // the second pass checks disconnecting to disconnected and succeeds.
    do {
        // Repeating the current state is silent, so a second disconnected is not reported and its
        // reason is dropped.
        if (oldState == newState) {
            return;
        }
        if (!isExpectedTransition(oldState, newState)) {
            LOG_WARNING(logger, "Invalid transition from {} to {} refused", description(oldState),
                        description(newState));
            return;
        }
    } while (!state.compare_exchange_weak(oldState, newState));
    LOG_INFO(logger, "ProtocolState Changed from {} to {}", description(oldState), description(newState));
    const auto change =
        std::make_shared<ProtocolStateChange>(oldState, newState, transport, fallback, retriesBeforeFallback);
    // A reason passed with any other state is ignored. It is attached before the delegate is
    // called, so the receiver finds it already in place.
    if (newState == ProtocolState::disconnected) {
        attachDisconnectReason(*change, std::move(disconnectReason));
    }
    if (const auto delegate = stateChangeDelegate.lock()) {
        delegate->onProtocolStateChanged(change);
    }
}

void ProtocolStateMachine::attachDisconnectReason(ProtocolStateChange& change,
                                                  std::shared_ptr<ProtocolDisconnectReason> disconnectReason) const {
    // The change is still reported, only without a reason.
    if (!disconnectReason) {
        LOG_WARNING(logger, "ProtocolState disconnect Reason was not set when state changed to disconnect");
        return;
    }
    // Both values are read before the move below, which leaves the pointer empty.
    const auto code = disconnectReason->getReasonCode();
    const auto rawValue = disconnectReason->getReasonCodeRawValue();
    change.setDisconnectReason(std::move(disconnectReason));
    LOG_INFO(logger, "ProtocolState disconnect Reason (ReasonCode: {}, RawValue: {})", description(code), rawValue);
}

void ProtocolStateMachine::notifyEvent(const std::shared_ptr<ProtocolEventNotification>& notification) {
    if (const auto delegate = stateChangeDelegate.lock()) {
        delegate->onProtocolEvent(notification);
    }
}

} // namespace skyloom
