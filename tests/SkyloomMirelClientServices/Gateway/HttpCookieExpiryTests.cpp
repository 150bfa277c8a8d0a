/*
 * Checks the expiry that HttpCookie::fromSetCookie works out from Max-Age and Expires, for far-off
 * and ordinary times alike. Each row's header value goes through expirySeconds, and the whole
 * seconds it gives must lie between the row's earliest and latest.
 */
#include "Gateway/HttpCookie.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace skyloom {
namespace {

using Clock = std::chrono::system_clock;

std::int64_t expirySeconds(const std::string& headerValue) {
    const auto cookie = HttpCookie::fromSetCookie(headerValue, "portal.skyloom.test", "/");
    EXPECT_TRUE(cookie && cookie->expiry) << headerValue;
    if (!cookie || !cookie->expiry) {
        // Zero lies below every row's earliest, so a header that gives no expiry fails the range
        // check as well.
        return 0;
    }
    return std::chrono::duration_cast<std::chrono::seconds>(cookie->expiry->time_since_epoch()).count();
}

// The clock ends in April 2262; a time beyond it stays at its end instead of
// wrapping round into the past, where the cookie would be dropped at once.
TEST(HttpCookieExpiryTests, FarFutureStaysFarFutureAndFarPastStaysPast) {
    // Read before the cookies are parsed, so a relative expiry may come out a little later:
    // Max-Age=3600 may give now + 3600 or now + 3601, and Max-Age=-1 may give now - 1 or now.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
    const auto clockEnd = std::chrono::duration_cast<std::chrono::seconds>(Clock::duration::max()).count();
    const struct {
        std::string headerValue;
        std::int64_t earliest;
        std::int64_t latest;
    } cases[] = {
        {"id=1; Max-Age=9999999999", clockEnd, clockEnd},
        {"id=1; Max-Age=9223372036854775807", clockEnd, clockEnd},
        {"a=b; Expires=Fri, 31 Dec 9999 23:59:59 GMT", clockEnd, clockEnd},
        {"a=b; Expires=Sat, 31 Dec 2261 23:59:59 GMT", 9214646399, 9214646399},
        {"id=1; Max-Age=3600", now + 3600, now + 3601},
        {"id=1; Max-Age=-9223372036854775808", 1, 1},
        {"id=1; Max-Age=-1", now - 1, now},
        {"a=b; Expires=Thu, 01 Jan 1970 00:00:00 GMT", 1, 1},
    };
    for (const auto& c : cases) {
        const auto expiry = expirySeconds(c.headerValue);
        EXPECT_GE(expiry, c.earliest) << c.headerValue;
        EXPECT_LE(expiry, c.latest) << c.headerValue;
    }
}

} // namespace
} // namespace skyloom
