#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace skyloom {

// The values a private deployment of the client may change, read from the
// optional deployment file ("deployment.ini" in the application's config
// folder). Every value is optional; a value that is absent, or that is not
// a plain host name, label or readable file, leaves the built-in value in
// force. The built-in values themselves stay where they are kept
// (SessionConstants, K); those places ask `current()` for overrides.
//
// The file is read once at start-up, before anything uses the values, and
// installed with `setCurrent()`; `current()` may then be read from any thread.
//
//   [Service]
//   ServiceLabel=skyloom
//   PortalStageLabel=portal-gamma
//   SignInLabel=signin
//   PublicDomain=skyloom.example
//   GovernmentDomain=skyloom-gov.example
//   PortalStageHosts=portal-alpha.skyloom.test, portal-beta.skyloom.test
//   [Update]
//   Host=updates.skyloom.example
//   BetaHost=updates-beta.skyloom.example
//   [Trust]
//   ExtraCaBundle=/etc/skyloom/private-ca.pem
//   [Network]
//   Resolve=portal-a.corp.internal:443:10.0.0.7, portal-b.corp.internal:443:[fd00::7]
struct DeploymentConfiguration {
    std::optional<std::string> serviceLabel;
    std::optional<std::string> portalStageLabel;
    std::optional<std::string> signInLabel;
    std::optional<std::string> publicDomain;
    std::optional<std::string> governmentDomain;
    std::optional<std::set<std::string>> portalStageHosts;
    // Host names of the update feeds, each optionally with ":port".
    std::optional<std::string> updateHost;
    std::optional<std::string> betaUpdateHost;
    // A PEM bundle of certificate authorities trusted in addition to the
    // system's, for services whose certificates a private authority issued.
    std::optional<std::filesystem::path> extraCaBundle;
    // Fixed addresses for the portal's https requests, each
    // "host:port:address", for a deployment whose service hosts the resolver
    // does not know. Certificates are still verified against the host name.
    std::optional<std::vector<std::string>> hostResolutions;

    static constexpr const char* fileName = "deployment.ini";

    // The file's values; nothing when the file does not exist. What was
    // refused is listed in `problems` (one line each) for the caller to log.
    static DeploymentConfiguration load(const std::filesystem::path& file, std::vector<std::string>* problems);
    // "deployment.ini" in the application's config folder.
    static std::filesystem::path defaultFile();

    static DeploymentConfiguration current();
    static void setCurrent(DeploymentConfiguration configuration);
};

} // namespace skyloom
