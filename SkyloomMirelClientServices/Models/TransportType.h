#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace skyloom {

// The transport of a remote-display connection: QUIC over UDP or WebSocket
// over TCP. In JSON it is the bare raw text, "UDP" or "TCP", matched exactly.
enum class TransportType { UDP, TCP };

std::string_view rawValue(TransportType transport);
// Only an exact, case-sensitive raw text gives a value.
std::optional<TransportType> transportTypeFromRawValue(std::string_view text);

void to_json(nlohmann::json& json, TransportType transport);
void from_json(const nlohmann::json& json, TransportType& transport);

} // namespace skyloom
