#pragma once

#include <string_view>

namespace skyloom {

// The connection state of one protocol adapter.
enum class ProtocolState { connecting, connected, streaming, disconnecting, disconnected };

// "Connecting", "Connected", "Streaming", "Disconnecting", "Disconnected".
std::string_view description(ProtocolState state);

} // namespace skyloom
