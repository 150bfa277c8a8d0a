#include "Gateway/CurlHttpTransport.h"

#include "Gateway/CurlConnectionPool.h"
#include "Utilities/StringExtensions.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string_view>

namespace skyloom {

namespace {

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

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

std::string tooLargeError(std::size_t limit) {
    return "the answer is larger than the " + std::to_string(limit) + " bytes allowed";
}

// Keeps the header fields of the last answer only: a redirect starts a new one.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* response) {
    auto& headers = static_cast<HttpResponse*>(response)->headers;
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        headers.clear();
        return size * count;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
        headers.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    }
    return size * count;
}

HeaderList makeHeaderList(const HttpRequest& request, bool toRequestHost) {
    HeaderList list(nullptr, &curl_slist_free_all);
    const auto append = [&list](const std::string& name, const std::string& value) {
        // "Name;" is how curl sends a header with an empty value, "Name:" removes one.
        const auto line = value.empty() ? name + ";" : name + ": " + value;
        list.reset(curl_slist_append(list.release(), line.c_str()));
    };
    for (const auto& [name, value] : request.headers) {
        append(name, value);
    }
    if (toRequestHost) {
        for (const auto& [name, value] : request.hostBoundHeaders) {
            append(name, value);
        }
    }
    list.reset(curl_slist_append(list.release(), "Expect:"));
    return list;
}

HeaderList makeResolveList(const std::vector<std::string>& entries) {
    HeaderList list(nullptr, &curl_slist_free_all);
    for (const auto& entry : entries) {
        list.reset(curl_slist_append(list.release(), entry.c_str()));
    }
    return list;
}

// POST and PUT always state their body's length, zero included, so that no
// server waits for a body that does not come.
void setMethod(CURL* curl, const std::string& method, const std::string* requestBody) {
    if (method == "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        return;
    }
    if (method == "POST" || method == "PUT") {
        // curl reads the body during the transfer: it points at the request's own text.
        const char* body = requestBody ? requestBody->c_str() : "";
        const auto size = requestBody ? requestBody->size() : 0;
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body);
    }
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method == "POST" ? nullptr : method.c_str());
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
std::string hostAndPort(const std::string& url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
    char* host = nullptr;
    char* port = nullptr;
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
        curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) {
        return {};
    }
    std::string result = asciiLowercased(host);
    curl_free(host);
    if (curl_url_get(parsed.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        result += std::string(":") + port;
        curl_free(port);
    }
    return result;
}

void setSecurity(CURL* curl, curl_slist* resolve) {
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (resolve) {
        curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve);
    }
}

// The time-out is an idle time-out: connecting, or waiting for the next byte,
// may take that long; a slow but steady answer is cut off by the deadline only.
void setTimeout(CURL* curl, double timeoutSecs) {
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutSecs * 1000));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(std::ceil(timeoutSecs))));
}

using SteadyClock = std::chrono::steady_clock;

// What is left of the call's deadline for the next hop, or false when nothing is.
bool setDeadline(CURL* curl, SteadyClock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    if (left <= 0) {
        return false;
    }
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
    return true;
}

int onProgress(void* stopToken, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::stop_token*>(stopToken)->stop_requested() ? 1 : 0;
}

void setStopToken(CURL* curl, const std::stop_token& stopToken) {
    if (!stopToken.stop_possible()) {
        return;
    }
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::stop_token*>(&stopToken));
}

// The handle's cookie engine starts empty and holds the request's cookies only.
void storeCookies(CURL* curl, const HttpRequest& request) {
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(curl, CURLOPT_COOKIELIST, "ALL");
    for (const auto& cookie : request.cookies) {
        if (const auto line = cookieLine(cookie, request.cookieHost)) {
            curl_easy_setopt(curl, CURLOPT_COOKIELIST, line->c_str());
        }
    }
}

} // namespace

HttpResponse CurlHttpTransport::send(const HttpRequest& request) const {
    // Outlives the handle: the handle leaves its connection in the pool when it is cleaned up.
    const auto pool = CurlConnectionPool::current();
    EasyHandle handle(curl_easy_init(), &curl_easy_cleanup);
    if (!handle) {
        return HttpResponse{0, {}, {}, request.url, "the HTTP client could not be created"};
    }
    CURL* curl = handle.get();
    const auto resolve = makeResolveList(pool->configuration().resolve);
    char errorBuffer[CURL_ERROR_SIZE] = {};
    HttpResponse response;
    BodySink body{&response, request.maximumBodySize};

    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    // An answer that announces a larger length is refused before its body is read.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maximumBodySize));
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response);
    setSecurity(curl, resolve.get());
    pool->attach(curl);
    setTimeout(curl, request.timeoutSecs);
    setStopToken(curl, request.stopToken);
    storeCookies(curl, request);

    const auto deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                   std::chrono::duration<double>(std::max(0.0, request.deadlineSecs)));
    const auto requestHost = hostAndPort(request.url);
    auto url = request.url;
    auto method = request.method;
    for (int redirects = 0;; ++redirects) {
        const auto headers = makeHeaderList(request, !requestHost.empty() && hostAndPort(url) == requestHost);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
        setMethod(curl, method, method == request.method && request.body ? &*request.body : nullptr);
        // A kept-alive connection that the server drops just after reading a request looks to curl as if the
        // request never arrived, and curl sends it again on a new one: a request that changes something on the
        // server goes out on a new connection only, so it reaches the server once.
        curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, method == "GET" || method == "HEAD" ? 0L : 1L);
        response.body.clear();
        response.headers.clear();
        errorBuffer[0] = '\0';
        if (!setDeadline(curl, deadline)) {
            return HttpResponse{0, {}, {}, url, "the call did not end within its deadline"};
        }

        const auto result = curl_easy_perform(curl);
        if (body.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            return HttpResponse{0, {}, {}, url, tooLargeError(request.maximumBodySize)};
        }
        if (result != CURLE_OK) {
            return HttpResponse{
                0, {}, {}, url, errorBuffer[0] != '\0' ? std::string(errorBuffer) : curl_easy_strerror(result)};
        }
        long statusCode = 0;
        char* location = nullptr;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &statusCode);
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
        if (!isRedirect(statusCode) || !location) {
            response.statusCode = statusCode;
            response.url = url;
            return response;
        }
        if (redirects == maximumRedirects) {
            return HttpResponse{0, {}, {}, url, "Maximum (10) redirects followed"};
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
