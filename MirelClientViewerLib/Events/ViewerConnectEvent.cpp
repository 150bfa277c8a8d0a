/*
 * Formats a connect event as one line of text.
 */
#include "Events/ViewerConnectEvent.h"

namespace skyloom {

std::string ViewerConnectEvent::description() const {
    // The first literal is wrapped in std::string because two character pointers cannot be added.
    return std::string("{ succeed:") + (fSucceed ? "true" : "false") + ", transport: " + fTransport +
           ", isFallback: " + (fIsFallback ? "true" : "false") +
           ", retriesBeforeFallback: " + std::to_string(fRetriesBeforeFallback) + ", errorMessage: " + fErrorMessage +
           " }";
}

} // namespace skyloom
