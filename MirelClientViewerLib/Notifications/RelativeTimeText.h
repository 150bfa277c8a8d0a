#pragma once

#include "Jobs/JobItem.h"
#include "Viewer/ViewerTranslation.h"

#include <QLocale>

#include <string>

namespace skyloom {

// How long ago a card's time stamp was, in the user's time zone: "Just now", "5 minutes ago", "3 hours ago",
// "Today, 9:05 AM", "Yesterday, 10:40 PM", "Monday, 3:15 PM", "Mar 4, 2024, 3:15 PM"; "Invalid date" for a time
// in the future. Anything 12 hours old or more that lies neither today nor yesterday gets its weekday (within a
// week) or its date. The words and the time and date patterns come from `translate` (English without it); the
// names of days and months from `locale`, which is the interface language's.
std::string relativeTimeText(JobItem::Timestamp date, JobItem::Timestamp now, const QLocale& locale = QLocale(),
                             const ViewerLabelLookup& translate = {});

} // namespace skyloom
