#pragma once

#include "Jobs/JobItem.h"
#include "Notifications/NotificationActionType.h"
#include "Notifications/NotificationCategory.h"
#include "Notifications/NotificationType.h"

#include <cstdint>
#include <string>
#include <vector>

namespace skyloom {

// One card of the notification box, built afresh from a job whenever it is shown. The id is the job's id.
struct NotificationCard {
    std::string id;
    std::string title;
    std::string message;
    NotificationType type = NotificationType::info;
    NotificationCategory category = NotificationCategory::alert;
    // Percent complete of a transfer.
    double progressValue = 0;
    // The drop-down's entries, in this order.
    std::vector<NotificationActionType> actions;
    JobItem::Timestamp timestamp;
    // The transferred file's name as the transfer reported it; empty for print and information cards.
    std::string fileName;
    // Seconds of the countdown of a dynamicText card.
    std::int64_t timerSeconds = 0;
    // Where a downloaded file was written locally; empty when the transfer did not say.
    std::string localFilePath;

    bool operator==(const NotificationCard&) const = default;
};

} // namespace skyloom
