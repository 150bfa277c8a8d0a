#pragma once

#include "Logging/LogManager.h"

#include <cstdint>
#include <string>

namespace skyloom {

// What the instance says about reconnecting, read from the "reconnectInfo"
// object of its extension data. The token is a secret: it is never logged.
// A plain value: its owner guards it.
struct ZentraReconnectInfo {
    bool reconnectEnabled = false;
    std::int64_t reconnectTimeout = 0;
    std::string reconnectToken;

    // Reads the three keys of "reconnectInfo": a key that is absent leaves its
    // field as it was, a key of another JSON type sets false, 0 or "". Text
    // that is not a JSON object, or has no usable "reconnectInfo", changes
    // nothing. Logs what it found on `logger`.
    void extract(const LoggerPtr& logger, const std::string& serverExtensionString);
};

} // namespace skyloom
