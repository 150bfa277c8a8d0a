#pragma once

#include "Logging/LogHandler.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace skyloom {

// Writes entries of one label to a stream (standard output for the default
// label) on the caller's thread.
class ConsoleLogHandler : public LogHandler {
public:
    ConsoleLogHandler(std::string label, LogLevel level, std::FILE* stream = stdout);

    void log(const LogEntry& entry) override;
    LogLevel logLevel() const override { return fLevel; }

private:
    std::string fLabel;
    LogLevel fLevel;
    std::FILE* fStream;
    std::mutex fMutex;
};

} // namespace skyloom
