/*
 * Writes time points as text and parses them back in three formats, using only UTC calendar
 * arithmetic and fixed name tables. Writing splits the time into calendar parts and formats those.
 * Parsing runs a cursor over the text and checks for failure once at the end, then range-checks
 * the fields and builds the time point. A text that does not match completely gives an empty
 * optional, not an exception.
 */
#include "Metrics/TimestampFormatter.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace skyloom {

namespace {

using namespace std::chrono;

// Sunday comes first because the table is indexed by weekday::c_encoding(), where Sunday is 0.
constexpr std::array<std::string_view, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The calendar parts of a point in time, in UTC.
struct Parts {
    year_month_day date;
    weekday day;
    hh_mm_ss<seconds> time;
    nanoseconds subsecond;
};

Parts partsOf(Timestamp timestamp) {
    // Floor, not truncation, keeps the parts right before 1970: half a second before the epoch
    // floors to second -1, giving 1969-12-31 23:59:59 plus a positive 500 ms.
    const auto wholeSeconds = floor<seconds>(timestamp);
    const auto wholeDays = floor<days>(wholeSeconds);
    return Parts{year_month_day(wholeDays), weekday(wholeDays), hh_mm_ss<seconds>(wholeSeconds - wholeDays),
                 duration_cast<nanoseconds>(timestamp - wholeSeconds)};
}

std::string millisecondsText(const Parts& parts) {
    // The test is on nanoseconds, so any fraction at all brings the suffix: 89.9 ms gives ".089",
    // and 0.5 ms gives ".000".
    if (parts.subsecond.count() == 0) {
        return {};
    }
    return fmt::format(".{:03}", duration_cast<milliseconds>(parts.subsecond).count());
}

std::string clockText(const Parts& parts) {
    return fmt::format("{:02}:{:02}:{:02}{}", parts.time.hours().count(), parts.time.minutes().count(),
                       parts.time.seconds().count(), millisecondsText(parts));
}

std::string dateTimeText(Timestamp timestamp) {
    const auto parts = partsOf(timestamp);
    return fmt::format("{:04}-{:02}-{:02}T{}Z", static_cast<int>(parts.date.year()),
                       static_cast<unsigned>(parts.date.month()), static_cast<unsigned>(parts.date.day()),
                       clockText(parts));
}

std::string httpDateText(Timestamp timestamp) {
    const auto parts = partsOf(timestamp);
    // Months count from 1 and the table from 0, hence the -1: March is 3 and reads entry 2.
    return fmt::format("{}, {:02} {} {:04} {} GMT", kWeekdays[parts.day.c_encoding()],
                       static_cast<unsigned>(parts.date.day()), kMonths[static_cast<unsigned>(parts.date.month()) - 1],
                       static_cast<int>(parts.date.year()), clockText(parts));
}

std::string epochSecondsText(Timestamp timestamp) {
    const auto wholeSeconds = floor<seconds>(timestamp);
    if (timestamp == wholeSeconds) {
        return std::to_string(wholeSeconds.time_since_epoch().count());
    }
    const double value = duration<double>(timestamp.time_since_epoch()).count();
    std::array<char, 64> buffer{};
    // Without a precision argument to_chars gives the shortest text that reads back as the same
    // double, independent of locale. 64 characters are more than such a text needs.
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), written.ptr);
}

// Reads a text from left to right; every step fails once one has failed.
class Cursor {
public:
    explicit Cursor(std::string_view text) : fText(text) {}

    bool ok() const { return fOk; }
    bool atEnd() const { return fOk && fText.empty(); }

    int digits(std::size_t count) {
        // The length is checked before the characters so that begin() + count stays inside the
        // text. Signs and spaces are refused, so a field has exactly count digits: "0304" with
        // count 2 gives 3 and leaves "04".
        if (!fOk || fText.size() < count ||
            !std::all_of(fText.begin(), fText.begin() + count, [](char c) { return c >= '0' && c <= '9'; })) {
            fOk = false;
            return 0;
        }
        int value = 0;
        for (std::size_t index = 0; index < count; ++index) {
            value = value * 10 + (fText[index] - '0');
        }
        fText.remove_prefix(count);
        return value;
    }

    void expect(std::string_view literal) {
        if (!skip(literal)) {
            fOk = false;
        }
    }

    // A mismatch consumes nothing and is no failure, which makes this the step for optional parts;
    // expect is the one for required parts.
    bool skip(std::string_view literal) {
        if (!fOk || !fText.starts_with(literal)) {
            return false;
        }
        fText.remove_prefix(literal.size());
        return true;
    }

    // The index of the name the text goes on with.
    template <std::size_t N> std::size_t oneOf(const std::array<std::string_view, N>& names) {
        // The first match wins, which is unambiguous because no name in either table is the start
        // of another.
        for (std::size_t index = 0; index < N; ++index) {
            if (skip(names[index])) {
                return index;
            }
        }
        fOk = false;
        return 0;
    }

private:
    std::string_view fText;
    bool fOk = true;
};

// "HH:mm:ss" with an optional ".SSS".
std::optional<nanoseconds> readClock(Cursor& cursor) {
    const int hour = cursor.digits(2);
    cursor.expect(":");
    const int minute = cursor.digits(2);
    cursor.expect(":");
    const int second = cursor.digits(2);
    // The fraction may be missing, but once a "." is there exactly three digits must follow:
    // ".089" is read, ".08" fails.
    const int millis = cursor.skip(".") ? cursor.digits(3) : 0;
    // The range test lives here because the cursor checks only digits. A second of 60 is refused,
    // so leap seconds do not parse.
    if (!cursor.ok() || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    return hours(hour) + minutes(minute) + seconds(second) + milliseconds(millis);
}

std::optional<Timestamp> makeTimestamp(int yearValue, unsigned monthValue, unsigned dayValue, nanoseconds clock,
                                       minutes offset) {
    const year_month_day date{year(yearValue), month(monthValue), day(dayValue)};
    // Catches dates that fit the digit pattern but not the calendar, such as month 13 or 30
    // February.
    if (!date.ok()) {
        return std::nullopt;
    }
    // The offset is subtracted because local time is UTC plus offset: 12:00 at +02:00 becomes
    // 10:00 UTC.
    return time_point_cast<Timestamp::duration>(sys_days(date) + clock - offset);
}

// "Z", or "+HH:MM" / "-HH:MM".
std::optional<minutes> readZone(Cursor& cursor) {
    if (cursor.skip("Z")) {
        return minutes(0);
    }
    // A missing "-" makes "+" mandatory, so a time without any zone is refused.
    const bool negative = cursor.skip("-");
    if (!negative) {
        cursor.expect("+");
    }
    const int hour = cursor.digits(2);
    cursor.expect(":");
    const int minute = cursor.digits(2);
    if (!cursor.ok() || hour > 23 || minute > 59) {
        return std::nullopt;
    }
    const minutes offset = hours(hour) + minutes(minute);
    return negative ? -offset : offset;
}

std::optional<Timestamp> parseDateTime(std::string_view text) {
    Cursor cursor(text);
    const int yearValue = cursor.digits(4);
    cursor.expect("-");
    const int monthValue = cursor.digits(2);
    cursor.expect("-");
    const int dayValue = cursor.digits(2);
    cursor.expect("T");
    const auto clock = readClock(cursor);
    // The zone is read only after a good clock, so a non-empty offset also proves that clock can
    // be dereferenced below.
    const auto offset = clock ? readZone(cursor) : std::nullopt;
    if (!offset || !cursor.atEnd()) {
        return std::nullopt;
    }
    return makeTimestamp(yearValue, static_cast<unsigned>(monthValue), static_cast<unsigned>(dayValue), *clock,
                         *offset);
}

std::optional<Timestamp> parseHttpDate(std::string_view text) {
    Cursor cursor(text);
    // The weekday must be one of the known names, but its index is dropped and not compared with
    // the date.
    cursor.oneOf(kWeekdays);
    cursor.expect(", ");
    const int dayValue = cursor.digits(2);
    cursor.expect(" ");
    const auto monthIndex = cursor.oneOf(kMonths);
    cursor.expect(" ");
    const int yearValue = cursor.digits(4);
    cursor.expect(" ");
    const auto clock = readClock(cursor);
    cursor.expect(" GMT");
    if (!clock || !cursor.atEnd()) {
        return std::nullopt;
    }
    // monthIndex counts from 0, so "Mar" at index 2 becomes month 3. The literal GMT fixes the
    // offset at zero.
    return makeTimestamp(yearValue, static_cast<unsigned>(monthIndex + 1), static_cast<unsigned>(dayValue), *clock,
                         minutes(0));
}

std::optional<Timestamp> parseEpochSeconds(std::string_view text) {
    double value = 0;
    const auto end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // Times beyond the range of the clock (about 292 years either way) are refused.
    constexpr double kLimit = 9.2e9;
    // from_chars stops at the first character it cannot use, so ptr must have reached the end:
    // "1.5s" is refused. It also accepts "inf" and "nan", which the finite test removes.
    if (text.empty() || error != std::errc() || ptr != end || !std::isfinite(value) || std::fabs(value) > kLimit) {
        return std::nullopt;
    }
    // Rounds to the nearest clock tick, since a decimal fraction is seldom exact as a double and
    // truncation could lose a tick.
    return Timestamp(round<Timestamp::duration>(duration<double>(value)));
}

} // namespace

std::string TimestampFormatter::string(Timestamp from) const {
    switch (fFormat) {
    case TimestampFormat::epochSeconds:
        return epochSecondsText(from);
    case TimestampFormat::dateTime:
        return dateTimeText(from);
    case TimestampFormat::httpDate:
        return httpDateText(from);
    }
    return {};
}

std::optional<Timestamp> TimestampFormatter::date(std::string_view from) const {
    switch (fFormat) {
    case TimestampFormat::epochSeconds:
        return parseEpochSeconds(from);
    case TimestampFormat::dateTime:
        return parseDateTime(from);
    case TimestampFormat::httpDate:
        return parseHttpDate(from);
    }
    return std::nullopt;
}

} // namespace skyloom
