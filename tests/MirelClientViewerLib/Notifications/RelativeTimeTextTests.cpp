/*
 * Checks the wording of two text helpers: one describes a past moment relative to a given now, the
 * other writes a number of seconds as a clock-style countdown. The current time is passed in as an
 * argument, so the expected texts hold on whatever day the tests run.
 */
#include "Notifications/CountdownText.h"
#include "Notifications/RelativeTimeText.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace skyloom {
namespace {

using namespace std::chrono;

// The parts are read as local wall-clock time, because the expected texts name local hours and
// days.
JobItem::Timestamp localTime(int year, int month, int day, int hour, int minute) {
    const QDateTime local(QDate(year, month, day), QTime(hour, minute));
    return JobItem::Timestamp(milliseconds(local.toMSecsSinceEpoch()));
}

TEST(RelativeTimeTextTests, ShortSpansCountUnitsLongerOnesNameTheDay) {
    // Wednesday 13 March 2024, 21:30 local time.
    const auto now = localTime(2024, 3, 13, 21, 30);
    struct Case {
        JobItem::Timestamp date;
        std::string text;
    };
    // Units are cut, not rounded: 3 h 10 min reads as 3 hours. At 9:05 the same day the age is 12
    // h 25 min and the text names the day instead. Monday 23:50 is 45 h 40 min old, yet two dates
    // back, so calendar dates decide between Yesterday and a weekday.
    for (const auto& [date, text] : {
             Case{now - seconds(30), "Just now"},
             Case{now - minutes(1), "1 minute ago"},
             Case{now - minutes(5), "5 minutes ago"},
             Case{now - hours(1), "1 hour ago"},
             Case{now - hours(3) - minutes(10), "3 hours ago"},
             Case{localTime(2024, 3, 13, 9, 5), "Today, 9:05 AM"},
             Case{localTime(2024, 3, 12, 22, 40), "Yesterday, 10:40 PM"},
             // 30 hours old: still yesterday's date.
             Case{localTime(2024, 3, 12, 15, 30), "Yesterday, 3:30 PM"},
             // 12 to 48 hours old but on the day before yesterday: its weekday, never a bare ", ".
             Case{localTime(2024, 3, 11, 23, 50), "Monday, 11:50 PM"},
             Case{localTime(2024, 3, 10, 15, 15), "Sunday, 3:15 PM"},
             Case{localTime(2024, 3, 3, 15, 15), "Mar 3, 2024, 3:15 PM"},
             Case{now + seconds(5), "Invalid date"},
         }) {
        EXPECT_EQ(relativeTimeText(date, now), text);
    }
}

TEST(RelativeTimeTextTests, CountdownsReadPositionally) {
    EXPECT_EQ(countdownText(0), "0:00");
    EXPECT_EQ(countdownText(5), "0:05");
    EXPECT_EQ(countdownText(90), "1:30");
    // 3661 is 1 hour, 1 minute and 1 second. The leading unit has no padding, while those after it
    // take two digits.
    EXPECT_EQ(countdownText(3661), "1:01:01");
    // A negative count gives no text at all, unlike zero, which gives 0:00.
    EXPECT_EQ(countdownText(-1), std::nullopt);
}

} // namespace
} // namespace skyloom
