#pragma once

#include <cstdint>
#include <string_view>

namespace skyloom {

// The transport asked for.
enum class ProtocolTransportSelection { UDP, TCP, AUTO };

// "UDP", "TCP", "AUTO".
std::string_view description(ProtocolTransportSelection selection);

// The framework's transport-selection value, 2 minus the position of the
// case: UDP 2 (QUIC), TCP 1 (WebSocket), AUTO 0.
std::uint32_t zentraTransportSelection(ProtocolTransportSelection selection);

} // namespace skyloom
