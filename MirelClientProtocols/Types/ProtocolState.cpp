/*
 * Names each connection state through a switch over the enumerators.
 */
#include "Types/ProtocolState.h"

namespace skyloom {

std::string_view description(ProtocolState state) {
    switch (state) {
    case ProtocolState::connecting:
        return "Connecting";
    case ProtocolState::connected:
        return "Connected";
    case ProtocolState::streaming:
        return "Streaming";
    case ProtocolState::disconnecting:
        return "Disconnecting";
    case ProtocolState::disconnected:
        return "Disconnected";
    }
    // A value outside the enumerators reads as "Disconnected", so the function returns a text on
    // every path.
    return "Disconnected";
}

} // namespace skyloom
