/*
 * Maps card background colours to their resource names and back through one shared table.
 */
#include "Notifications/AlertBgColor.h"

#include "Models/RawValueTable.h"

namespace skyloom {

namespace {

// These names differ from the border colour names only in "Bg" for "Border"; neither table matches
// the other's names.
constexpr raw_value::Table<AlertBgColor, 5> kBackgroundColors{{
    {AlertBgColor::success, "AlertSuccessBgColor"},
    {AlertBgColor::error, "AlertErrorBgColor"},
    {AlertBgColor::info, "AlertInfoBgColor"},
    {AlertBgColor::warning, "AlertWarningBgColor"},
    {AlertBgColor::attention, "AlertAttentionBgColor"},
}};

} // namespace

std::string_view rawValue(AlertBgColor color) {
    return raw_value::textOf(kBackgroundColors, color);
}

std::optional<AlertBgColor> alertBgColorFromRawValue(std::string_view text) {
    return raw_value::caseOf(kBackgroundColors, text);
}

} // namespace skyloom
