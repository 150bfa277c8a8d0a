#include "Gateway/CurlHttpTransport.h"

#include "Gateway/CurlConnectionPool.h"
#include "Threading/WaitingThreadPool.h"
#include "Utilities/StringExtensions.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string_view>

namespace skyloom {

namespace {

using EasyHandle = std::unique_ptr<CURL, CurlLibrary::EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, CurlLibrary::SlistDeleter>;

bool isCookieText(const std::string& text) {
    return text.find_first_of("\t\r\n") == std::string::npos;
}

// The cookie in the store's line format, or none when it cannot be written as one.
std::optional<std::string> cookieLine(const HttpCookie& cookie, const std::string& host) {
    const auto domain = cookie.domain.empty() ? host : cookie.domain;
    const auto path = cookie.path.empty() ? std::string("/") : cookie.path;
    if (cookie.name.empty() || domain.empty() || !isCookieText(cookie.name) || !isCookieText(cookie.value) ||
        !isCookieText(domain) || !isCookieText(path)) {
        return std::nullopt;
    }
    const auto expiry = cookie.expiry ? std::chrono::system_clock::to_time_t(*cookie.expiry) : 0;
    return std::string(cookie.httpOnly ? "#HttpOnly_" : "") + domain + "\t" +
           (domain.front() == '.' ? "TRUE" : "FALSE") + "\t" + path + "\t" + (cookie.secure ? "TRUE" : "FALSE") + "\t" +
           std::to_string(expiry) + "\t" + cookie.name + "\t" + cookie.value;
}

// Where the answer's body goes, up to the request's bound.
struct BodySink {
    HttpResponse* response = nullptr;
    std::size_t limit = 0;
    bool tooLarge = false;
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto* sink = static_cast<BodySink*>(context);
    const auto length = size * count;
    if (length > sink->limit - std::min(sink->limit, sink->response->body.size())) {
        // Returning less than was handed over makes curl end the transfer.
        sink->tooLarge = true;
        return 0;
    }
    sink->response->body.append(data, length);
    return length;
}

HttpResponse transportFailure(std::string url, std::string error) {
    HttpResponse response;
    response.url = std::move(url);
    response.transportError = std::move(error);
    return response;
}

std::string tooLargeError(std::size_t limit) {
    return "the answer is larger than the " + std::to_string(limit) + " bytes allowed";
}

// Where the answers' header fields go, and the URL of the hop under way.
struct HeaderSink {
    HttpResponse* response = nullptr;
    const std::string* url = nullptr;
};

// Keeps the header fields of the last answer only, since a redirect starts a
// new one, and the Set-Cookie fields of every answer.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* context) {
    auto* sink = static_cast<HeaderSink*>(context);
    auto& headers = sink->response->headers;
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        headers.clear();
        return size * count;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
        const auto& [name, value] =
            headers.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
        if (isEqualIgnoringCase(name, "Set-Cookie")) {
            sink->response->setCookies.push_back({*sink->url, value});
        }
    }
    return size * count;
}

HeaderList makeHeaderList(const CurlLibrary& curl, const HttpRequest& request, bool toRequestHost) {
    HeaderList list(nullptr, {&curl});
    const auto append = [&list, &curl](const std::string& name, const std::string& value) {
        // "Name;" is how curl sends a header with an empty value, "Name:" removes one.
        const auto line = value.empty() ? name + ";" : name + ": " + value;
        list.reset(curl.slistAppend(list.release(), line.c_str()));
    };
    for (const auto& [name, value] : request.headers) {
        append(name, value);
    }
    if (toRequestHost) {
        for (const auto& [name, value] : request.hostBoundHeaders) {
            append(name, value);
        }
    }
    list.reset(curl.slistAppend(list.release(), "Expect:"));
    return list;
}

HeaderList makeResolveList(const CurlLibrary& curl, const std::vector<std::string>& entries) {
    HeaderList list(nullptr, {&curl});
    for (const auto& entry : entries) {
        list.reset(curl.slistAppend(list.release(), entry.c_str()));
    }
    return list;
}

// POST and PUT always state their body's length, zero included, so that no
// server waits for a body that does not come.
void setMethod(const CurlLibrary& curl, CURL* handle, const std::string& method, const std::string* requestBody) {
    if (method == "GET") {
        curl.easySetopt(handle, CURLOPT_CUSTOMREQUEST, nullptr);
        curl.easySetopt(handle, CURLOPT_HTTPGET, 1L);
        return;
    }
    if (method == "POST" || method == "PUT") {
        // curl reads the body during the transfer: it points at the request's own text.
        const char* body = requestBody ? requestBody->c_str() : "";
        const auto size = requestBody ? requestBody->size() : 0;
        curl.easySetopt(handle, CURLOPT_POST, 1L);
        curl.easySetopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
        curl.easySetopt(handle, CURLOPT_POSTFIELDS, body);
    }
    curl.easySetopt(handle, CURLOPT_CUSTOMREQUEST, method == "POST" ? nullptr : method.c_str());
}

constexpr int maximumRedirects = 10;

bool isRedirect(long statusCode) {
    return statusCode == 301 || statusCode == 302 || statusCode == 303 || statusCode == 307 || statusCode == 308;
}

// The method the next hop uses: what browsers do, so a POST is never replayed
// where the server asked for a GET.
std::string redirectedMethod(const std::string& method, long statusCode) {
    if ((statusCode == 303 && method != "HEAD") || ((statusCode == 301 || statusCode == 302) && method == "POST")) {
        return "GET";
    }
    return method;
}

// Host (lower case) and port of an absolute URL, the default port filled in;
// empty when the text does not parse.
std::string hostAndPort(const CurlLibrary& curl, const std::string& url) {
    std::unique_ptr<CURLU, CurlLibrary::UrlDeleter> parsed(curl.url(), {&curl});
    char* host = nullptr;
    char* port = nullptr;
    if (!parsed || curl.urlSet(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
        curl.urlGet(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) {
        return {};
    }
    std::string result = asciiLowercased(host);
    curl.freeText(host);
    if (curl.urlGet(parsed.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        result += std::string(":") + port;
        curl.freeText(port);
    }
    return result;
}

void setSecurity(const CurlLibrary& curl, CURL* handle, curl_slist* resolve) {
    curl.easySetopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl.easySetopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl.easySetopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.easySetopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // A proxy's answer to CONNECT is no answer of the portal: its header fields, a Set-Cookie among them, must not be
    // taken for the portal's.
    curl.easySetopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (resolve) {
        curl.easySetopt(handle, CURLOPT_RESOLVE, resolve);
    }
}

// The time-out is an idle time-out: connecting, or waiting for the next byte,
// may take that long; a slow but steady answer is cut off by the deadline only.
void setTimeout(const CurlLibrary& curl, CURL* handle, double timeoutSecs) {
    curl.easySetopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutSecs * 1000));
    curl.easySetopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl.easySetopt(handle, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(std::ceil(timeoutSecs))));
}

using SteadyClock = std::chrono::steady_clock;

// What is left of the call's deadline for the next hop, or false when nothing is.
bool setDeadline(const CurlLibrary& curl, CURL* handle, SteadyClock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    if (left <= 0) {
        return false;
    }
    curl.easySetopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
    return true;
}

// What stops a transfer: the request's own stop, and the shut-down of the pool whose task sends it.
struct StopTokens {
    std::stop_token request;
    std::stop_token pool;
};

int onProgress(void* stopTokens, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* tokens = static_cast<const StopTokens*>(stopTokens);
    return tokens->request.stop_requested() || tokens->pool.stop_requested() ? 1 : 0;
}

void setStopTokens(const CurlLibrary& curl, CURL* handle, const StopTokens& tokens) {
    if (!tokens.request.stop_possible() && !tokens.pool.stop_possible()) {
        return;
    }
    curl.easySetopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl.easySetopt(handle, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl.easySetopt(handle, CURLOPT_XFERINFODATA, const_cast<StopTokens*>(&tokens));
}

// The handle's cookie engine starts empty and holds the request's cookies only.
void storeCookies(const CurlLibrary& curl, CURL* handle, const HttpRequest& request) {
    curl.easySetopt(handle, CURLOPT_COOKIEFILE, "");
    curl.easySetopt(handle, CURLOPT_COOKIELIST, "ALL");
    for (const auto& cookie : request.cookies) {
        if (const auto line = cookieLine(cookie, request.cookieHost)) {
            curl.easySetopt(handle, CURLOPT_COOKIELIST, line->c_str());
        }
    }
}

} // namespace

HttpResponse CurlHttpTransport::send(const HttpRequest& request) const {
    // Outlives the handle: the handle leaves its connection in the pool when it is cleaned up.
    const auto pool = CurlConnectionPool::current();
    if (!pool) {
        return transportFailure(request.url, CurlLibrary::sharedLoadError());
    }
    const auto& curl = pool->curl();
    EasyHandle easyHandle(curl.easyInit(), {&curl});
    if (!easyHandle) {
        return transportFailure(request.url, "the HTTP client could not be created");
    }
    CURL* handle = easyHandle.get();
    const auto resolve = makeResolveList(curl, pool->configuration().resolve);
    char errorBuffer[CURL_ERROR_SIZE] = {};
    HttpResponse response;
    BodySink body{&response, request.maximumBodySize};

    curl.easySetopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl.easySetopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    curl.easySetopt(handle, CURLOPT_WRITEFUNCTION, &onBody);
    curl.easySetopt(handle, CURLOPT_WRITEDATA, &body);
    // An answer that announces a larger length is refused before its body is read.
    curl.easySetopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maximumBodySize));
    auto url = request.url;
    HeaderSink headerSink{&response, &url};
    curl.easySetopt(handle, CURLOPT_HEADERFUNCTION, &onHeader);
    curl.easySetopt(handle, CURLOPT_HEADERDATA, &headerSink);
    setSecurity(curl, handle, resolve.get());
    pool->attach(handle);
    setTimeout(curl, handle, request.timeoutSecs);
    const StopTokens stopTokens{request.stopToken, WaitingThreadPool::currentStopToken()};
    setStopTokens(curl, handle, stopTokens);
    storeCookies(curl, handle, request);

    const auto deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                   std::chrono::duration<double>(std::max(0.0, request.deadlineSecs)));
    const auto requestHost = hostAndPort(curl, request.url);
    auto method = request.method;
    for (int redirects = 0;; ++redirects) {
        const auto headers =
            makeHeaderList(curl, request, !requestHost.empty() && hostAndPort(curl, url) == requestHost);
        curl.easySetopt(handle, CURLOPT_URL, url.c_str());
        curl.easySetopt(handle, CURLOPT_HTTPHEADER, headers.get());
        setMethod(curl, handle, method, method == request.method && request.body ? &*request.body : nullptr);
        // A kept-alive connection that the server drops just after reading a request looks to curl as if the
        // request never arrived, and curl sends it again on a new one: a request that changes something on the
        // server goes out on a new connection only, so it reaches the server once.
        curl.easySetopt(handle, CURLOPT_FRESH_CONNECT, method == "GET" || method == "HEAD" ? 0L : 1L);
        response.body.clear();
        response.headers.clear();
        errorBuffer[0] = '\0';
        if (!setDeadline(curl, handle, deadline)) {
            return transportFailure(url, "the call did not end within its deadline");
        }

        const auto result = curl.easyPerform(handle);
        if (body.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            return transportFailure(url, tooLargeError(request.maximumBodySize));
        }
        if (result != CURLE_OK) {
            return transportFailure(url, errorBuffer[0] != '\0' ? std::string(errorBuffer) : curl.easyStrerror(result));
        }
        long statusCode = 0;
        char* location = nullptr;
        curl.easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &statusCode);
        curl.easyGetinfo(handle, CURLINFO_REDIRECT_URL, &location);
        if (!isRedirect(statusCode) || !location) {
            response.statusCode = statusCode;
            response.url = url;
            return response;
        }
        if (redirects == maximumRedirects) {
            return transportFailure(url, "Maximum (10) redirects followed");
        }
        url = location;
        method = redirectedMethod(method, statusCode);
    }
}

std::vector<std::string> CurlHttpTransport::headerValues(const HttpResponse& response, const std::string& name) {
    std::vector<std::string> values;
    for (const auto& [fieldName, value] : response.headers) {
        if (isEqualIgnoringCase(fieldName, name)) {
            values.push_back(value);
        }
    }
    return values;
}

} // namespace skyloom
