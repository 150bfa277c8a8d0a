/*
 * Formats a disconnect event as one line of text, leaving out answeredWithError.
 */
#include "Events/ViewerDisconnectEvent.h"

namespace skyloom {

std::string ViewerDisconnectEvent::description() const {
    // The namespace is spelled out because the member description hides the free functions.
    return "{ origin:" + std::string(skyloom::description(fOrigin)) + ", transport: " + fTransportType +
           ", reason: " + std::string(skyloom::description(fReason)) +
           ", protocolReasonCode: " + std::to_string(fProtocolReasonCode) +
           ", protocolReasonDesc: " + fProtocolReasonDesc + " }";
}

} // namespace skyloom
