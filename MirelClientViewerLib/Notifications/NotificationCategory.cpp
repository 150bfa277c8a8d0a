/*
 * Pairs each category with its text in one table that both functions search, so the two directions
 * cannot disagree. A new category needs a row here and a larger row count.
 */
#include "Notifications/NotificationCategory.h"

#include "Models/RawValueTable.h"

namespace skyloom {

namespace {

constexpr raw_value::Table<NotificationCategory, 4> kCategories{{
    {NotificationCategory::alert, "alert"},
    {NotificationCategory::flashbar, "flashbar"},
    {NotificationCategory::progress, "progress"},
    {NotificationCategory::dynamicText, "dynamicText"},
}};

} // namespace

std::string_view rawValue(NotificationCategory category) {
    return raw_value::textOf(kCategories, category);
}

std::optional<NotificationCategory> notificationCategoryFromRawValue(std::string_view text) {
    return raw_value::caseOf(kCategories, text);
}

} // namespace skyloom
