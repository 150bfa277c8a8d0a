/*
 * Selects cookies by expanding the wanted domain into a set of itself and its parents, then
 * looking up each cookie's domain in that set. An absent or empty domain is logged and gives an
 * empty set, which matches no cookie.
 */
#include "WebView/CookieDomainFilter.h"

#include "Utilities/StringExtensions.h"

#include <QString>

#include <algorithm>
#include <vector>

namespace skyloom {

namespace {

std::string withoutLeadingDot(const QString& domain) {
    return (domain.startsWith('.') ? domain.mid(1) : domain).toStdString();
}

std::vector<std::string> labelsOf(const std::string& domain) {
    std::vector<std::string> labels;
    std::size_t start = 0;
    // Empty labels are skipped, so ".a..b" gives a and b. After the last label `dot` is the size,
    // so `start` becomes size + 1 and the loop ends.
    while (start <= domain.size()) {
        const auto dot = std::min(domain.find('.', start), domain.size());
        if (dot > start) {
            labels.push_back(domain.substr(start, dot - start));
        }
        start = dot + 1;
    }
    return labels;
}

// The range must not be empty, since the first label is read before the loop.
std::string joined(std::vector<std::string>::const_iterator first, std::vector<std::string>::const_iterator last) {
    std::string text = *first;
    for (auto label = first + 1; label != last; ++label) {
        text += '.' + *label;
    }
    return text;
}

} // namespace

CookieDomainFilter::CookieDomainFilter() : logger(LogManager::defaultLogger()) {}

std::set<std::string> CookieDomainFilter::extractSubdomains(const std::optional<std::string>& domain) const {
    if (!domain || domain->empty()) {
        LOG_ERROR(logger, "Cannot extract subdomains since passed domain is null or empty");
        return {};
    }
    const auto labels = labelsOf(trimmed(*domain));
    std::set<std::string> domains;
    // "p.q.r" has three labels, so `first` takes 0 and 1 and gives p.q.r and q.r; a single label
    // gives nothing. Writing the bound as size() - 1 would wrap round when there are no labels.
    for (std::size_t first = 0; first + 1 < labels.size(); ++first) {
        domains.insert(joined(labels.begin() + first, labels.end()));
    }
    return domains;
}

CookieMap CookieDomainFilter::cookiesForDomain(const std::vector<QNetworkCookie>& cookies,
                                               const std::optional<std::string>& domain) const {
    const auto domains = extractSubdomains(domain);
    CookieMap found;
    for (const auto& cookie : cookies) {
        // A cookie of a deeper domain is left out: one set for "p.q.r" is not found for "q.r".
        if (domains.contains(withoutLeadingDot(cookie.domain()))) {
            found.insert_or_assign(cookie.name().toStdString(), cookie);
        }
    }
    return found;
}

} // namespace skyloom
