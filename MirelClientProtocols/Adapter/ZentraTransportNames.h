#pragma once

#include <cstdint>
#include <string>

namespace skyloom {

// The transport texts that travel in state changes, events and log lines. The
// framework numbers its transports in two ways: a client's transport selection
// (0 auto, 1 WebSocket, 2 QUIC) and the transport type of a connection (0
// WebSocket, 1 QUIC).

// A client's transport selection: "AUTO", "WEBSOCKET", "QUIC", else "(nil)".
std::string transportSelectionName(std::uint32_t zentraTransportSelection);

// The transport of a failed attempt: like transportSelectionName, but any
// other value reads "WEBSOCKET".
std::string failedAttemptTransportName(std::uint32_t zentraTransportSelection);

// The transport type of a connection: "WEBSOCKET", "QUIC", else "(nil)".
std::string transportTypeName(std::uint32_t zentraTransportType);

} // namespace skyloom
