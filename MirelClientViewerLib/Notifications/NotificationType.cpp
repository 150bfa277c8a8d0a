/*
 * Maps a notification type to the names of its background colour, border colour and icon. The
 * three public functions each take one field from the same lookup, so a type's look is decided in
 * one place.
 */
#include "Notifications/NotificationType.h"

#include "Notifications/AlertBgColor.h"
#include "Notifications/AlertBorderColor.h"

namespace skyloom {

namespace {

// The colour enumerations list their cases in another order, so the mapping goes by case, never by position.
struct Look {
    AlertBgColor background;
    AlertBorderColor border;
    // Has to match an icon key in NotificationResources, where an unknown name gives a null
    // pixmap.
    const char* icon;
};

Look lookOf(NotificationType type) {
    switch (type) {
    case NotificationType::error:
        return {AlertBgColor::error, AlertBorderColor::error, "ErrorNotificationIcon"};
    case NotificationType::warning:
        return {AlertBgColor::warning, AlertBorderColor::warning, "WarningNotificationIcon"};
    case NotificationType::success:
        return {AlertBgColor::success, AlertBorderColor::success, "SuccessNotificationIcon"};
    case NotificationType::info:
        return {AlertBgColor::info, AlertBorderColor::info, "InfoNotificationIcon"};
    case NotificationType::attention:
        // Leaves the switch for the return below, which also catches a value outside the
        // enumeration. With no default label, compilers can warn when a new type is not handled
        // here.
        break;
    }
    return {AlertBgColor::attention, AlertBorderColor::attention, "AttentionNotificationIcon"};
}

} // namespace

std::string backgroundColorName(NotificationType type) {
    return std::string(rawValue(lookOf(type).background));
}

std::string borderColorName(NotificationType type) {
    return std::string(rawValue(lookOf(type).border));
}

std::string iconName(NotificationType type) {
    return lookOf(type).icon;
}

} // namespace skyloom
