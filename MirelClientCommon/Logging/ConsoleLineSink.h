#pragma once

#include "Logging/LogLineSink.h"

#include <cstdio>

namespace skyloom {

// A console stream (standard output or error) as a destination of the log
// writer, which is the only thread that writes log lines to it.
class ConsoleLineSink : public LogLineSink {
public:
    explicit ConsoleLineSink(std::FILE* stream) : fStream(stream) {}

    void appendLine(std::string_view line) override;
    void flushLines() override;
    void appendLostLinesNote(std::size_t count) override;

private:
    std::FILE* fStream;
};

} // namespace skyloom
