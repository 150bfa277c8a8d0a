#pragma once

#include "Logging/ConsoleLineSink.h"
#include "Logging/LogHandler.h"

#include <cstdio>
#include <string>

namespace skyloom {

// Writes entries of one label to a stream (standard output for the default
// label). The line is built on the caller's thread and written by the shared
// log writer, in order with the file lines, so that a caller never waits for
// the console.
class ConsoleLogHandler : public LogHandler {
public:
    ConsoleLogHandler(std::string label, LogLevel level, std::FILE* stream = stdout);
    // Waits until the lines queued for the stream are written.
    ~ConsoleLogHandler() override;

    void log(const LogEntry& entry) override;
    LogLevel logLevel() const override { return fLevel; }

private:
    std::string fLabel;
    LogLevel fLevel;
    ConsoleLineSink fSink;
};

} // namespace skyloom
