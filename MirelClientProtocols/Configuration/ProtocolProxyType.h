#pragma once

#include <string_view>

namespace skyloom {

// The kind of proxy a connection goes through.
enum class ProtocolProxyType { System, Custom, NoProxy };

// "System", "Custom", "NoProxy".
std::string_view description(ProtocolProxyType type);

} // namespace skyloom
