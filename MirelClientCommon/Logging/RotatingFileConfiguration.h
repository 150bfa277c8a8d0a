#pragma once

#include "Logging/LogLevel.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string_view>

namespace skyloom {

// The rotating-file logger's own level scale.
enum class FileLogLevel { Verbose, Debug, Info, Warning, Error, Severe };

FileLogLevel toFileLogLevel(LogLevel level);
LogLevel fromFileLogLevel(FileLogLevel level);
std::string_view fileLogLevelText(FileLogLevel level);

// How one label's file is written and rotated.
struct RotatingFileConfiguration {
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    FileLogLevel level = FileLogLevel::Info;
    // Ordinary lines carry date, level, thread, file and line, and function.
    bool decorated = true;
    // Metrics files hold only entries whose trimmed message starts with "{",
    // written bare.
    bool metricsOnly = false;
    std::size_t sizeLimit = 1'048'576;
    std::chrono::seconds ageLimit{3600};
    std::size_t archivesKept = 10;
    Clock clock = [] { return std::chrono::system_clock::now(); };

    static RotatingFileConfiguration ordinary(LogLevel level);
    static RotatingFileConfiguration metrics();
};

} // namespace skyloom
