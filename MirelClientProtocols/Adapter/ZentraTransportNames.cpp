/*
 * Maps the framework's two transport numberings to text; they must not be mixed, since 1 is
 * WEBSOCKET as a selection but QUIC as a connection type.
 */
#include "Adapter/ZentraTransportNames.h"

namespace skyloom {

std::string transportSelectionName(std::uint32_t zentraTransportSelection) {
    switch (zentraTransportSelection) {
    case 0:
        return "AUTO";
    case 1:
        return "WEBSOCKET";
    case 2:
        return "QUIC";
    default:
        return "(nil)";
    }
}

std::string failedAttemptTransportName(std::uint32_t zentraTransportSelection) {
    // 0 still reads AUTO here; 3 reads WEBSOCKET where transportSelectionName() gives (nil).
    return zentraTransportSelection <= 2 ? transportSelectionName(zentraTransportSelection) : "WEBSOCKET";
}

std::string transportTypeName(std::uint32_t zentraTransportType) {
    switch (zentraTransportType) {
    case 0:
        return "WEBSOCKET";
    case 1:
        return "QUIC";
    default:
        return "(nil)";
    }
}

} // namespace skyloom
