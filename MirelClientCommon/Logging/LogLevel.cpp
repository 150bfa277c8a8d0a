/*
 * Maps levels to their lower-case names and back through one table.
 */
#include "Logging/LogLevel.h"

#include <array>
#include <utility>

namespace skyloom {

namespace {
// The order must follow the enum, since logLevelName uses the level's number as the index: Warning
// is 4 and finds "warning".
constexpr std::array<std::pair<LogLevel, std::string_view>, 7> kNames{{
    {LogLevel::Trace, "trace"},
    {LogLevel::Debug, "debug"},
    {LogLevel::Info, "info"},
    {LogLevel::Notice, "notice"},
    {LogLevel::Warning, "warning"},
    {LogLevel::Error, "error"},
    {LogLevel::Critical, "critical"},
}};
} // namespace

std::string_view logLevelName(LogLevel level) {
    return kNames[static_cast<size_t>(level)].second;
}

// The match is exact, so "Info" gives nullopt.
std::optional<LogLevel> parseLogLevel(std::string_view name) {
    for (const auto& [level, text] : kNames) {
        if (text == name) {
            return level;
        }
    }
    return std::nullopt;
}

} // namespace skyloom
