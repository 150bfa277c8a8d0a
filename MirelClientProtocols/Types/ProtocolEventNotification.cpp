/*
 * Fills the notification once at construction, moving the two strings in.
 */
#include "Types/ProtocolEventNotification.h"

namespace skyloom {

// Parameters share the members' names; inside the initializers the plain names mean the
// parameters.
ProtocolEventNotification::ProtocolEventNotification(ProtocolEvent event, std::string transport, bool fallback,
                                                     std::int64_t retriesBeforeFallback, std::string errorMsg)
    : event(event), transport(std::move(transport)), fallback(fallback), retriesBeforeFallback(retriesBeforeFallback),
      errorMsg(std::move(errorMsg)) {}

} // namespace skyloom
