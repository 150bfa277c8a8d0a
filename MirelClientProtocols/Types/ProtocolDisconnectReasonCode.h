#pragma once

#include <cstdint>
#include <string_view>

namespace skyloom {

// Why a connection ended. The position of each case is the framework's
// disconnection-reason value; framework values above 12 have no case.
enum class ProtocolDisconnectReasonCode {
    NotDisconnected,
    Normal,
    GenericError,
    InternalServerError,
    TransportError,
    ProtocolError,
    AuthorizationDenied,
    AuthorizationRevoked,
    AccessRejected,
    IdleTimeoutExpired,
    Evicted,
    DisconnectByOwner,
    DisconnectByUser,
};

// The case name: "NotDisconnected" … "DisconnectByUser".
std::string_view description(ProtocolDisconnectReasonCode code);

// The case at position `zentraReason`, or GenericError above 12.
ProtocolDisconnectReasonCode disconnectReasonCodeFromZentra(std::uint32_t zentraReason);

// The framework's own name of a disconnection value, for log lines: "NOT_DISCONNECTED"
// … "DISCONNECT_BY_USER", or "Unknown" above 12.
std::string_view disconnectionReasonName(std::uint32_t zentraReason);

} // namespace skyloom
