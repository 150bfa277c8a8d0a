#pragma once

#include <string_view>

namespace skyloom {

// The two connect events reported to the viewer.
enum class ProtocolEvent { attemptTransportFallback, connectAttemptFailed };

// "attemptTransportFallback", "ConnectAttemptFailed".
std::string_view description(ProtocolEvent event);

} // namespace skyloom
