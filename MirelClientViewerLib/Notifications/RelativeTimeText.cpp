#include "Notifications/RelativeTimeText.h"

#include <QDateTime>

#include <fmt/format.h>

#include <chrono>

namespace skyloom {

namespace {

QDateTime toLocal(JobItem::Timestamp time) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms);
}

std::string formatted(const QDateTime& date, const char* format) {
    return date.toString(QString::fromLatin1(format)).toStdString();
}

std::string ago(std::int64_t count, const char* unit) {
    return fmt::format("{} {}{} ago", count, unit, count > 1 ? "s" : "");
}

} // namespace

std::string relativeTimeText(JobItem::Timestamp date, JobItem::Timestamp now) {
    using namespace std::chrono;
    const auto elapsed = duration_cast<seconds>(now - date).count();
    if (elapsed < 0) {
        return "Invalid date";
    }
    const auto days = elapsed / 86400;
    const auto hours = elapsed % 86400 / 3600;
    const auto minutes = elapsed % 3600 / 60;
    const auto local = toLocal(date);
    if (days >= 7) {
        return formatted(local, "MMM d, yyyy, h:mm AP");
    }
    if (days >= 2) {
        return formatted(local, "dddd, h:mm AP");
    }
    if (days == 1 || hours >= 12) {
        const auto day = local.date();
        const auto today = toLocal(now).date();
        if (day == today) {
            return "Today, " + formatted(local, "h:mm AP");
        }
        if (day == today.addDays(-1)) {
            return "Yesterday, " + formatted(local, "h:mm AP");
        }
        return formatted(local, "dddd, h:mm AP");
    }
    if (hours >= 1) {
        return ago(hours, "hour");
    }
    if (minutes >= 1) {
        return ago(minutes, "minute");
    }
    return "Just now";
}

} // namespace skyloom
