#pragma once

#include <fmt/format.h>

#include <chrono>
#include <string>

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
    // "main" on the main thread, else the thread's name, else its address.
    // Worked out at a thread's first line and kept for the thread's life.
    static const std::string& threadName();
};

} // namespace skyloom
