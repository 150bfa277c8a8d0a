#pragma once

#include "Gateway/HttpCookie.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace skyloom {

// One HTTPS request as the gateway builds it.
struct HttpRequest {
    using Headers = std::vector<std::pair<std::string, std::string>>;
    // Ample for any portal JSON answer.
    static constexpr std::size_t defaultMaximumBodySize = 8 * 1024 * 1024;

    std::string url;
    std::string method;
    Headers headers;
    // Credentials such as the cross-site request token: sent to the request
    // URL's own host and port only, never after a redirect to another one.
    Headers hostBoundHeaders;
    std::optional<std::string> body;
    // The longest silence: connecting, or waiting for the next byte.
    double timeoutSecs = 20.0;
    // The longest the whole call may take, redirects included, however
    // steadily the answer comes; past it the call fails as a transport failure.
    double deadlineSecs = 30.0;
    // The largest answer body kept, in bytes: a larger one fails the request
    // as a transport failure instead of being read whole.
    std::size_t maximumBodySize = defaultMaximumBodySize;
    // The only cookies the request starts with; one without a domain is for
    // `cookieHost`. Each is sent only where its domain and path match.
    std::vector<HttpCookie> cookies;
    std::string cookieHost;
    // When stop is requested the transfer is abandoned as a transport failure
    // within about a second, so that a worker can end without waiting for a slow peer.
    // A request sent from a task of a waiting pool is abandoned so too when the pool shuts down.
    std::stop_token stopToken;
};

// One Set-Cookie field and the URL of the hop whose answer carried it.
struct SetCookieField {
    std::string url;
    std::string value;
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
    // The Set-Cookie fields of every answer, redirects included, in order: a
    // cookie a redirect set is sent on by the next hop but is not among the
    // final answer's fields.
    std::vector<SetCookieField> setCookies;
};

// Sends requests with libcurl, one easy handle per request, blocking the
// calling thread. TLS peers and host names are always verified. Requests reuse
// the TLS sessions of the connection pool, and reads its open connections too;
// a request that changes something takes a new connection, so that it is
// never sent twice. Redirects are
// followed here, up to ten and only to https: a 303, and a 301 or 302 answer
// to a POST, go on as a GET without body; the host-bound headers go only to
// the first host and port. Cookies live only as long as one request: it
// starts with the request's cookies and keeps what its answers set until its
// last redirect; nothing carries over to another request, so a caller's own
// cookie map is the only store.
class CurlHttpTransport {
public:
    HttpResponse send(const HttpRequest& request) const;

    // The header values of `name` (case-insensitive), in order.
    static std::vector<std::string> headerValues(const HttpResponse& response, const std::string& name);
};

} // namespace skyloom
