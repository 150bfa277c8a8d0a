#pragma once

#include <fmt/format.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace skyloom {

// Time stamps and thread names as log lines and archive names show them.
class LogLineFormat {
public:
    using Clock = std::chrono::system_clock;

    static Clock::time_point now() { return Clock::now(); }
    // "yyyy-MM-dd HH:mm:ss.SSS" in local time.
    static std::string timestamp(Clock::time_point time);
    // Appends the same text; the calendar part is worked out once a second
    // per thread.
    static void appendTimestamp(fmt::memory_buffer& text, Clock::time_point time);
    // "_yyyy-MM-dd_HHmmss" in local time, always with ASCII digits.
    static std::string archiveSuffix(Clock::time_point time);
    // The most of a message that one line carries; the rest is left out and counted.
    static constexpr std::size_t kMaxMessageBytes = 8 * 1024;
    // Appends the message as the text of one line. Messages carry text from peers, and a line break there would
    // start a line of its own with whatever date and level it brings: control characters are written as escapes
    // ("\n", "\x1b"); line breaks at the very end are left out, as the line ends there. A message over the limit is cut
    // on a character boundary and says how much was left out, so that one flood cannot push the rest of the session out
    // of the rotated files.
    static void appendMessage(fmt::memory_buffer& text, std::string_view message);
    // "main" on the main thread, else the thread's name, else its address.
    // Worked out at a thread's first line and kept for the thread's life.
    static const std::string& threadName();
};

} // namespace skyloom
