/*
 * Composes the service's page, upload and update hosts from a fixed label and the public domain in
 * SessionConstants, and mixes the tile shadow colour. Each accessor keeps its result in a
 * function-local static, so the session hosts and the deployment configuration must hold their
 * final values before the first call; a later change to them goes unnoticed until the program
 * restarts.
 */
#include "Constants/K.h"

#include "Deployment/DeploymentConfiguration.h"
#include "Session/SessionConstants.h"

namespace skyloom {

namespace {

// The web site, documentation and upload hosts live under the service's
// public domain, which the deployment's host values fix in one place.
std::optional<QUrl> urlOnHost(const std::string& hostLabel, const std::string& path) {
    // Nothing is put between the domain and the path, so a path must be empty or begin with a
    // slash.
    const auto text = "https://" + hostLabel + "." + SessionConstants::shared().hosts().publicDomain + path;
    // Strict parsing refuses a malformed text, such as one with a space in the domain, where Qt's
    // default mode would try to repair it.
    QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

constexpr const char* kWebSiteHostLabel = "www";
constexpr const char* kDocumentationHostLabel = "docs";
constexpr const char* kUploadHostLabel = "diagnostics";
constexpr const char* kBetaUploadHostLabel = "diagnostics-beta";
constexpr const char* kUpdateHostLabel = "updates";
constexpr const char* kBetaUpdateHostLabel = "updates-beta";

std::string hostOnPublicDomain(const std::string& hostLabel) {
    return hostLabel + "." + SessionConstants::shared().hosts().publicDomain;
}

} // namespace

const std::optional<QUrl>& K::privacyUrl() {
    static const auto url = urlOnHost(kWebSiteHostLabel, "/privacy/");
    return url;
}

const std::optional<QUrl>& K::serviceTermsUrl() {
    static const auto url = urlOnHost(kWebSiteHostLabel, "/service-terms/");
    return url;
}

const std::optional<QUrl>& K::customerAgreementUrl() {
    static const auto url = urlOnHost(kWebSiteHostLabel, "/agreement/");
    return url;
}

const std::optional<QUrl>& K::troubleshootingUrl() {
    static const auto url =
        urlOnHost(kDocumentationHostLabel, "/skyloom2/latest/developerguide/troubleshooting-user-issues.html");
    return url;
}

const std::optional<QUrl>& K::clientAccessMethodsUrl() {
    static const auto url =
        urlOnHost(kDocumentationHostLabel, "/skyloom2/latest/developerguide/clients-access-methods-user.html");
    return url;
}

const QColor& K::tileShadowColor() {
    static const QColor color = [] {
        // fromRgb takes the value as opaque, whatever its top byte holds, so the opacity has to be
        // set afterwards: the result is 47, 47, 47 at a tenth.
        auto shadow = QColor::fromRgb(tileShadowColorHex);
        shadow.setAlphaF(0.1F);
        return shadow;
    }();
    return color;
}

const std::optional<QUrl>& K::uploadServiceUrl() {
    static const auto url = urlOnHost(kUploadHostLabel, "");
    return url;
}

const std::optional<QUrl>& K::betaUploadServiceUrl() {
    static const auto url = urlOnHost(kBetaUploadHostLabel, "");
    return url;
}

const std::string& K::productionUpdateHost() {
    // The deployment's host wins. value_or evaluates its argument first, so the public domain is
    // read even when a replacement is configured.
    static const auto host =
        DeploymentConfiguration::current().updateHost.value_or(hostOnPublicDomain(kUpdateHostLabel));
    return host;
}

const std::string& K::betaUpdateHost() {
    static const auto host =
        DeploymentConfiguration::current().betaUpdateHost.value_or(hostOnPublicDomain(kBetaUpdateHostLabel));
    return host;
}

} // namespace skyloom
