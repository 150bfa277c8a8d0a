#pragma once

#include "Models/TransportType.h"

#include <cstdint>
#include <string>

namespace skyloom {

// The connection data of one session, as the endpoint parser makes it from
// the gateway endpoint, the QUIC endpoint and the transport. Every field at
// its default stands for a session whose instance is still being made.
struct PreSessionData {
    // The gateway (WebSocket) endpoint and the QUIC endpoint as handed over.
    std::string sourceEndPoint;
    std::string sourceQuicEndpoint;
    // Host and port of the primary URL: the QUIC endpoint for UDP, else the
    // gateway endpoint; a missing port is the web port.
    std::string host;
    std::uint16_t port = 0;
    // Port of the gateway endpoint, 443 when it has none.
    std::uint16_t webPort = 0;
    // Gateway path without its last "/ws" and without leading or trailing "/".
    std::string webUrlPath;
    TransportType transport = TransportType::UDP;
    std::string sessionID;
    // The primary URL's whole query text, when it carries an auth token.
    std::string authToken;
    bool startSeamless = false;
    // Base64 of the primary URL's trimmed path; empty when that path is blank.
    std::string extensionData;
};

} // namespace skyloom
