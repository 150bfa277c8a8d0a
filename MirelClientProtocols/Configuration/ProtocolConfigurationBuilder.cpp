/*
 * Gathers optional settings through chained setters and turns them into a ProtocolConfiguration.
 * The setters check nothing, so their order is free, and a repeated call replaces the earlier
 * value, except for channels, which add up. build() then checks client name, host, transport,
 * ports, session id, token and proxy in that order and throws at the first failure. It copies the
 * values out rather than moving them, so the builder keeps its settings and can build again.
 */
#include "Configuration/ProtocolConfigurationBuilder.h"

#include "Utilities/StringExtensions.h"

namespace skyloom {

namespace {

// Treats an unset value and an empty string alike. Nothing is trimmed here, so white space counts
// as content.
bool isAbsentOrEmpty(const std::optional<std::string>& value) {
    return !value || value->empty();
}

} // namespace

std::string normalizeWebUrlPath(const std::optional<std::string>& path) {
    // An unset path is handled as an empty one, so both give an empty result rather than "/".
    const auto trimmedPath = trimmed(path.value_or(std::string()));
    if (trimmedPath.empty()) {
        return {};
    }
    // All leading slashes are cut before one is put back: "//a/b" and "a/b" both give "/a/b". A
    // path of slashes alone, such as "///", has no other character to find and gives "/". Inner
    // and trailing slashes stay.
    const auto firstNonSlash = trimmedPath.find_first_not_of('/');
    return "/" + (firstNonSlash == std::string::npos ? std::string() : trimmedPath.substr(firstNonSlash));
}

ProtocolConfigurationBuilder& ProtocolConfigurationBuilder::setClientName(std::string value) {
    clientName = std::move(value);
    return *this;
}

ProtocolConfigurationBuilder& ProtocolConfigurationBuilder::setHost(std::string value) {
    host = std::move(value);
    return *this;
}

ProtocolConfigurationBuilder& ProtocolConfigurationBuilder::setTransportSelection(ProtocolTransportSelection value) {
    transportSelection = value;
    return *this;
}

ProtocolConfigurationBuilder& ProtocolConfigurationBuilder::setQuicPort(std::uint16_t value) {
    quicPort = value;
    return *this;
}

ProtocolConfigurationBuilder& ProtocolConfigurationBuilder::setWebPort(std::uint16_t value) {
    webPort = value;
    return *this;
}

ProtocolConfigurationBuilder& ProtocolConfigurationBuilder::setWebUrlPath(std::string value) {
    webUrlPath = std::move(value);
    return *this;
}

ProtocolConfigurationBuilder& ProtocolConfigurationBuilder::setCertificateStore(std::string value) {
    certificateStore = std::move(value);
    return *this;
}

ProtocolConfigurationBuilder& ProtocolConfigurationBuilder::setEnableTimezoneRedirection(bool value) {
    enableTimezoneRedirection = value;
    return *this;
}

ProtocolConfigurationBuilder& ProtocolConfigurationBuilder::setImageScaling(bool value) {
    imageScaling = value;
    return *this;
}

// Sets id and token together, but build() checks them one after the other, the id first.
ProtocolConfigurationBuilder& ProtocolConfigurationBuilder::setSessionTarget(std::string sessionIdValue,
                                                                             std::string authTokenValue) {
    sessionId = std::move(sessionIdValue);
    authToken = std::move(authTokenValue);
    return *this;
}

ProtocolConfigurationBuilder& ProtocolConfigurationBuilder::setExtensionData(std::string value) {
    extensionData = std::move(value);
    return *this;
}

// Stores all five values whatever the type is, and replaces those of an earlier call, also with
// unset ones. makeProxyConfiguration() reads host, port and credentials for a Custom proxy only.
ProtocolConfigurationBuilder& ProtocolConfigurationBuilder::setProxy(ProtocolProxyType type,
                                                                     std::optional<std::string> host,
                                                                     std::optional<std::uint16_t> port,
                                                                     std::optional<std::string> username,
                                                                     std::optional<std::string> password) {
    proxyType = type;
    proxyHost = std::move(host);
    proxyPort = port;
    proxyUsername = std::move(username);
    proxyPassword = std::move(password);
    return *this;
}

ProtocolConfigurationBuilder&
ProtocolConfigurationBuilder::addCustomChannel(std::shared_ptr<ProtocolCustomChannel> channel) {
    customChannels.push_back(std::move(channel));
    return *this;
}

std::shared_ptr<ProtocolConfiguration> ProtocolConfigurationBuilder::build() {
    if (isAbsentOrEmpty(clientName)) {
        throw ProtocolConfigurationError::invalidClientName(clientName);
    }
    if (isAbsentOrEmpty(host)) {
        throw ProtocolConfigurationError::invalidHost(host);
    }
    // There is no default transport: which ports are required depends on it, so it must be known
    // before checkPorts() runs.
    if (!transportSelection) {
        throw ProtocolConfigurationError::invalidTransport(std::nullopt);
    }
    checkPorts(*transportSelection);
    // An unset path becomes an empty string here, so the configuration always gets a value. The
    // change to the field stays even if a later check throws; building again does no harm, as a
    // normalised path normalises to itself.
    webUrlPath = normalizeWebUrlPath(webUrlPath);
    if (isAbsentOrEmpty(sessionId)) {
        throw ProtocolConfigurationError::invalidSessionId(sessionId);
    }
    if (isAbsentOrEmpty(authToken)) {
        throw ProtocolConfigurationError::invalidAuthToken(authToken);
    }
    auto sessionTarget = std::make_shared<ProtocolSessionConfiguration>(*sessionId, *authToken);
    // The last check: this throws for a Custom proxy that lacks host or port, before a
    // configuration exists.
    auto proxyConfig = makeProxyConfiguration();

    // Unset ports become 0 and unset flags false. After checkPorts() the port that UDP or TCP
    // requires is not 0, but the other one may be, and with AUTO either one may be.
    auto configuration = std::make_shared<ProtocolConfiguration>(
        *clientName, *host, quicPort.value_or(0), webUrlPath, webPort.value_or(0), *transportSelection,
        certificateStore, enableTimezoneRedirection.value_or(false), imageScaling.value_or(false),
        std::move(proxyConfig), std::move(sessionTarget), extensionData);
    // The configuration gets its own list but shares the channel objects, so a later change to a
    // channel is seen through both.
    for (const auto& channel : customChannels) {
        configuration->addCustomChannel(channel);
    }
    return configuration;
}

// UDP needs a QUIC port, TCP a web port, AUTO either one.
void ProtocolConfigurationBuilder::checkPorts(ProtocolTransportSelection transport) const {
    // Port 0 counts as unset, which matches the 0 that build() writes for a missing port.
    const bool hasQuicPort = quicPort.value_or(0) != 0;
    const bool hasWebPort = webPort.value_or(0) != 0;
    switch (transport) {
    case ProtocolTransportSelection::UDP:
        if (!hasQuicPort) {
            throw ProtocolConfigurationError::invalidQuicPort(quicPort);
        }
        return;
    case ProtocolTransportSelection::TCP:
        if (!hasWebPort) {
            throw ProtocolConfigurationError::invalidWebPort(webPort);
        }
        return;
    case ProtocolTransportSelection::AUTO:
        // One usable port is enough: no QUIC port with web port 443 passes. If both are missing,
        // the QUIC error stands for the pair.
        if (!hasQuicPort && !hasWebPort) {
            throw ProtocolConfigurationError::invalidQuicPort(quicPort);
        }
        return;
    }
}

std::shared_ptr<ProtocolProxyConfiguration> ProtocolConfigurationBuilder::makeProxyConfiguration() const {
    // A builder without a setProxy() call gets NoProxy, not System.
    const auto type = proxyType.value_or(ProtocolProxyType::NoProxy);
    // Host, port and credentials stored for another type are left out here. The result is still an
    // object, never null.
    if (type != ProtocolProxyType::Custom) {
        return std::make_shared<ProtocolProxyConfiguration>(type, std::nullopt, std::nullopt, std::nullopt,
                                                            std::nullopt);
    }
    // One missing value is enough to throw, and the error carries both as found.
    if (!proxyHost || !proxyPort) {
        throw ProtocolConfigurationError::invalidProxy(type, proxyHost, proxyPort);
    }
    // The trimmed name is the one tested and passed on, while a password that is kept goes through
    // unchanged. A dropped password becomes an empty string, not an unset value.
    auto username = trimmed(proxyUsername);
    // A password without a user name is of no use to the proxy: drop it.
    const auto password = isNilOrBlank(username) ? std::optional<std::string>("") : proxyPassword;
    return std::make_shared<ProtocolProxyConfiguration>(type, proxyHost, proxyPort, std::move(username), password);
}

} // namespace skyloom
