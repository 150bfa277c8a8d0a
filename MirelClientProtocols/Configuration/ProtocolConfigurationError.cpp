/*
 * Makes the exceptions for faulty configuration settings. The constructor is private, so outside
 * code gets an error from one of the factories, which composes the message and then stores the
 * value found in the field of its type. Fields that do not belong to the case stay unset, so
 * kind() tells which getters are worth reading. An unset getter may also mean that the setting
 * itself was absent.
 */
#include "Configuration/ProtocolConfigurationError.h"

namespace skyloom {

namespace {

constexpr const char* kNil = "<nil>";

// Only an absent value becomes "<nil>". An empty string is kept, so an empty host gives "Protocol
// host  configuration is invalid" with two blanks in a row.
std::string orNil(const std::optional<std::string>& value) {
    return value.value_or(kNil);
}

// Port 0 prints as "0" and so can be told from an unset port, which prints as "<nil>".
std::string orNil(std::optional<std::uint16_t> value) {
    return value ? std::to_string(*value) : kNil;
}

} // namespace

// The base class keeps its own copy of the text for what(), so a temporary string may be passed.
ProtocolConfigurationError::ProtocolConfigurationError(Kind kind, const std::string& description)
    : std::runtime_error(description), fKind(kind) {}

ProtocolConfigurationError ProtocolConfigurationError::invalidClientName(const std::optional<std::string>& clientName) {
    ProtocolConfigurationError error(Kind::invalidClientName,
                                     "Protocol clientName " + orNil(clientName) + " configuration is invalid");
    error.fText = clientName;
    return error;
}

ProtocolConfigurationError ProtocolConfigurationError::invalidHost(const std::optional<std::string>& host) {
    ProtocolConfigurationError error(Kind::invalidHost, "Protocol host " + orNil(host) + " configuration is invalid");
    error.fText = host;
    return error;
}

ProtocolConfigurationError
ProtocolConfigurationError::invalidTransport(std::optional<ProtocolTransportSelection> transportSelection) {
    // An absent transport leaves its slot empty rather than "<nil>".
    const std::string text = transportSelection ? std::string(description(*transportSelection)) : std::string();
    // With no transport the text has two blanks in a row: "Protocol transportSelection
    // configuration is invalid".
    ProtocolConfigurationError error(Kind::invalidTransport,
                                     "Protocol transportSelection " + text + " configuration is invalid");
    error.fTransportSelection = transportSelection;
    return error;
}

// The builder raises this for an unset port and for 0, giving "Protocol Quic port: <nil> is
// invalid" or "Protocol Quic port: 0 is invalid".
ProtocolConfigurationError ProtocolConfigurationError::invalidQuicPort(std::optional<std::uint16_t> port) {
    ProtocolConfigurationError error(Kind::invalidQuicPort, "Protocol Quic port: " + orNil(port) + " is invalid");
    error.fPort = port;
    return error;
}

ProtocolConfigurationError ProtocolConfigurationError::invalidWebPort(std::optional<std::uint16_t> port) {
    ProtocolConfigurationError error(Kind::invalidWebPort, "Protocol Web port: " + orNil(port) + " is invalid");
    error.fPort = port;
    return error;
}

ProtocolConfigurationError ProtocolConfigurationError::invalidSessionId(const std::optional<std::string>& sessionId) {
    ProtocolConfigurationError error(Kind::invalidSessionId, "Protocol SessionId: " + orNil(sessionId) + " is invalid");
    error.fText = sessionId;
    return error;
}

// The value goes into the message as well as into text(), so pass only an absent or empty token; a
// real one would show up in what().
ProtocolConfigurationError ProtocolConfigurationError::invalidAuthToken(const std::optional<std::string>& authToken) {
    ProtocolConfigurationError error(Kind::invalidAuthToken, "Protocol AuthToken: " + orNil(authToken) + " is invalid");
    error.fText = authToken;
    return error;
}

ProtocolConfigurationError ProtocolConfigurationError::invalidProxy(std::optional<ProtocolProxyType> proxyType,
                                                                    const std::optional<std::string>& proxyHost,
                                                                    std::optional<std::uint16_t> proxyPort) {
    // An absent port reads "0" here, unlike every other absent value. The two
    // blanks before "is invalid" are part of the text.
    const std::string type = proxyType ? std::string(description(*proxyType)) : std::string(kNil);
    // For a Custom proxy with port 8080 and no host this reads "Protocol Proxy with type: Custom,
    // host: <nil>, port: 8080  is invalid".
    ProtocolConfigurationError error(Kind::invalidProxy,
                                     "Protocol Proxy with type: " + type + ", host: " + orNil(proxyHost) +
                                         ", port: " + std::to_string(proxyPort.value_or(0)) + "  is invalid");
    error.fProxyType = proxyType;
    error.fText = proxyHost;
    // Kept unset when absent, so port() can tell a missing port from 0 where the text cannot.
    error.fPort = proxyPort;
    return error;
}

} // namespace skyloom
