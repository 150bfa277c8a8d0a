#pragma once

#include <string_view>

namespace skyloom {

// Where the log writer puts finished lines: a label's file or a console
// stream. Only the log writer's thread calls it.
class LogLineSink {
public:
    virtual ~LogLineSink() = default;
    // Appends one line through the destination's buffer.
    virtual void appendLine(std::string_view line) = 0;
    // Writes out what the buffer holds.
    virtual void flushLines() = 0;
};

} // namespace skyloom
