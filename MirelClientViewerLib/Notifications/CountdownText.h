#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace skyloom {

// The time left of a countdown in positional form: "0:05", "1:30", "1:01:01". None for a negative number.
std::optional<std::string> countdownText(std::int64_t seconds);

} // namespace skyloom
