/*
 * Converts the transport choice to its text and to the framework's number.
 */
#include "Types/ProtocolTransportSelection.h"

namespace skyloom {

std::string_view description(ProtocolTransportSelection selection) {
    switch (selection) {
    case ProtocolTransportSelection::UDP:
        return "UDP";
    case ProtocolTransportSelection::TCP:
        return "TCP";
    case ProtocolTransportSelection::AUTO:
        return "AUTO";
    }
    return "AUTO";
}

std::uint32_t zentraTransportSelection(ProtocolTransportSelection selection) {
    // Depends on the enum order: a case added at position 3 would wrap around to 4294967295.
    return 2 - static_cast<std::uint32_t>(selection);
}

} // namespace skyloom
