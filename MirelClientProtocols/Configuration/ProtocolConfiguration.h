#pragma once

#include "Configuration/ProtocolCustomChannel.h"
#include "Configuration/ProtocolProxyConfiguration.h"
#include "Configuration/ProtocolSessionConfiguration.h"
#include "Types/ProtocolTransportSelection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace skyloom {

class ProtocolConfigurationBuilder;

// The connection settings one protocol adapter is made with. Made by
// ProtocolConfigurationBuilder::build(), then shared by the viewer and the
// adapter; filled on one thread and only read afterwards, so not synchronised.
class ProtocolConfiguration {
public:
    using ProtocolConfigurationBuilder = skyloom::ProtocolConfigurationBuilder;

    ProtocolConfiguration(std::string clientName, std::string host, std::uint16_t quicPort,
                          std::optional<std::string> webUrlPath, std::uint16_t webPort,
                          ProtocolTransportSelection transportSelection, std::optional<std::string> certificateStore,
                          bool enableTimezoneRedirection, bool imageScaling,
                          std::shared_ptr<ProtocolProxyConfiguration> proxyConfig,
                          std::shared_ptr<ProtocolSessionConfiguration> sessionTarget,
                          std::optional<std::string> extensionData);

    void setExtensionData(std::optional<std::string> data) { extensionData = std::move(data); }
    void addCustomChannel(std::shared_ptr<ProtocolCustomChannel> channel);

    // "{host: h, qickPort: q, webPort: w, transport: T, proxy: {…}}": never the
    // client name, path, session, token, credentials, extension data or channels.
    std::string description() const;

    std::string clientName;
    std::string host;
    std::uint16_t quicPort;
    std::optional<std::string> webUrlPath;
    std::uint16_t webPort;
    ProtocolTransportSelection transportSelection;
    std::optional<std::string> certificateStore;
    bool enableTimezoneRedirection;
    bool imageScaling;
    std::shared_ptr<ProtocolProxyConfiguration> proxyConfig;
    std::vector<std::shared_ptr<ProtocolCustomChannel>> customChannels;
    std::shared_ptr<ProtocolSessionConfiguration> sessionTarget;
    std::optional<std::string> extensionData;
};

} // namespace skyloom
