/*
 * Maps the framework's disconnection numbers to cases and to two sets of names through one table
 * indexed by position. The conversions from a raw number check its range first, while the lookup
 * by case relies on getting a declared enumerator.
 */
#include "Types/ProtocolDisconnectReasonCode.h"

#include <array>

namespace skyloom {

namespace {

struct ReasonNames {
    std::string_view caseName;
    std::string_view zentraName;
};

// Row order must match both the enum and the framework's numbering, because nothing in a row
// states its number.
constexpr std::array<ReasonNames, 13> kReasons{{
    {"NotDisconnected", "NOT_DISCONNECTED"},
    {"Normal", "REASON_NORMAL"},
    {"GenericError", "GENERIC_ERROR"},
    {"InternalServerError", "INTERNAL_SERVER_ERROR"},
    {"TransportError", "TRANSPORT_ERROR"},
    {"ProtocolError", "PROTOCOL_ERROR"},
    {"AuthorizationDenied", "AUTHORIZATION_DENIED"},
    {"AuthorizationRevoked", "AUTHORIZATION_REVOKED"},
    {"AccessRejected", "ACCESS_REJECTED"},
    {"IdleTimeoutExpired", "TIMEOUT_EXPIRED"},
    {"Evicted", "REASON_EVICTED"},
    {"DisconnectByOwner", "DISCONNECT_BY_OWNER"},
    {"DisconnectByUser", "DISCONNECT_BY_USER"},
}};

} // namespace

std::string_view description(ProtocolDisconnectReasonCode code) {
    return kReasons[static_cast<std::size_t>(code)].caseName;
}

ProtocolDisconnectReasonCode disconnectReasonCodeFromZentra(std::uint32_t zentraReason) {
    // 12 still maps to DisconnectByUser and 13 becomes GenericError, the same case as a genuine 2.
    if (zentraReason >= kReasons.size()) {
        return ProtocolDisconnectReasonCode::GenericError;
    }
    return static_cast<ProtocolDisconnectReasonCode>(zentraReason);
}

std::string_view disconnectionReasonName(std::uint32_t zentraReason) {
    if (zentraReason >= kReasons.size()) {
        return "Unknown";
    }
    return kReasons[zentraReason].zentraName;
}

} // namespace skyloom
