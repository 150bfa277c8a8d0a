#pragma once

#include <string_view>

namespace skyloom {

// The viewer's classification of an ended connection.
enum class ViewerDisconnectReason { Normal, AccessPermissionError, IdleTimeoutExpired, TransportError, ServerError };

// The case name: "Normal", "AccessPermissionError", ...
std::string_view description(ViewerDisconnectReason reason);

} // namespace skyloom
