/*
 * Counts failures on the transport in use and picks the next step from that count and the error
 * code.
 */
#include "Adapter/ZentraConnectAttempts.h"

namespace skyloom {

ZentraConnectAttempts::Next ZentraConnectAttempts::onFailure(bool quicOrNoClient, std::int64_t code) {
    if (quicOrNoClient && (code == fallbackNowCode || unSuccessfulConnections > 0)) {
        ++retriesBeforeFallback;
        isFallbackConnection = true;
        // The new transport gets its own two attempts, while retriesBeforeFallback keeps its total
        // and stops growing.
        unSuccessfulConnections = 0;
        return Next::fallback;
    }
    ++unSuccessfulConnections;
    if (!isFallbackConnection) {
        ++retriesBeforeFallback;
    }
    return unSuccessfulConnections < maxUnSuccessfulConnections ? Next::retry : Next::fail;
}

void ZentraConnectAttempts::reset() {
    unSuccessfulConnections = 0;
    isFallbackConnection = false;
    retriesBeforeFallback = 0;
}

} // namespace skyloom
