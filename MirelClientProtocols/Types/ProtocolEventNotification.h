/*
 * Carries the details of one connect event as a value set at construction and read through const
 * getters, with no setters.
 */
#pragma once

#include "Types/ProtocolEvent.h"

#include <cstdint>
#include <string>

namespace skyloom {

// One connect event as reported to the viewer. Immutable: any thread.
class ProtocolEventNotification {
public:
    ProtocolEventNotification(ProtocolEvent event, std::string transport, bool fallback,
                              std::int64_t retriesBeforeFallback, std::string errorMsg);

    ProtocolEvent getEvent() const { return event; }
    // Returns a reference into this object, so a caller that outlives the notification must copy
    // the string; getErrorMsg does the same.
    const std::string& getTransport() const { return transport; }
    bool isFallback() const { return fallback; }
    std::int64_t getRetriesBeforeFallback() const { return retriesBeforeFallback; }
    const std::string& getErrorMsg() const { return errorMsg; }

private:
    ProtocolEvent event;
    std::string transport;
    bool fallback;
    std::int64_t retriesBeforeFallback;
    std::string errorMsg;
};

} // namespace skyloom
