/*
 * Splits a number of seconds into hours, minutes and seconds for display.
 */
#include "Notifications/CountdownText.h"

#include <fmt/format.h>

namespace skyloom {

std::optional<std::string> countdownText(std::int64_t seconds) {
    if (seconds < 0) {
        return std::nullopt;
    }
    const auto hours = seconds / 3600;
    const auto minutes = seconds % 3600 / 60;
    const auto rest = seconds % 60;
    // Hours appear only from 3600 up: 3599 gives "59:59", 3600 gives "1:00:00".
    if (hours > 0) {
        return fmt::format("{}:{:02}:{:02}", hours, minutes, rest);
    }
    return fmt::format("{}:{:02}", minutes, rest);
}

} // namespace skyloom
