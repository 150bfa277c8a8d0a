/*
 * Decides which hosts and URLs belong to the service. Host names come from built-in defaults,
 * overridden by the deployment's settings, and are compiled once into patterns that the host
 * checks share. There are two levels: the SAML check accepts only portal and sign-in hosts over
 * https, while the service check also accepts hosts anywhere under the configured domains. URL
 * checks parse strictly and then hand the bare host to the host checks.
 */
#include "Session/SessionConstants.h"

#include "Deployment/DeploymentConfiguration.h"
#include "Logging/LogManager.h"

#include <QUrl>

#include <algorithm>

namespace skyloom {

namespace {

// Makes the dots and other special characters of a configured name literal, so "." in a domain
// matches only a dot.
QString escaped(const std::string& text) {
    return QRegularExpression::escape(QString::fromStdString(text));
}

// A match begins at the host's start or right after a ".", so nothing can be
// glued in front of the first label; the domain must end the host.
QRegularExpression hostPattern(const QString& labels, const std::string& domain) {
    // With label "skyloom" and domain "skyloom.example", the host
    // "skyloom.region-a.skyloom.example" captures "region-a". The capture may span several labels;
    // isValidDomain refuses those. "\z" is used since "$" would also match before a final line
    // break.
    const auto pattern = QStringLiteral("(?<![^.])") + labels + QStringLiteral("(?:-fips)?\\.(.*)\\.") +
                         escaped(domain) + QStringLiteral("\\z");
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

// The service's label and the sign-in service's label, joined by any one
// character.
QString signInLabels(const SessionConstants::Hosts& hosts) {
    return escaped(hosts.serviceLabel) + QStringLiteral(".") + escaped(hosts.signInLabel);
}

// The host is `domain` itself or a host below it.
bool isInDomain(const std::string& host, const std::string& domain) {
    // The length test keeps the unsigned subtraction below from wrapping round.
    if (domain.empty() || host.size() < domain.size()) {
        return false;
    }
    const auto tail = host.substr(host.size() - domain.size());
    if (QString::fromStdString(tail).compare(QString::fromStdString(domain), Qt::CaseInsensitive) != 0) {
        return false;
    }
    // The tail must start at a label boundary: "a.skyloom.example" is in "skyloom.example", but
    // "myskyloom.example" is not, since "y" comes before the tail.
    return host.size() == domain.size() || host[host.size() - domain.size() - 1] == '.';
}

} // namespace

SessionConstants::Hosts SessionConstants::defaultHosts() {
    // The values are matched to the fields of Hosts by position, so swapping two of these texts
    // still compiles but changes the checks.
    return {
        "skyloom",
        "portal-gamma",
        "signin",
        "skyloom.example",
        "skyloom-gov.example",
        {
            "portal-alpha.skyloom.test",
            "portal-beta.skyloom.test",
            "portal-gamma.skyloom.test",
            "portal-preprod.skyloom.test",
            "portal-gamma.region-a.skyloom.example",
            "portal-gamma.region-b.skyloom.example",
            "portal-gamma.region-c.skyloom.example",
            "portal-gamma-fips.region-a.skyloom.example",
            "portal-gamma-fips.region-b.skyloom.example",
            "portal-gamma-fips.region-c.skyloom.example",
        },
    };
}

// Each setting overrides its default separately. A configured set of stage hosts replaces the
// default set whole; it is not merged with it.
SessionConstants::Hosts SessionConstants::deploymentHosts() {
    auto hosts = defaultHosts();
    auto deployment = DeploymentConfiguration::current();
    hosts.serviceLabel = deployment.serviceLabel.value_or(hosts.serviceLabel);
    hosts.portalStageLabel = deployment.portalStageLabel.value_or(hosts.portalStageLabel);
    hosts.signInLabel = deployment.signInLabel.value_or(hosts.signInLabel);
    hosts.publicDomain = deployment.publicDomain.value_or(hosts.publicDomain);
    hosts.governmentDomain = deployment.governmentDomain.value_or(hosts.governmentDomain);
    hosts.portalStageHosts = deployment.portalStageHosts.value_or(hosts.portalStageHosts);
    return hosts;
}

const SessionConstants& SessionConstants::shared() {
    // Built on the first call, which C++ makes thread-safe, and kept until exit; later changes to
    // the deployment settings have no effect on it.
    static const SessionConstants constants(deploymentHosts());
    return constants;
}

// The patterns read fHosts, so it must stay declared before them: members are initialised in
// declaration order, and `hosts` has been moved from by then.
SessionConstants::SessionConstants(Hosts hosts)
    : fHosts(std::move(hosts)), fSamlStreamingHostRegex(hostPattern(signInLabels(fHosts), fHosts.publicDomain)),
      fSamlStreamingGovHostRegex(hostPattern(signInLabels(fHosts), fHosts.governmentDomain)),
      fSamlStreamingStageHostRegex(hostPattern(signInLabels(fHosts) + QStringLiteral("(-(.*))?"), fHosts.publicDomain)),
      fSkyloomHostRegex(hostPattern(escaped(fHosts.serviceLabel), fHosts.publicDomain)),
      fQuaselPortalStageHostRegex(hostPattern(escaped(fHosts.portalStageLabel), fHosts.publicDomain)) {}

// The listed stage hosts are looked up whole, since they need not fit the patterns: with the
// defaults, "portal-alpha.skyloom.test" lies outside the public domain and passes only through the
// set.
bool SessionConstants::isPortalHost(const std::string& host) const {
    if (fHosts.portalStageHosts.count(host) != 0) {
        return true;
    }
    return isValidDomain(host, fSkyloomHostRegex) || isValidDomain(host, fQuaselPortalStageHostRegex);
}

bool SessionConstants::isSignInHost(const std::string& host) const {
    return isValidDomain(host, fSamlStreamingHostRegex) || isValidDomain(host, fSamlStreamingGovHostRegex) ||
           isValidDomain(host, fSamlStreamingStageHostRegex);
}

bool SessionConstants::isTrustedSamlUrl(const std::string& url) const {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    // A user name or password in the URL would reach the page it opens.
    if (!parsed.isValid() || parsed.host().isEmpty() || !parsed.userInfo().isEmpty() ||
        parsed.scheme().toStdString() != httpsScheme) {
        return false;
    }
    const auto host = parsed.host().toStdString();
    return isPortalHost(host) || isSignInHost(host);
}

bool SessionConstants::isServiceHost(const std::string& host) const {
    if (host.empty()) {
        return false;
    }
    if (isPortalHost(host) || isSignInHost(host) || isInDomain(host, fHosts.publicDomain) ||
        isInDomain(host, fHosts.governmentDomain)) {
        return true;
    }
    for (const auto& stageHost : fHosts.portalStageHosts) {
        // Drops the first label and accepts the stage host's neighbours:
        // "portal-alpha.skyloom.test" gives "skyloom.test", so "api.skyloom.test" passes. A stage
        // host without a dot has no parent domain to offer.
        const auto dot = stageHost.find('.');
        if (dot != std::string::npos && isInDomain(host, stageHost.substr(dot + 1))) {
            return true;
        }
    }
    return false;
}

// Schemes are compared exactly with QUrl's lower-case form, so pass them in lower case and without
// "://". An empty list refuses every URL.
bool SessionConstants::isServiceUrl(const std::string& url, std::initializer_list<std::string_view> schemes) const {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty() || !parsed.userInfo().isEmpty()) {
        return false;
    }
    const auto scheme = parsed.scheme().toStdString();
    if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) {
        return false;
    }
    return isServiceHost(parsed.host().toStdString());
}

bool SessionConstants::isValidDomain(const std::string& host, const QRegularExpression& pattern) {
    const auto match = pattern.match(QString::fromStdString(host));
    if (!match.hasMatch()) {
        LOG_DEBUG(LogManager::defaultLogger(), "Found no matches for regex: {} in isValidDomain",
                  pattern.pattern().toStdString());
        return false;
    }
    // In the stage sign-in pattern, group 1 is the optional suffix, not the region. Without a
    // suffix it is unset and its start is -1; such a host is left to the plain sign-in pattern.
    if (match.capturedStart(1) < 0) {
        return false;
    }
    // The captured part must be a single label: "skyloom.a.b.skyloom.example" matches with "a.b"
    // and is refused. The greedy stage suffix takes extra labels too, so "-gamma.a" fails in the
    // same way.
    return !match.captured(1).contains(QLatin1Char('.'));
}

} // namespace skyloom
