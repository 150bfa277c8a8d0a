/*
 * Keeps a disconnection value in two forms, mapped to a case and raw, and takes the description
 * from the mapped case.
 */
#include "Types/ProtocolDisconnectReason.h"

namespace skyloom {

ProtocolDisconnectReason::ProtocolDisconnectReason(std::uint32_t zentraReason)
    : reasonCode(disconnectReasonCodeFromZentra(zentraReason)), reasonCodeRawValue(zentraReason) {}

std::string ProtocolDisconnectReason::getReasonDescription() const {
    return std::string(description(reasonCode));
}

} // namespace skyloom
