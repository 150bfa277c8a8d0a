#pragma once

#include "Logging/LogLevel.h"

#include <map>
#include <string>
#include <string_view>

namespace skyloom {

using LogMetadata = std::map<std::string, std::string>;

// One log call as the call site makes it. `file` is "<module>/<file name>".
// The entry lives as long as the call: a handler copies what it keeps.
struct LogEntry {
    LogLevel level = LogLevel::Info;
    std::string_view message;
    const LogMetadata* metadata = nullptr;
    std::string_view source;
    std::string_view file;
    std::string_view function;
    unsigned line = 0;
};

// A pluggable destination of log entries; a logger hands every entry that
// passes its level to the handler made for its label.
class LogHandler {
public:
    virtual ~LogHandler() = default;
    virtual void log(const LogEntry& entry) = 0;
    virtual LogLevel logLevel() const = 0;
};

} // namespace skyloom
