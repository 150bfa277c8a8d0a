#include "Gateway/HttpCookie.h"

#include "Utilities/CurlLibrary.h"
#include "Utilities/StringExtensions.h"

#include <libpsl.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>
#include <vector>

namespace skyloom {

namespace {

std::vector<std::string> splitAttributes(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = std::min(text.find(';', start), text.size());
        parts.push_back(trimmed(text.substr(start, end - start)));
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

using Clock = std::chrono::system_clock;

// The clock counts nanoseconds and ends in 2262; a time beyond either end is
// kept at that end rather than wrapping round. The earliest is one second
// after 1970 began, because the cookie store reads a time of 0 as "no expiry".
Clock::time_point timeAt(std::chrono::seconds::rep secondsSince1970) {
    constexpr auto latest = std::chrono::duration_cast<std::chrono::seconds>(Clock::duration::max()).count();
    return Clock::time_point(std::chrono::seconds(std::clamp<std::chrono::seconds::rep>(secondsSince1970, 1, latest)));
}

Clock::time_point timeAfter(Clock::time_point start, long long seconds) {
    const auto startSeconds = std::chrono::duration_cast<std::chrono::seconds>(start.time_since_epoch()).count();
    std::chrono::seconds::rep sum = 0;
    if (__builtin_add_overflow(startSeconds, seconds, &sum)) {
        sum = seconds < 0 ? 0 : std::numeric_limits<std::chrono::seconds::rep>::max();
    }
    return timeAt(sum);
}

void applyAttribute(HttpCookie& cookie, std::string_view attribute, std::optional<long long>& maxAge) {
    const auto equals = attribute.find('=');
    const auto name = asciiLowercased(trimmed(attribute.substr(0, equals)));
    const auto value = equals == std::string_view::npos ? std::string() : trimmed(attribute.substr(equals + 1));
    if (name == "secure") {
        cookie.secure = true;
    } else if (name == "httponly") {
        cookie.httpOnly = true;
    } else if (name == "path" && !value.empty() && value.front() == '/') {
        cookie.path = std::string(value);
    } else if (name == "domain" && !value.empty()) {
        cookie.domain = "." + asciiLowercased(value.front() == '.' ? value.substr(1) : value);
    } else if (name == "max-age") {
        long long seconds = 0;
        if (std::from_chars(value.data(), value.data() + value.size(), seconds).ec == std::errc()) {
            maxAge = seconds;
        }
    } else if (name == "expires" && !maxAge) {
        // Cookies come in answers that curl fetched, so curl is there to read the date; without it the cookie
        // lasts for the session.
        const auto* curl = CurlLibrary::shared();
        const auto date = curl ? curl->getdate(std::string(value).c_str()) : -1;
        if (date != -1) {
            cookie.expiry = timeAt(date);
        }
    }
}

// A cookie may name the host itself or a parent domain of it, never another
// site and never a public suffix ("com", "co.uk"), which would hand the cookie
// to every site under it. The list is the system's public suffix list; without
// it only the host itself is accepted.
bool domainMatches(const std::string& host, const std::string& cookieDomain) {
    static const psl_ctx_t* const publicSuffixes = psl_latest(nullptr);
    const auto domain = cookieDomain.substr(1);
    if (!publicSuffixes) {
        return host == domain;
    }
    return psl_is_cookie_domain_acceptable(publicSuffixes, host.c_str(), domain.c_str()) == 1;
}

} // namespace

std::optional<HttpCookie> HttpCookie::fromSetCookie(const std::string& headerValue, const std::string& host,
                                                    const std::string& requestPath) {
    const auto parts = splitAttributes(headerValue);
    const std::string_view pair = parts.front();
    const auto equals = pair.find('=');
    if (equals == std::string_view::npos || trimmed(pair.substr(0, equals)).empty()) {
        return std::nullopt;
    }
    HttpCookie cookie;
    cookie.name = trimmed(pair.substr(0, equals));
    cookie.value = trimmed(pair.substr(equals + 1));
    cookie.domain = asciiLowercased(host);
    cookie.path = defaultPath(requestPath);
    std::optional<long long> maxAge;
    for (std::size_t index = 1; index < parts.size(); ++index) {
        applyAttribute(cookie, parts[index], maxAge);
    }
    if (cookie.domain.starts_with('.') && !domainMatches(asciiLowercased(host), cookie.domain)) {
        return std::nullopt;
    }
    if (maxAge) {
        cookie.expiry = timeAfter(Clock::now(), *maxAge);
    }
    return cookie;
}

void HttpCookie::takeRefresh(const HttpCookie& refresh) {
    value = refresh.value;
    secure = refresh.secure;
    httpOnly = refresh.httpOnly;
    expiry = refresh.expiry;
}

} // namespace skyloom
