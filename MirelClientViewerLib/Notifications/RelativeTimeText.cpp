/*
 * Turns the age of a time stamp into the short text a card shows. Ages under 12 hours become a
 * count of hours or minutes, or "Just now"; older ones become a clock time with a day word, a
 * weekday or a full date. The checks run from the oldest band to the newest, so each one relies on
 * those above it having returned.
 */
#include "Notifications/RelativeTimeText.h"

#include <QDateTime>

#include <chrono>

namespace skyloom {

namespace {

QDateTime relativeTimeLocal(JobItem::Timestamp time) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms);
}

// "%1" in the text becomes the count.
std::string withCount(const std::string& text, std::int64_t count) {
    // QString::arg fills the lowest-numbered marker, so a translation may put "%1" anywhere in its
    // sentence.
    return QString::fromStdString(text).arg(count).toStdString();
}

} // namespace

std::string relativeTimeText(JobItem::Timestamp date, JobItem::Timestamp now, const QLocale& locale,
                             const ViewerLabelLookup& lookup) {
    const auto translate = [&lookup](const std::string& key, const std::string& text) {
        return lookup ? lookup(key, text) : text;
    };
    const auto formatted = [&locale](const QDateTime& moment, const std::string& pattern) {
        return locale.toString(moment, QString::fromStdString(pattern)).toStdString();
    };
    using namespace std::chrono;
    // The cast cuts toward zero, so a stamp less than a second ahead of now counts as 0 and reads
    // "Just now", not as invalid.
    const auto elapsed = duration_cast<seconds>(now - date).count();
    if (elapsed < 0) {
        return translate("RelativeTimeInvalidDate", "Invalid date");
    }
    // Hours and minutes are what is left after the larger unit: 93784 seconds give 1 day, 2 hours
    // and 3 minutes.
    const auto days = elapsed / 86400;
    const auto hours = elapsed % 86400 / 3600;
    const auto minutes = elapsed % 3600 / 60;
    const auto local = relativeTimeLocal(date);
    const auto timeOfDay = translate("RelativeTimeTimeFormat", "h:mm AP");
    if (days >= 7) {
        return formatted(local, translate("RelativeTimeDateFormat", "MMM d, yyyy, h:mm AP"));
    }
    const auto weekday = translate("RelativeTimeWeekdayFormat", "dddd, h:mm AP");
    if (days >= 2) {
        return formatted(local, weekday);
    }
    // From here the calendar day decides, not the elapsed time: at 1 PM a stamp 12 hours old is
    // from 1 AM and still "Today".
    if (days == 1 || hours >= 12) {
        const auto day = local.date();
        const auto today = relativeTimeLocal(now).date();
        if (day == today) {
            return translate("RelativeTimeToday", "Today") + ", " + formatted(local, timeOfDay);
        }
        if (day == today.addDays(-1)) {
            return translate("RelativeTimeYesterday", "Yesterday") + ", " + formatted(local, timeOfDay);
        }
        // One full day can reach back past yesterday: on Wednesday at 9 AM, a stamp 47 hours old
        // is from Monday at 10 AM.
        return formatted(local, weekday);
    }
    if (hours >= 1) {
        return hours == 1 ? translate("RelativeTimeOneHourAgo", "1 hour ago")
                          : withCount(translate("RelativeTimeHoursAgo", "%1 hours ago"), hours);
    }
    if (minutes >= 1) {
        return minutes == 1 ? translate("RelativeTimeOneMinuteAgo", "1 minute ago")
                            : withCount(translate("RelativeTimeMinutesAgo", "%1 minutes ago"), minutes);
    }
    return translate("RelativeTimeJustNow", "Just now");
}

} // namespace skyloom
