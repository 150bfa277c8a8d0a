#pragma once

#include "Types/ProtocolDisconnectReason.h"
#include "Types/ProtocolState.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace skyloom {

// One reported change of the connection state. Everything but the disconnect
// reason is fixed at construction; the reason sits behind a mutex because the
// record travels from the thread that changed the state to the viewer's threads.
class ProtocolStateChange {
public:
    ProtocolStateChange(ProtocolState oldState, ProtocolState newState, std::string transport, bool fallback,
                        std::int64_t retriesBeforeFallback);

    ProtocolState getOldState() const { return oldState; }
    ProtocolState getNewState() const { return newState; }
    const std::string& getTransport() const { return transport; }
    bool isFallback() const { return fallback; }
    std::int64_t getRetriesBeforeFallback() const { return retriesBeforeFallback; }
    std::shared_ptr<ProtocolDisconnectReason> getDisconnectReason() const;

    // Only a change to Disconnected carries a reason; on any other change the
    // call prints one line on standard output and changes nothing.
    void setDisconnectReason(std::shared_ptr<ProtocolDisconnectReason> reason);

private:
    const ProtocolState oldState;
    const ProtocolState newState;
    const std::string transport;
    const bool fallback;
    const std::int64_t retriesBeforeFallback;
    mutable std::mutex mutex;
    std::shared_ptr<ProtocolDisconnectReason> disconnectReason;
};

} // namespace skyloom
