#pragma once

#include "Logging/LogManager.h"

#include <QNetworkCookie>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace skyloom {

using CookieMap = std::map<std::string, QNetworkCookie>;

// Picks the cookies that belong to a domain: those set for the domain itself
// or for one of its parent domains of at least two labels. Stateless.
class CookieDomainFilter {
public:
    CookieDomainFilter();

    // The domain and each parent domain down to the last two labels, never the
    // top-level label alone: "p.q.r.s" gives p.q.r.s, q.r.s and r.s.
    std::set<std::string> extractSubdomains(const std::optional<std::string>& domain) const;

    // The cookies of `domain` by name, compared exactly after dropping one
    // leading "." of the cookie's domain; of two with one name, the later wins.
    CookieMap cookiesForDomain(const std::vector<QNetworkCookie>& cookies,
                               const std::optional<std::string>& domain) const;

private:
    LoggerPtr logger;
};

} // namespace skyloom
