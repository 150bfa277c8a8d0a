#pragma once

#include <optional>
#include <string_view>

namespace skyloom {

// How a card presents itself: alert colours, a drop-down of actions, a progress bar, or a counting-down text.
enum class NotificationCategory { alert, flashbar, progress, dynamicText };

// "alert", "flashbar", "progress", "dynamicText".
std::string_view rawValue(NotificationCategory category);
// Only an exact, case-sensitive match gives a category.
std::optional<NotificationCategory> notificationCategoryFromRawValue(std::string_view text);

} // namespace skyloom
