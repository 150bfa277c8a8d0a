#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace skyloom {

// Levels of the logging interface, lowest first. A logger or handler lets an
// entry through when the entry's level is the same as its own or higher.
enum class LogLevel { Trace, Debug, Info, Notice, Warning, Error, Critical };

std::string_view logLevelName(LogLevel level);
std::optional<LogLevel> parseLogLevel(std::string_view name);

inline bool levelPasses(LogLevel entry, LogLevel threshold) {
    return static_cast<int>(entry) >= static_cast<int>(threshold);
}

} // namespace skyloom
