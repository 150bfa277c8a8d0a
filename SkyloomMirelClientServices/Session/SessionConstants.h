#pragma once

#include <QRegularExpression>

#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

namespace skyloom {

// The fixed values with which the session services recognise the service's
// own web hosts and the sign-in service's hosts, and the query names of the
// SAML sign-in. The host names are deployment values: `shared()` is made
// once, on first use, from `deploymentHosts()`; a test may make its own set.
// Immutable after construction, so any thread may read it.
class SessionConstants {
public:
    // The deployment's host labels and domains, from which the patterns are
    // made. Labels and domains are plain text; the patterns escape them.
    struct Hosts {
        std::string serviceLabel;
        std::string portalStageLabel;
        std::string signInLabel;
        std::string publicDomain;
        std::string governmentDomain;
        std::set<std::string> portalStageHosts;
    };

    static constexpr std::string_view httpsScheme = "https";
    static constexpr std::string_view pkceCodeQueryName = "pkcecode";
    static constexpr std::string_view pkceCodeVerifierQueryName = "pkceCodeVerifier";
    static constexpr std::string_view sessionIdQueryName = "sessionid";
    static constexpr std::string_view samlStateQueryName = "state";

    // The built-in hosts.
    static Hosts defaultHosts();
    // The built-in hosts with the deployment file's overrides applied.
    static Hosts deploymentHosts();
    static const SessionConstants& shared();

    explicit SessionConstants(Hosts hosts);

    const Hosts& hosts() const { return fHosts; }
    const QRegularExpression& samlStreamingHostRegex() const { return fSamlStreamingHostRegex; }
    const QRegularExpression& samlStreamingGovHostRegex() const { return fSamlStreamingGovHostRegex; }
    const QRegularExpression& samlStreamingStageHostRegex() const { return fSamlStreamingStageHostRegex; }
    const QRegularExpression& skyloomHostRegex() const { return fSkyloomHostRegex; }
    const QRegularExpression& quaselPortalStageHostRegex() const { return fQuaselPortalStageHostRegex; }
    const std::set<std::string>& quaselPortalStageHosts() const { return fHosts.portalStageHosts; }

    // A host of the service's portal: one of the stage hosts (exact text) or
    // a host that one of the two portal patterns accepts.
    bool isPortalHost(const std::string& host) const;
    // A host of the sign-in service: one that a sign-in pattern accepts.
    bool isSignInHost(const std::string& host) const;
    // An https URL on a host of the portal or of the sign-in service: where
    // a SAML sign-in may return to. Never one with a user name or password.
    bool isTrustedSamlUrl(const std::string& url) const;
    // A host of the service: a portal or sign-in host, or any host in the
    // public or government domain or in the domain of a stage host (letter
    // case ignored). The portal hands over API and gateway endpoints on such
    // hosts only.
    bool isServiceHost(const std::string& host) const;
    // A URL whose scheme is one of `schemes` and whose host is a service host,
    // without a user name or password.
    bool isServiceUrl(const std::string& url, std::initializer_list<std::string_view> schemes) const;

    // The pattern accepts the host when its first match has a group 1 that
    // holds no "." (a single host label).
    static bool isValidDomain(const std::string& host, const QRegularExpression& pattern);

private:
    Hosts fHosts;
    QRegularExpression fSamlStreamingHostRegex;
    QRegularExpression fSamlStreamingGovHostRegex;
    QRegularExpression fSamlStreamingStageHostRegex;
    QRegularExpression fSkyloomHostRegex;
    QRegularExpression fQuaselPortalStageHostRegex;
};

} // namespace skyloom
