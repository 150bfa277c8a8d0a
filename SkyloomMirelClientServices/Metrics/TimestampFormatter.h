#pragma once

#include "Metrics/TimestampFormat.h"

#include <optional>
#include <string>
#include <string_view>

namespace skyloom {

// Turns points in time into text and back, always in UTC and with fixed
// English names, whatever the process's locale:
//   dateTime      2021-03-04T05:06:07.089Z, or 2021-03-04T05:06:07Z on a whole second
//   httpDate      Thu, 04 Mar 2021 05:06:07.089 GMT, or without ".089" on a whole second
//   epochSeconds  seconds since 1970: 2, or 1.5 (the shortest text that reads back the same)
// Milliseconds are cut, not rounded. Stateless: any thread.
class TimestampFormatter {
public:
    explicit TimestampFormatter(TimestampFormat format) : fFormat(format) {}

    TimestampFormat format() const { return fFormat; }

    std::string string(Timestamp from) const;
    // Nothing when the text is not a time in this format. dateTime and
    // httpDate texts may leave out the milliseconds.
    std::optional<Timestamp> date(std::string_view from) const;

private:
    TimestampFormat fFormat;
};

} // namespace skyloom
