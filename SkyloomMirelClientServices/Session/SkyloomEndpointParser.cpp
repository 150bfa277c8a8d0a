/*
 * Turns the two connection URLs of a session into one PreSessionData. The URL chosen by the
 * transport supplies host, port, path, session id and token, while the gateway URL supplies the
 * web port and web path. Both must parse before a host or port is read, and a failure throws a
 * SkyloomEndpointParserError that names the bad or missing property.
 */
#include "Session/SkyloomEndpointParser.h"

#include "Errors/SkyloomEndpointParserError.h"
#include "Utilities/StringExtensions.h"

#include <cstdint>

namespace skyloom {

namespace {

constexpr std::uint16_t defaultWebPort = 443;

// A URL that parses strictly, relative ones included. A port outside 0 to
// 65535 makes the text no URL.
std::optional<QUrl> urlFrom(const std::string& text) {
    QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

// The explicit port, 0 when there is none.
std::uint16_t explicitPort(const QUrl& url) {
    const auto port = url.port();
    // QUrl gives -1 for a missing port; that and a written port 0 both come back as 0, which parse
    // replaces with a default.
    return port > 0 ? static_cast<std::uint16_t>(port) : 0;
}

// The query as written in the URL text: not decoded, without any fragment.
std::string rawQuery(const std::string& text) {
    const auto marker = text.find_first_of("?#");
    if (marker == std::string::npos || text[marker] != '?') {
        return {};
    }
    const auto query = text.substr(marker + 1);
    return query.substr(0, query.find('#'));
}

} // namespace

PreSessionData SkyloomEndpointParser::parse(const std::string& endPoint, TransportType transportType,
                                            const std::string& quicEndpoint) const {
    const auto invalid = [&](const char* property) {
        return SkyloomEndpointParserError::invalidInput(endPoint, transportType, quicEndpoint, property);
    };
    const auto notFound = [&](const char* property) {
        return SkyloomEndpointParserError::notFound(endPoint, transportType, quicEndpoint, property);
    };

    PreSessionData data;
    data.sourceEndPoint = endPoint;
    data.sourceQuicEndpoint = quicEndpoint;
    const auto& primaryText = transportType == TransportType::UDP ? quicEndpoint : endPoint;
    const auto primary = urlFrom(primaryText);
    if (!primary) {
        throw invalid("url");
    }
    const auto webSocketUrl = urlFrom(endPoint);
    if (!webSocketUrl) {
        throw invalid("webSocketUrl");
    }
    const auto host = primary->host().toStdString();
    if (isBlank(host)) {
        throw invalid("endpoint host");
    }
    data.host = host;
    data.port = explicitPort(*primary);
    data.startSeamless = false;
    data.transport = transportType;
    data.webUrlPath = getWebUrlPath(webSocketUrl);
    if (const auto primaryPath = getWebUrlPath(primary); !isBlank(primaryPath)) {
        data.extensionData = base64Encoded(primaryPath);
    }
    data.webPort = explicitPort(*webSocketUrl);
    if (data.webPort == 0) {
        data.webPort = defaultWebPort;
    }
    // Must follow the 443 default, or port could stay 0. A QUIC URL with port 8443 and a gateway
    // URL without one give port 8443 and webPort 443.
    if (data.port == 0) {
        data.port = data.webPort;
    }

    const auto sessionId = queryValue(primaryText, "sessionId");
    if (!sessionId) {
        throw notFound("sessionId");
    }
    const auto token = queryValue(primaryText, "QuaselAuthToken");
    if (!token) {
        throw notFound("QuaselAuthToken");
    }
    data.sessionID = *sessionId;
    if (!isBlank(*token)) {
        // Carries the whole undecoded query, not just the token's value; a blank token leaves
        // authToken as it was initialised.
        data.authToken = rawQuery(primaryText);
    }
    return data;
}

std::string SkyloomEndpointParser::getWebUrlPath(const std::optional<QUrl>& url) const {
    if (!url) {
        return {};
    }
    auto path = url->path(QUrl::FullyDecoded).toStdString();
    // "/gate/ws/" loses its last "/ws" and becomes "/gate/"; the trim below leaves "gate".
    if (const auto ws = path.rfind("/ws"); ws != std::string::npos) {
        path.erase(ws, 3);
    }
    const auto first = path.find_first_not_of('/');
    if (first == std::string::npos) {
        return {};
    }
    return path.substr(first, path.find_last_not_of('/') - first + 1);
}

} // namespace skyloom
