/*
 * Translates between the client's LogLevel and the file logger's coarser FileLogLevel, and builds
 * the two presets from which makeFileLogger and makeMetricFileLogger create their loggers. Each
 * preset starts from the struct's defaults and changes only what differs.
 */
#include "Logging/RotatingFileConfiguration.h"

namespace skyloom {

FileLogLevel toFileLogLevel(LogLevel level) {
    switch (level) {
    case LogLevel::Trace:
        return FileLogLevel::Verbose;
    case LogLevel::Debug:
        return FileLogLevel::Debug;
    case LogLevel::Info:
    // The file scale has no Notice, so it shares Info. The round trip loses it: Notice becomes
    // Info and comes back as LogLevel::Info.
    case LogLevel::Notice:
        return FileLogLevel::Info;
    case LogLevel::Warning:
        return FileLogLevel::Warning;
    case LogLevel::Error:
        return FileLogLevel::Error;
    case LogLevel::Critical:
        return FileLogLevel::Severe;
    }
    return FileLogLevel::Info;
}

LogLevel fromFileLogLevel(FileLogLevel level) {
    switch (level) {
    case FileLogLevel::Verbose:
        return LogLevel::Trace;
    case FileLogLevel::Debug:
        return LogLevel::Debug;
    case FileLogLevel::Info:
        return LogLevel::Info;
    case FileLogLevel::Warning:
        return LogLevel::Warning;
    case FileLogLevel::Error:
        return LogLevel::Error;
    case FileLogLevel::Severe:
        return LogLevel::Critical;
    }
    // The switch covers each FileLogLevel enumerator, so only a value cast from outside the scale
    // gets here.
    return LogLevel::Info;
}

std::string_view fileLogLevelText(FileLogLevel level) {
    switch (level) {
    case FileLogLevel::Verbose:
        return "Verbose";
    case FileLogLevel::Debug:
        return "Debug";
    case FileLogLevel::Info:
        return "Info";
    case FileLogLevel::Warning:
        return "Warning";
    case FileLogLevel::Error:
        return "Error";
    case FileLogLevel::Severe:
        return "Severe";
    }
    return "Info";
}

RotatingFileConfiguration RotatingFileConfiguration::ordinary(LogLevel level) {
    RotatingFileConfiguration configuration;
    configuration.level = toFileLogLevel(level);
    return configuration;
}

RotatingFileConfiguration RotatingFileConfiguration::metrics() {
    RotatingFileConfiguration configuration;
    configuration.level = FileLogLevel::Info;
    configuration.decorated = false;
    configuration.metricsOnly = true;
    // Five minutes instead of the default hour. The size limit stays, so a file that reaches
    // 1'048'576 bytes sooner rotates sooner.
    configuration.ageLimit = std::chrono::seconds(300);
    return configuration;
}

} // namespace skyloom
