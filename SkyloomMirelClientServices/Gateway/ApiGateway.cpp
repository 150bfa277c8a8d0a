/*
 * Sends a request to the portal and reports the result as an Outcome instead of throwing for
 * ordinary failures. performRequest() builds the request, sends it, judges the status, takes over
 * cookies and then lets the caller's decoder read the body. Error texts gather in the Outcome
 * along the way, and a request id links the log lines to the header that is sent. The settings
 * object is shared state: cookies stored from one response go out with the next request built from
 * it.
 */
#include "Gateway/ApiGateway.h"

#include "Utilities/StringExtensions.h"

#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cctype>
#include <map>

namespace skyloom {

namespace {

// RFC 9110 token characters: anything else would break the header line.
bool isHeaderName(const std::string& name) {
    // The parameter is unsigned because isalnum() is undefined for negative char values. An empty
    // name is refused explicitly, since all_of is true for an empty range.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 ||
               std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
    });
}

bool isHeaderValue(const std::string& value) {
    // A line break in the value would start another header line. The length of 3 is given because
    // the string view would otherwise end at the null character and not search for it.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

// The separator goes between texts, so the first one stands without it.
void appendError(std::string& error, const char* separator, const std::string& text) {
    if (!error.empty()) {
        error += separator;
    }
    error += text;
}

// Holds error statuses alone, since classifyStatus() returns before asking for a phrase for 100 to
// 399. An unlisted code such as 418 gives an empty string, and the caller then leaves the phrase
// out.
std::string reasonPhrase(std::int64_t statusCode) {
    static const std::map<std::int64_t, std::string> phrases{
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Content Too Large"},
        {414, "URI Too Long"},
        {415, "Unsupported Media Type"},
        {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"},
        {421, "Misdirected Request"},
        {422, "Unprocessable Content"},
        {426, "Upgrade Required"},
        {428, "Precondition Required"},
        {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"},
        {451, "Unavailable For Legal Reasons"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"},
        {511, "Network Authentication Required"},
    };
    const auto found = phrases.find(statusCode);
    return found == phrases.end() ? std::string() : found->second;
}

struct ResolvedUrl {
    std::string url;
    // The endpoint's host, which differs from the host in `url` when the route is itself an
    // absolute URL.
    std::string host;
};

// The route resolved against the endpoint as RFC 3986 resolves references: a
// route starting with "/" replaces the endpoint's path, any other route
// replaces what follows the endpoint path's last "/".
std::optional<ResolvedUrl> resolveRoute(const std::string& apiEndpoint, const std::string& route) {
    const QUrl base(QString::fromStdString(apiEndpoint), QUrl::StrictMode);
    const QUrl reference(QString::fromStdString(route), QUrl::StrictMode);
    // The endpoint needs a scheme and a host, as a relative one gives nothing to resolve against.
    // QUrl also counts an empty URL as invalid, so an empty route is refused.
    if (!base.isValid() || base.isRelative() || base.host().isEmpty() || !reference.isValid()) {
        return std::nullopt;
    }
    const auto resolved = base.resolved(reference);
    if (!resolved.isValid()) {
        return std::nullopt;
    }
    return ResolvedUrl{resolved.toString(QUrl::FullyEncoded).toStdString(), base.host().toStdString()};
}

} // namespace

ApiGateway::ApiGateway(std::shared_ptr<GatewaySettingsEntity> settings,
                       std::shared_ptr<IJsonConverterService> jsonConverterService,
                       std::shared_ptr<ISkyloomClientIdProvider> skyloomClientIdProvider)
    : logger(LogManager::defaultLogger()), settings(std::move(settings)),
      jsonConverterService(std::move(jsonConverterService)),
      skyloomClientIdProvider(std::move(skyloomClientIdProvider)) {}

// A random UUID in capitals without braces, followed by "-0": 38 characters in total.
std::string ApiGateway::makeRequestId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString() + "-0";
}

std::string ApiGateway::methodName(HttpMethods method) {
    switch (method) {
    case HttpMethods::get:
        return "GET";
    case HttpMethods::delete_:
        return "DELETE";
    case HttpMethods::put:
        return "PUT";
    case HttpMethods::post:
        return "POST";
    }
    // Reached just for a value outside the enumeration. The switch has no default label, so a
    // compiler can warn when a new method is not handled.
    return "GET";
}

// Fails in two ways that performRequest() reports differently: no value when the URL cannot be
// resolved, and an exception when the payload cannot be encoded.
std::optional<HttpRequest> ApiGateway::createUrlRequest(const std::string& route, HttpMethods method,
                                                        const std::string& requestId,
                                                        const std::optional<AnyEncodable>& payload) {
    const auto resolved = resolveRoute(settings->apiEndpoint(), route);
    if (!resolved) {
        return std::nullopt;
    }
    HttpRequest request;
    request.url = resolved->url;
    request.method = methodName(method);
    request.headers = {{"Content-Type", "application/json"},
                       {"Accept", "application/json"},
                       {requestIdHeader, requestId},
                       {"User-Agent", skyloomClientIdProvider->getUserAgent()}};
    request.timeoutSecs = webRequestTimeoutSecs;
    request.deadlineSecs = webRequestDeadlineSecs;
    addTokenHeader(request);
    attachBody(request, method, payload);
    for (const auto& [name, cookie] : settings->cookiesDict()) {
        request.cookies.push_back(cookie);
    }
    // Taken from the endpoint and not from the final URL, so a route that leads to another host
    // does not change which host the cookies belong to.
    request.cookieHost = resolved->host;
    return request;
}

void ApiGateway::addTokenHeader(HttpRequest& request) const {
    // One copy is used throughout, so the name and value that were checked are the ones sent.
    const auto token = settings->csrfToken();
    if (isBlank(token.TokenName)) {
        return;
    }
    // A malformed token does not stop the request, which goes out without it. The warning leaves
    // out the token's text.
    if (!isHeaderName(token.TokenName) || !isHeaderValue(token.TokenValue)) {
        LOG_WARNING(logger, "The cross-site request token is not a valid header and is not sent");
        return;
    }
    request.hostBoundHeaders.emplace_back(token.TokenName, token.TokenValue);
}

void ApiGateway::attachBody(HttpRequest& request, HttpMethods method,
                            const std::optional<AnyEncodable>& payload) const {
    // A payload passed with another method, PUT included, is ignored.
    if (method != HttpMethods::post) {
        return;
    }
    // A POST without a payload is still sent, with no body set.
    if (!payload) {
        LOG_WARNING(logger, "payload is empty");
        return;
    }
    try {
        request.body = jsonConverterService->encode(*payload);
    } catch (const std::exception&) {
        LOG_ERROR(logger, "payload serialization failed!");
        // Passed on so that performRequest() gives up before sending.
        throw;
    }
}

ApiGateway::Outcome ApiGateway::performRequest(const std::string& route, HttpMethods method,
                                               const std::optional<AnyEncodable>& payload, bool updateCookies,
                                               const BodyDecoder& decode) {
    // Made before the request is built, so that failures to build it can be logged under the same
    // id.
    const auto requestId = makeRequestId();
    LOG_DEBUG(logger, "makeApiRequest({}) called with request-id: {}", route, requestId);
    Outcome outcome;
    std::optional<HttpRequest> request;
    try {
        request = createUrlRequest(route, method, requestId, payload);
        if (!request) {
            outcome.error = "makeApiRequest(" + route + ") has no valid URL for requestId " + requestId + ".";
        }
    } catch (const std::exception& error) {
        // A request without the body it should carry is never sent.
        outcome.error = "makeApiRequest(" + route + ") payload serialization failed for requestId " + requestId + ". " +
                        error.what();
    }
    if (request) {
        const auto response = CurlHttpTransport().send(*request);
        // A transport error means there is no status to judge, no cookies to take and no body to
        // decode; httpStatusCode and succeed keep their initial values.
        if (response.transportError.empty()) {
            LOG_DEBUG(logger, "makeApiRequest({}) with request-id: {}, received statusCode: {}", route, requestId,
                      response.statusCode);
            // Has to run before decodeBody(): it assigns the error text, while decodeBody()
            // appends to it, so the reverse order would lose a decoding failure.
            classifyStatus(response, outcome);
            if (updateCookies) {
                // Runs for error statuses too, and before decoding, so an unreadable body does not
                // cost the cookies. "this->" is needed because the parameter hides the method of
                // the same name.
                this->updateCookies(response);
            }
            decodeBody(route, requestId, response, decode, outcome);
        } else {
            appendError(outcome.error, ", ", response.transportError);
        }
    }
    if (!isBlank(outcome.error)) {
        LOG_ERROR(logger, "makeApiRequest: {} failed for requestId {}. {}", route, requestId, outcome.error);
    } else {
        LOG_TRACE(logger, "makeApiRequest: {} succeeded for requestId {}.", route, requestId);
    }
    return outcome;
}

void ApiGateway::classifyStatus(const HttpResponse& response, Outcome& outcome) const {
    const auto code = response.statusCode;
    outcome.httpStatusCode = code;
    // Informational and redirect statuses count as success along with 2xx. Otherwise 404 gives
    // "Client Error. StatusCode: 404 -> Not Found", 418 ends after the number, and 600 becomes
    // "Http Error. StatusCode: 600".
    if (code >= 100 && code <= 399) {
        outcome.succeed = true;
        return;
    }
    const auto codeText = std::to_string(code);
    if (code >= 400 && code <= 499) {
        outcome.error = "Client Error. StatusCode: " + codeText;
    } else if (code >= 500 && code <= 599) {
        outcome.error = "Server Error. StatusCode: " + codeText;
    } else {
        outcome.error = "Http Error. StatusCode: " + codeText;
    }
    if (const auto phrase = reasonPhrase(code); !isBlank(phrase)) {
        outcome.error += " -> " + phrase;
    }
}

void ApiGateway::decodeBody(const std::string& route, const std::string& requestId, const HttpResponse& response,
                            const BodyDecoder& decode, Outcome& outcome) const {
    // An empty body, as with status 204, is no error. The decoder is not called, so whatever it
    // would have filled in keeps its previous value.
    if (response.body.empty()) {
        LOG_TRACE(logger, "makeApiRequest({}) received EMPTY payload for requestId {}.", route, requestId);
        return;
    }
    try {
        // Error responses are decoded as well: a 404 with an HTML page gets the status text, a
        // line break and then the decoding failure. After a 200 the failure shows in `error`
        // alone, while `succeed` stays true.
        decode(response.body);
        LOG_TRACE(logger, "makeApiRequest({}) received payload data for requestId {}.", route, requestId);
    } catch (const std::exception&) {
        appendError(outcome.error, "\n",
                    "makeApiRequest(" + route + ") json deserialization failed for requestId " + requestId + ".");
    }
}

void ApiGateway::updateCookies(const HttpResponse& response) {
    const auto portalHost = QUrl(QString::fromStdString(settings->apiEndpoint())).host().toStdString();
    // Every hop's cookies count, a redirect's included, in the order they were
    // set; a hop on another host sets that host's cookies, never the portal's.
    for (const auto& field : response.setCookies) {
        const QUrl parsed(QString::fromStdString(field.url));
        // A bad entry is skipped and logged; the remaining cookies are still handled.
        if (field.url.empty() || !parsed.isValid()) {
            LOG_ERROR(logger, "Unable to update cookies: Invalid URL or header fields.");
            continue;
        }
        const auto host = parsed.host().toStdString();
        // An exact comparison, so a subdomain of the portal counts as another host. Both names
        // come out of QUrl, which puts hosts in lower case.
        if (host != portalHost) {
            continue;
        }
        const auto cookie = HttpCookie::fromSetCookie(field.value, host, parsed.path().toStdString());
        // Logged just when the text parsed as a cookie and the settings reported the replacement.
        if (cookie && settings->replaceCookie(*cookie)) {
            // The value is a credential: only the name goes to the log.
            LOG_DEBUG(logger, "Updated cookie: {} for host: {}", cookie->name, redactedUrl(field.url));
        }
    }
}

} // namespace skyloom
