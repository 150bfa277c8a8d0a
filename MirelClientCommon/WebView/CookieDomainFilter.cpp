#include "WebView/CookieDomainFilter.h"

#include <QString>
#include <QStringList>

namespace skyloom {

namespace {

std::string withoutLeadingDot(const QString& domain) {
    return (domain.startsWith('.') ? domain.mid(1) : domain).toStdString();
}

} // namespace

CookieDomainFilter::CookieDomainFilter() : logger(LogManager::defaultLogger()) {}

std::set<std::string> CookieDomainFilter::extractSubdomains(const std::optional<std::string>& domain) const {
    if (!domain || domain->empty()) {
        LOG_ERROR(logger, "Cannot extract subdomains since passed domain is null or empty");
        return {};
    }
    const QStringList labels = QString::fromStdString(*domain).trimmed().split('.', Qt::SkipEmptyParts);
    std::set<std::string> domains;
    for (qsizetype first = 0; first + 1 < labels.size(); ++first) {
        domains.insert(labels.mid(first).join('.').toStdString());
    }
    return domains;
}

CookieMap CookieDomainFilter::cookiesForDomain(const std::vector<QNetworkCookie>& cookies,
                                               const std::optional<std::string>& domain) const {
    const auto domains = extractSubdomains(domain);
    CookieMap found;
    for (const auto& cookie : cookies) {
        if (domains.contains(withoutLeadingDot(cookie.domain()))) {
            found.insert_or_assign(cookie.name().toStdString(), cookie);
        }
    }
    return found;
}

} // namespace skyloom
