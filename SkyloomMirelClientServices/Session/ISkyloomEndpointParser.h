#pragma once

#include "Models/PreSessionData.h"
#include "Models/TransportType.h"

#include <string>

namespace skyloom {

// Turns a session's gateway and QUIC URLs into its connection data.
class ISkyloomEndpointParser {
public:
    virtual ~ISkyloomEndpointParser() = default;

    // Fails with SkyloomEndpointParserError, or Base64Error when the path is
    // not UTF-8.
    virtual PreSessionData parse(const std::string& endPoint, TransportType transportType,
                                 const std::string& quicEndpoint) const = 0;
};

} // namespace skyloom
