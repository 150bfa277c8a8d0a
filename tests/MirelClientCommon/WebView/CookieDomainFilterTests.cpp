/*
 * Checks how a host is expanded into the domains whose cookies apply to it, how a cookie list is
 * cut down to those domains with one cookie per name, and how WebCookieCache follows additions and
 * removals. Single-label names such as localhost or test expand to nothing, and domains are
 * compared label by label and with letter case.
 */
#include "WebView/CookieDomainFilter.h"
#include "WebView/WebCookieCache.h"

#include "TestSupport/CapturedLog.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

using Domains = std::set<std::string>;

// The path is a parameter because the cache tells cookies apart by it, even when name and domain
// are equal.
QNetworkCookie cookie(const char* name, const char* domain, const char* value = "v", const char* path = "/") {
    QNetworkCookie made(name, value);
    made.setDomain(domain);
    made.setPath(path);
    return made;
}

TEST(CookieDomainFilterTests, ExtractSubdomains) {
    test::CapturedLog log;
    CookieDomainFilter filter;

    EXPECT_EQ(filter.extractSubdomains(std::nullopt), Domains{});
    EXPECT_NE(log.text().find("Cannot extract subdomains since passed domain is null or empty"), std::string::npos);

    // One leading label is dropped at a time until two remain: p.q.r.s gives q.r.s and r.s, but
    // not s. Outer white space, including Unicode spaces, and empty labels are ignored, so
    // ".portal..skyloom.test." counts as portal.skyloom.test.
    const std::vector<std::pair<std::string, Domains>> cases = {
        {"p.q.r.s", {"p.q.r.s", "q.r.s", "r.s"}},
        {"skyloom.test", {"skyloom.test"}},
        {"localhost", {}},
        {" \t\n", {}},
        {"\u00a0portal.skyloom.test\u2003\n", {"portal.skyloom.test", "skyloom.test"}},
        {".portal..skyloom.test.", {"portal.skyloom.test", "skyloom.test"}},
        {"...", {}},
        {"Portal.Skyloom.Test", {"Portal.Skyloom.Test", "Skyloom.Test"}},
    };
    for (const auto& [domain, expected] : cases) {
        SCOPED_TRACE(domain);
        EXPECT_EQ(filter.extractSubdomains(domain), expected);
    }
}

TEST(CookieDomainFilterTests, CookiesOfTheDomainAndItsParents) {
    CookieDomainFilter filter;
    // The wanted domains are portal.skyloom.test and skyloom.test, with or without a leading dot.
    // "child" lies below the host, not above it, and "suffix" merely ends in the same letters
    // without a label boundary.
    const std::vector<QNetworkCookie> cookies = {
        cookie("session", "portal.skyloom.test", "first"),
        cookie("parent", ".skyloom.test"),
        cookie("top", ".test"),
        cookie("other", "other.test"),
        cookie("child", "api.portal.skyloom.test"),
        cookie("suffix", "evilskyloom.test"),
        cookie("session", ".skyloom.test", "second"),
        cookie("case", "Portal.skyloom.test"),
    };

    const auto found = filter.cookiesForDomain(cookies, "portal.skyloom.test");

    std::set<std::string> names;
    for (const auto& [name, kept] : found) {
        names.insert(name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"session", "parent"}));
    // Both session cookies match, and the later one in the list wins, although the first has the
    // more specific domain.
    EXPECT_EQ(found.at("session").value(), "second");
    EXPECT_TRUE(filter.cookiesForDomain(cookies, std::nullopt).empty());
    EXPECT_TRUE(filter.cookiesForDomain(cookies, "test").empty());
}

TEST(CookieDomainFilterTests, CacheFollowsTheStoresReports) {
    WebCookieCache cache;
    cache.add(cookie("a", "skyloom.test", "1"));
    cache.add(cookie("b", "skyloom.test"));
    cache.add(cookie("a", "skyloom.test", "2"));
    cache.add(cookie("a", "skyloom.test", "other path", "/x"));
    // Removal goes by identity and not by value: the stored value is "v", yet the cookie must go.
    cache.remove(cookie("b", "skyloom.test", "any value"));

    std::vector<std::pair<std::string, std::string>> kept;
    for (const auto& c : cache.cookies()) {
        kept.emplace_back(c.value().toStdString(), c.path().toStdString());
    }
    // The second "a" replaced value 1, having the same name, domain and path; the one under /x is
    // a separate entry.
    EXPECT_EQ(kept, (std::vector<std::pair<std::string, std::string>>{{"2", "/"}, {"other path", "/x"}}));
}

} // namespace
} // namespace skyloom
