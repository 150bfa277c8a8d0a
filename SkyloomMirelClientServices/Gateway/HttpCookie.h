#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace skyloom {

// One HTTP cookie of the portal session, as the web view hands it over and as
// answers set it.
struct HttpCookie {
    std::string name;
    std::string value;
    // A leading "." lets the cookie match the domain's sub-hosts too; empty
    // means the host of the URL it is stored for.
    std::string domain;
    std::string path;
    bool secure = false;
    bool httpOnly = false;
    // Absent for a cookie that lasts as long as the session.
    std::optional<std::chrono::system_clock::time_point> expiry;

    // The cookie that one Set-Cookie header value sets for a request to
    // `host` and `requestPath`, or none when the value sets no cookie.
    static std::optional<HttpCookie> fromSetCookie(const std::string& headerValue, const std::string& host,
                                                   const std::string& requestPath);

    // This cookie with the value, expiry and flags of `refresh`, the same
    // cookie set again: where it is sent stays as it was, so a refresh never
    // moves it to other hosts or paths.
    void takeRefresh(const HttpCookie& refresh);
};

// The portal session's cookies by name.
using CookiesDict = std::map<std::string, HttpCookie>;

} // namespace skyloom
