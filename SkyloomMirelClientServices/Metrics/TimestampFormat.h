#pragma once

#include <array>
#include <chrono>
#include <string_view>

namespace skyloom {

// A point in time as metric datums carry it.
using Timestamp = std::chrono::system_clock::time_point;

// The ways a point in time is written.
enum class TimestampFormat { epochSeconds, dateTime, httpDate };

inline constexpr std::array<TimestampFormat, 3> kAllTimestampFormats = {
    TimestampFormat::epochSeconds, TimestampFormat::dateTime, TimestampFormat::httpDate};

// The case's name, as failures to read a timestamp name it.
std::string_view timestampFormatName(TimestampFormat format);

} // namespace skyloom
