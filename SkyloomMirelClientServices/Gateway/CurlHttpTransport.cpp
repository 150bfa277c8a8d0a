#include "Gateway/CurlHttpTransport.h"

#include "Gateway/CurlConnectionPool.h"

#include <curl/curl.h>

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

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    return text;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* response) {
    static_cast<HttpResponse*>(response)->body.append(data, size * count);
    return size * count;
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
        headers.emplace_back(std::string(trimmed(line.substr(0, colon))), std::string(trimmed(line.substr(colon + 1))));
    }
    return size * count;
}

HeaderList makeHeaderList(const HttpRequest& request) {
    HeaderList list(nullptr, &curl_slist_free_all);
    const auto append = [&list](const std::string& line) {
        list.reset(curl_slist_append(list.release(), line.c_str()));
    };
    for (const auto& [name, value] : request.headers) {
        // "Name;" is how curl sends a header with an empty value.
        append(value.empty() ? name + ";" : name + ": " + value);
    }
    append("Expect:");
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
void setMethod(CURL* curl, const HttpRequest& request) {
    if (request.method == "POST" || request.method == "PUT") {
        // curl reads the body during the transfer: point it at the request's own text.
        const char* body = request.body ? request.body->c_str() : "";
        const auto size = request.body ? request.body->size() : 0;
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body);
    }
    if (request.method != "GET" && request.method != "POST") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
}

void setSecurity(CURL* curl, curl_slist* resolve) {
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (resolve) {
        curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve);
    }
}

// The time-out is an idle time-out: connecting, or waiting for the next byte,
// may take that long; a slow but steady answer is not cut off.
void setTimeout(CURL* curl, double timeoutSecs) {
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutSecs * 1000));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(std::ceil(timeoutSecs))));
}

// The request's cookies live in its own handle only, never in a store that
// other requests, or other sessions, would see.
void storeCookies(CURL* curl, const HttpRequest& request) {
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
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
    HttpResponse response;
    EasyHandle handle(curl_easy_init(), &curl_easy_cleanup);
    if (!handle) {
        response.transportError = "the HTTP client could not be created";
        return response;
    }
    CURL* curl = handle.get();
    const auto headers = makeHeaderList(request);
    const auto resolve = makeResolveList(pool->configuration().resolve);
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response);
    setSecurity(curl, resolve.get());
    pool->attach(curl);
    setTimeout(curl, request.timeoutSecs);
    setMethod(curl, request);
    storeCookies(curl, request);

    const auto result = curl_easy_perform(curl);
    if (result != CURLE_OK) {
        return HttpResponse{
            0, {}, {}, request.url, errorBuffer[0] != '\0' ? std::string(errorBuffer) : curl_easy_strerror(result)};
    }
    long statusCode = 0;
    char* effectiveUrl = nullptr;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &statusCode);
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effectiveUrl);
    response.statusCode = statusCode;
    response.url = effectiveUrl ? effectiveUrl : request.url;
    return response;
}

std::vector<std::string> CurlHttpTransport::headerValues(const HttpResponse& response, const std::string& name) {
    std::vector<std::string> values;
    for (const auto& [fieldName, value] : response.headers) {
        if (fieldName.size() == name.size() &&
            std::equal(fieldName.begin(), fieldName.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            })) {
            values.push_back(value);
        }
    }
    return values;
}

} // namespace skyloom
