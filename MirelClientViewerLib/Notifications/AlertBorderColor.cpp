/*
 * Maps card border colours to their resource names and back through one shared table.
 */
#include "Notifications/AlertBorderColor.h"

#include "Models/RawValueTable.h"

namespace skyloom {

namespace {

// The cases mirror those of the background colours, so a new kind of alert colour needs a row in
// both tables.
constexpr raw_value::Table<AlertBorderColor, 5> kBorderColors{{
    {AlertBorderColor::success, "AlertSuccessBorderColor"},
    {AlertBorderColor::error, "AlertErrorBorderColor"},
    {AlertBorderColor::info, "AlertInfoBorderColor"},
    {AlertBorderColor::warning, "AlertWarningBorderColor"},
    {AlertBorderColor::attention, "AlertAttentionBorderColor"},
}};

} // namespace

std::string_view rawValue(AlertBorderColor color) {
    return raw_value::textOf(kBorderColors, color);
}

std::optional<AlertBorderColor> alertBorderColorFromRawValue(std::string_view text) {
    return raw_value::caseOf(kBorderColors, text);
}

} // namespace skyloom
