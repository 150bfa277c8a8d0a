/*
 * Holds a state change whose disconnect reason may be attached after construction. Reading and
 * writing the reason take the same mutex.
 */
#include "Types/ProtocolStateChange.h"

#include <iostream>

namespace skyloom {

ProtocolStateChange::ProtocolStateChange(ProtocolState oldState, ProtocolState newState, std::string transport,
                                         bool fallback, std::int64_t retriesBeforeFallback)
    : oldState(oldState), newState(newState), transport(std::move(transport)), fallback(fallback),
      retriesBeforeFallback(retriesBeforeFallback) {}

std::shared_ptr<ProtocolDisconnectReason> ProtocolStateChange::getDisconnectReason() const {
    // The shared pointer is copied under the lock, so the caller keeps its reason even if another
    // is set later.
    std::lock_guard lock(mutex);
    return disconnectReason;
}

void ProtocolStateChange::setDisconnectReason(std::shared_ptr<ProtocolDisconnectReason> reason) {
    // Needs no lock, because newState is const.
    if (newState != ProtocolState::disconnected) {
        std::cout << "Disconnect reason can only be set when newState is disconnect" << std::endl;
        return;
    }
    std::lock_guard lock(mutex);
    disconnectReason = std::move(reason);
}

} // namespace skyloom
