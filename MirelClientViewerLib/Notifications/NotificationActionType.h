#pragma once

#include <optional>
#include <string_view>

namespace skyloom {

// What the user can pick on a card; the raw value is also the entry's title in the card's drop-down.
enum class NotificationActionType { openFile, openInFolder, dismiss, download, preview, print, discard };

// "Open File", "Open In Folder", "Dismiss", "Download", "Preview", "Print", "Discard".
std::string_view rawValue(NotificationActionType action);
// Only an exact, case-sensitive match gives an action.
std::optional<NotificationActionType> notificationActionTypeFromRawValue(std::string_view text);

} // namespace skyloom
