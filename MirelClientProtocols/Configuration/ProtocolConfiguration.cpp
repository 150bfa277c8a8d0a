/*
 * Stores connection settings as they are handed over and renders a short text of them. The
 * constructor moves its arguments into the fields and checks nothing, since the checks run
 * earlier, in ProtocolConfigurationBuilder::build(). Custom channels are not constructor
 * arguments: the list starts empty and is filled afterwards.
 */
#include "Configuration/ProtocolConfiguration.h"

#include <fmt/format.h>

namespace skyloom {

ProtocolConfiguration::ProtocolConfiguration(
    std::string clientName, std::string host, std::uint16_t quicPort, std::optional<std::string> webUrlPath,
    std::uint16_t webPort, ProtocolTransportSelection transportSelection, std::optional<std::string> certificateStore,
    bool enableTimezoneRedirection, bool imageScaling, std::shared_ptr<ProtocolProxyConfiguration> proxyConfig,
    std::shared_ptr<ProtocolSessionConfiguration> sessionTarget, std::optional<std::string> extensionData)
    : clientName(std::move(clientName)), host(std::move(host)), quicPort(quicPort), webUrlPath(std::move(webUrlPath)),
      webPort(webPort), transportSelection(transportSelection), certificateStore(std::move(certificateStore)),
      enableTimezoneRedirection(enableTimezoneRedirection), imageScaling(imageScaling),
      proxyConfig(std::move(proxyConfig)), sessionTarget(std::move(sessionTarget)),
      extensionData(std::move(extensionData)) {}

// Appends without looking for duplicates, so the list keeps the order of the calls.
void ProtocolConfiguration::addCustomChannel(std::shared_ptr<ProtocolCustomChannel> channel) {
    customChannels.push_back(std::move(channel));
}

std::string ProtocolConfiguration::description() const {
    // Doubled braces are fmt's escape for one literal brace. The call to skyloom::description must
    // stay qualified, because this member function hides the free function of the same name.
    return fmt::format("{{host: {}, qickPort: {}, webPort: {}, transport: {}, proxy: {}}}", host, quicPort, webPort,
                       skyloom::description(transportSelection), proxyConfig ? proxyConfig->description() : "(null)");
}

} // namespace skyloom
