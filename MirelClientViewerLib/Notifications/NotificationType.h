#pragma once

#include <string>

namespace skyloom {

// The kind of a notification card, which also picks its colours and icon.
enum class NotificationType { error, warning, success, info, attention };

// The names of the type's colours and icon in the viewer's resources: "AlertErrorBgColor",
// "AlertErrorBorderColor", "ErrorNotificationIcon" and so on.
std::string backgroundColorName(NotificationType type);
std::string borderColorName(NotificationType type);
std::string iconName(NotificationType type);

} // namespace skyloom
