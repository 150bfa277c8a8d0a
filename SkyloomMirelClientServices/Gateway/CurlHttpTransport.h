#pragma once

#include "Gateway/HttpCookie.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace skyloom {

// One HTTPS request as the gateway builds it.
struct HttpRequest {
    std::string url;
    std::string method;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
    double timeoutSecs = 20.0;
    // Sent with the request (and its redirects) as cookies of `cookieHost`.
    std::vector<HttpCookie> cookies;
    std::string cookieHost;
};

// What came back: an HTTP answer, or a transport failure with statusCode 0.
struct HttpResponse {
    std::int64_t statusCode = 0;
    std::string body;
    // The header fields of the final answer, in order.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string url;
    // Empty unless the request failed without an HTTP answer.
    std::string transportError;
};

// Sends requests with libcurl, one easy handle per request, blocking the
// calling thread. TLS peers and host names are always verified; redirects are
// followed only to https. Requests reuse the open connections and TLS
// sessions of the connection pool. A request's cookies are its own: those of
// the request, and those its redirects set, are sent within that request only.
class CurlHttpTransport {
public:
    HttpResponse send(const HttpRequest& request) const;

    // The header values of `name` (case-insensitive), in order.
    static std::vector<std::string> headerValues(const HttpResponse& response, const std::string& name);
};

} // namespace skyloom
