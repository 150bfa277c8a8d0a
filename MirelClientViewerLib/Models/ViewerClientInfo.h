#pragma once

#include "Models/ViewerCertificateManager.h"
#include "Models/ViewerProxy.h"
#include "Models/ViewerShortcut.h"
#include "ViewerModels/ViewerCustomChannel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace skyloom {

// What the application hands the viewer to connect one session. Shared by
// reference (std::shared_ptr): the viewer keeps the very object it was given.
// Not synchronised: built on one thread, then only read.
class ViewerClientInfo {
public:
    std::string clientName;
    // The streamed application's name as the user knows it, which names the streaming windows; empty when unknown.
    std::string applicationName;
    std::string host;
    // QUIC (UDP) port of the instance.
    std::uint16_t port = 0;
    // WebSocket (TCP) port of the instance.
    std::uint16_t webPort = 0;
    bool isImageScalingEnabled = false;
    std::shared_ptr<ViewerProxy> proxy = std::make_shared<ViewerProxy>(ViewerProxyType::none);
    std::optional<std::string> webUrlPath;
    // "tcp" (any letter case, blanks around ignored) selects WebSocket, any other text QUIC.
    std::string transport;
    std::string sessionID;
    // A secret: never logged or shown.
    std::string authToken;
    bool startSeamless = false;
    std::shared_ptr<ViewerCertificateManager> certificateManager;
    std::optional<std::string> extensionData;
    std::vector<ViewerCustomChannel> customChannels;
    std::vector<ViewerShortcut> shortcutKeys;

    // For logs; the authentication token and the proxy password are written as "xxx".
    std::string description() const;
};

} // namespace skyloom
