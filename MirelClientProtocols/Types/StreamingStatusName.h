#pragma once

#include <cstdint>
#include <string_view>

namespace skyloom {

// The framework's name of a device streaming status, for log lines:
// 0 "NOTAVAILABLE" … 6 "ACTIVE", "UNKNOWN" above 6.
std::string_view streamingStatusName(std::uint32_t zentraStatus);

} // namespace skyloom
