#pragma once

#include "Types/ProtocolDisconnectReasonCode.h"

#include <cstdint>
#include <string>

namespace skyloom {

// The reason attached to a change to Disconnected: the reason code and the
// framework's value exactly as received, so that a value without a case of its
// own (reported as GenericError) can still be shown. Immutable: any thread.
class ProtocolDisconnectReason {
public:
    // Made from the framework's disconnection value.
    explicit ProtocolDisconnectReason(std::uint32_t zentraReason);

    ProtocolDisconnectReasonCode getReasonCode() const { return reasonCode; }
    std::uint32_t getReasonCodeRawValue() const { return reasonCodeRawValue; }
    std::string getReasonDescription() const;

private:
    ProtocolDisconnectReasonCode reasonCode;
    std::uint32_t reasonCodeRawValue;
};

} // namespace skyloom
