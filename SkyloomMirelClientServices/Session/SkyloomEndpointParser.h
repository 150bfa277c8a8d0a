#pragma once

#include "Session/ISkyloomEndpointParser.h"

#include <QUrl>

#include <optional>

namespace skyloom {

// Reads host, ports, path, session id and auth token from the connection
// URLs: with UDP from the QUIC URL, with TCP from the gateway URL; web port
// and web path always come from the gateway URL. Stateless: any thread.
class SkyloomEndpointParser : public ISkyloomEndpointParser {
public:
    PreSessionData parse(const std::string& endPoint, TransportType transportType,
                         const std::string& quicEndpoint) const override;

    // The URL's path without its last "/ws" and without "/" at both ends;
    // empty without a URL.
    virtual std::string getWebUrlPath(const std::optional<QUrl>& url) const;
};

} // namespace skyloom
