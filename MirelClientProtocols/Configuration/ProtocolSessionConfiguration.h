#pragma once

#include <string>

namespace skyloom {

// The session a connection joins. The token is a secret: it never appears in
// a description or log line. Filled on one thread and read afterwards.
class ProtocolSessionConfiguration {
public:
    ProtocolSessionConfiguration(std::string sessionId, std::string authToken)
        : sessionId(std::move(sessionId)), authToken(std::move(authToken)) {}

    std::string sessionId;
    std::string authToken;
};

} // namespace skyloom
