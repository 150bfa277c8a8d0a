#include "Notifications/NotificationActionType.h"

#include "Models/RawValueTable.h"

namespace skyloom {

namespace {

constexpr raw_value::Table<NotificationActionType, 7> kActions{{
    {NotificationActionType::openFile, "Open File"},
    {NotificationActionType::openInFolder, "Open In Folder"},
    {NotificationActionType::dismiss, "Dismiss"},
    {NotificationActionType::download, "Download"},
    {NotificationActionType::preview, "Preview"},
    {NotificationActionType::print, "Print"},
    {NotificationActionType::discard, "Discard"},
}};

} // namespace

std::string_view rawValue(NotificationActionType action) {
    return raw_value::textOf(kActions, action);
}

std::optional<NotificationActionType> notificationActionTypeFromRawValue(std::string_view text) {
    return raw_value::caseOf(kActions, text);
}

} // namespace skyloom
