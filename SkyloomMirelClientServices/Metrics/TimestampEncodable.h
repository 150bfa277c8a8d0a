#pragma once

#include "Metrics/TimestampFormat.h"

#include <nlohmann/json.hpp>

namespace skyloom {

// A point in time together with the format it is written in; written as a
// single JSON value: a number for epochSeconds (an integer on a whole second),
// else the formatter's text.
struct TimestampEncodable {
    Timestamp date;
    TimestampFormat format = TimestampFormat::dateTime;

    // Reads a value written as above. A text (or, for epochSeconds, a number)
    // that is no time fails with "Unable to parse: <text> using <format> format".
    static Timestamp decode(const nlohmann::json& json, TimestampFormat format);
};

void to_json(nlohmann::json& json, const TimestampEncodable& timestamp);

} // namespace skyloom
