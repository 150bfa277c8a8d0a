#pragma once

#include <cstddef>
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
    // Appends a line saying that `count` lines meant for this destination
    // were left out because the log could not keep up.
    virtual void appendLostLinesNote(std::size_t count) = 0;
};

} // namespace skyloom
