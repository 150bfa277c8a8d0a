/*
 * Converts a time point to and from a single JSON value by way of TimestampFormatter. Only
 * epochSeconds uses JSON numbers; the other formats travel as strings.
 */
#include "Metrics/TimestampEncodable.h"

#include "Metrics/TimestampFormatter.h"
#include "Utilities/JsonFields.h"

#include <stdexcept>

namespace skyloom {

Timestamp TimestampEncodable::decode(const nlohmann::json& json, TimestampFormat format) {
    std::string text;
    if (format == TimestampFormat::epochSeconds) {
        // Seconds arrive as a JSON number, which reads as its own text.
        (void)json::strictGet<double>(json, "Timestamp");
        // The number is turned back into text so that one parser serves every format: 1.5 becomes
        // "1.5".
        text = json.dump();
    } else {
        text = json::strictGet<std::string>(json, "Timestamp");
    }
    // The formatter reports a bad text as an empty optional, which becomes an exception here.
    if (const auto date = TimestampFormatter(format).date(text)) {
        return *date;
    }
    throw std::runtime_error("Unable to parse: " + text + " using " + std::string(timestampFormatName(format)) +
                             " format");
}

void to_json(nlohmann::json& json, const TimestampEncodable& timestamp) {
    const TimestampFormatter formatter(timestamp.format);
    if (timestamp.format != TimestampFormat::epochSeconds) {
        json = formatter.string(timestamp.date);
        return;
    }
    const auto wholeSeconds = std::chrono::floor<std::chrono::seconds>(timestamp.date);
    // A whole second is written as the integer 2 rather than 2.0; 1.5 seconds falls through to the
    // double below.
    if (wholeSeconds == timestamp.date) {
        json = static_cast<std::int64_t>(wholeSeconds.time_since_epoch().count());
        return;
    }
    json = std::chrono::duration<double>(timestamp.date.time_since_epoch()).count();
}

} // namespace skyloom
