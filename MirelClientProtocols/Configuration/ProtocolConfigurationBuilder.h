#pragma once

#include "Configuration/ProtocolConfiguration.h"
#include "Configuration/ProtocolConfigurationError.h"
#include "Configuration/ProtocolCustomChannel.h"
#include "Configuration/ProtocolProxyType.h"
#include "Types/ProtocolTransportSelection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace skyloom {

// Collects a session's connection settings and turns them into a checked
// ProtocolConfiguration. Setters chain. Used on one thread.
class ProtocolConfigurationBuilder {
public:
    ProtocolConfigurationBuilder& setClientName(std::string value);
    ProtocolConfigurationBuilder& setHost(std::string value);
    ProtocolConfigurationBuilder& setTransportSelection(ProtocolTransportSelection value);
    ProtocolConfigurationBuilder& setQuicPort(std::uint16_t value);
    ProtocolConfigurationBuilder& setWebPort(std::uint16_t value);
    ProtocolConfigurationBuilder& setWebUrlPath(std::string value);
    ProtocolConfigurationBuilder& setCertificateStore(std::string value);
    ProtocolConfigurationBuilder& setEnableTimezoneRedirection(bool value);
    ProtocolConfigurationBuilder& setImageScaling(bool value);
    ProtocolConfigurationBuilder& setSessionTarget(std::string sessionIdValue, std::string authTokenValue);
    ProtocolConfigurationBuilder& setExtensionData(std::string value);
    ProtocolConfigurationBuilder& setProxy(ProtocolProxyType type, std::optional<std::string> host,
                                           std::optional<std::uint16_t> port, std::optional<std::string> username,
                                           std::optional<std::string> password);
    ProtocolConfigurationBuilder& addCustomChannel(std::shared_ptr<ProtocolCustomChannel> channel);

    // Checks the settings in a fixed order and throws ProtocolConfigurationError
    // for the first faulty one; otherwise a new configuration. Writes the
    // normalised web path back into `webUrlPath` before the session checks.
    std::shared_ptr<ProtocolConfiguration> build();

    std::optional<std::string> clientName;
    std::optional<std::string> host;
    std::optional<std::uint16_t> quicPort;
    std::optional<std::string> webUrlPath;
    std::optional<std::uint16_t> webPort;
    std::optional<ProtocolTransportSelection> transportSelection;
    std::optional<std::string> certificateStore;
    std::optional<bool> enableTimezoneRedirection;
    std::optional<bool> imageScaling;
    std::optional<std::string> sessionId;
    std::optional<std::string> authToken;
    std::optional<ProtocolProxyType> proxyType;
    std::optional<std::string> proxyHost;
    std::optional<std::uint16_t> proxyPort;
    std::optional<std::string> proxyUsername;
    std::optional<std::string> proxyPassword;
    std::optional<std::string> extensionData;
    std::vector<std::shared_ptr<ProtocolCustomChannel>> customChannels;

private:
    void checkPorts(ProtocolTransportSelection transport) const;
    std::shared_ptr<ProtocolProxyConfiguration> makeProxyConfiguration() const;
};

// The web path as the framework wants it: trimmed of white space and line
// breaks; empty stays empty; otherwise exactly one leading "/".
std::string normalizeWebUrlPath(const std::optional<std::string>& path);

} // namespace skyloom
