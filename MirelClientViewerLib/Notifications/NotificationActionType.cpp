/*
 * Maps card actions to their texts and back through one shared table.
 */
#include "Notifications/NotificationActionType.h"

#include "Models/RawValueTable.h"

namespace skyloom {

namespace {

// Changing a text here changes both the drop-down title and the only text that is read back as
// that action; "Open in Folder" with a small "i" already fails to match.
constexpr raw_value::Table<NotificationActionType, 7> kNotificationActions{{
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
    return raw_value::textOf(kNotificationActions, action);
}

std::optional<NotificationActionType> notificationActionTypeFromRawValue(std::string_view text) {
    return raw_value::caseOf(kNotificationActions, text);
}

} // namespace skyloom
