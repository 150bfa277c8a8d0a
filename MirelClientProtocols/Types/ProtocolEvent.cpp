/*
 * Gives each connect event its fixed text; the two spellings differ in the case of their first
 * letter.
 */
#include "Types/ProtocolEvent.h"

namespace skyloom {

std::string_view description(ProtocolEvent event) {
    switch (event) {
    case ProtocolEvent::attemptTransportFallback:
        return "attemptTransportFallback";
    case ProtocolEvent::connectAttemptFailed:
        return "ConnectAttemptFailed";
    }
    return "ConnectAttemptFailed";
}

} // namespace skyloom
