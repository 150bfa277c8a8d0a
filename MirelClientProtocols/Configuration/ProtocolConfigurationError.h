#pragma once

#include "Configuration/ProtocolProxyType.h"
#include "Types/ProtocolTransportSelection.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace skyloom {

// What ProtocolConfigurationBuilder::build() throws: the first faulty setting
// with the value found. what() is the case's text.
class ProtocolConfigurationError : public std::runtime_error {
public:
    enum class Kind {
        invalidClientName,
        invalidHost,
        invalidTransport,
        invalidQuicPort,
        invalidWebPort,
        invalidSessionId,
        invalidAuthToken,
        invalidProxy,
    };

    static ProtocolConfigurationError invalidClientName(const std::optional<std::string>& clientName);
    static ProtocolConfigurationError invalidHost(const std::optional<std::string>& host);
    static ProtocolConfigurationError invalidTransport(std::optional<ProtocolTransportSelection> transportSelection);
    static ProtocolConfigurationError invalidQuicPort(std::optional<std::uint16_t> port);
    static ProtocolConfigurationError invalidWebPort(std::optional<std::uint16_t> port);
    static ProtocolConfigurationError invalidSessionId(const std::optional<std::string>& sessionId);
    // Raised only for an absent or empty token, so the text never holds a real one.
    static ProtocolConfigurationError invalidAuthToken(const std::optional<std::string>& authToken);
    // Carries host and port, never the credentials.
    static ProtocolConfigurationError invalidProxy(std::optional<ProtocolProxyType> proxyType,
                                                   const std::optional<std::string>& proxyHost,
                                                   std::optional<std::uint16_t> proxyPort);

    Kind kind() const { return fKind; }
    // The client name, host, session id, auth token or proxy host found.
    const std::optional<std::string>& text() const { return fText; }
    // The QUIC, web or proxy port found.
    std::optional<std::uint16_t> port() const { return fPort; }
    std::optional<ProtocolTransportSelection> transportSelection() const { return fTransportSelection; }
    std::optional<ProtocolProxyType> proxyType() const { return fProxyType; }

private:
    ProtocolConfigurationError(Kind kind, const std::string& description);

    Kind fKind;
    std::optional<std::string> fText;
    std::optional<std::uint16_t> fPort;
    std::optional<ProtocolTransportSelection> fTransportSelection;
    std::optional<ProtocolProxyType> fProxyType;
};

} // namespace skyloom
