#include "Gateway/HttpCookie.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>
#include <vector>

namespace skyloom {

namespace {

std::string_view trim(std::string_view text) {
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t';
    };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string lowered(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::vector<std::string_view> splitAttributes(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = std::min(text.find(';', start), text.size());
        parts.push_back(trim(text.substr(start, end - start)));
        start = end + 1;
    }
    return parts;
}

// The folder part of the request path, the path a cookie gets without a Path attribute.
std::string defaultPath(const std::string& requestPath) {
    if (requestPath.empty() || requestPath.front() != '/') {
        return "/";
    }
    const auto lastSlash = requestPath.rfind('/');
    return lastSlash == 0 ? "/" : requestPath.substr(0, lastSlash);
}

void applyAttribute(HttpCookie& cookie, std::string_view attribute, std::optional<long long>& maxAge) {
    const auto equals = attribute.find('=');
    const auto name = lowered(trim(attribute.substr(0, equals)));
    const auto value = equals == std::string_view::npos ? std::string_view() : trim(attribute.substr(equals + 1));
    if (name == "secure") {
        cookie.secure = true;
    } else if (name == "httponly") {
        cookie.httpOnly = true;
    } else if (name == "path" && !value.empty() && value.front() == '/') {
        cookie.path = std::string(value);
    } else if (name == "domain" && !value.empty()) {
        cookie.domain = "." + lowered(value.front() == '.' ? value.substr(1) : value);
    } else if (name == "max-age") {
        long long seconds = 0;
        if (std::from_chars(value.data(), value.data() + value.size(), seconds).ec == std::errc()) {
            maxAge = seconds;
        }
    } else if (name == "expires" && !maxAge) {
        const auto date = curl_getdate(std::string(value).c_str(), nullptr);
        if (date != -1) {
            cookie.expiry = std::chrono::system_clock::from_time_t(date);
        }
    }
}

// A cookie may name the host itself or a parent domain of it, never another site.
bool domainMatches(const std::string& host, const std::string& cookieDomain) {
    const auto domain = cookieDomain.substr(1);
    return host == domain ||
           (host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.');
}

} // namespace

std::optional<HttpCookie> HttpCookie::fromSetCookie(const std::string& headerValue, const std::string& host,
                                                    const std::string& requestPath) {
    const auto parts = splitAttributes(headerValue);
    const auto pair = parts.front();
    const auto equals = pair.find('=');
    if (equals == std::string_view::npos || trim(pair.substr(0, equals)).empty()) {
        return std::nullopt;
    }
    HttpCookie cookie;
    cookie.name = std::string(trim(pair.substr(0, equals)));
    cookie.value = std::string(trim(pair.substr(equals + 1)));
    cookie.domain = lowered(host);
    cookie.path = defaultPath(requestPath);
    std::optional<long long> maxAge;
    for (std::size_t index = 1; index < parts.size(); ++index) {
        applyAttribute(cookie, parts[index], maxAge);
    }
    if (cookie.domain.starts_with('.') && !domainMatches(lowered(host), cookie.domain)) {
        return std::nullopt;
    }
    if (maxAge) {
        cookie.expiry = std::chrono::system_clock::now() + std::chrono::seconds(*maxAge);
    }
    return cookie;
}

} // namespace skyloom
