/*
 * Maps modifier combinations to their texts and back through one shared table.
 */
#include "Models/ViewerShortcutType.h"

#include "Models/RawValueTable.h"

namespace skyloom {

namespace {

// The order inside a text counts: "Alt+Shift" is not matched by the row "Shift+Alt".
constexpr raw_value::Table<ViewerShortcutType, 4> kTypes{{
    {ViewerShortcutType::ControlAltShift, "Control+Alt+Shift"},
    {ViewerShortcutType::ControlAlt, "Control+Alt"},
    {ViewerShortcutType::ControlShift, "Control+Shift"},
    {ViewerShortcutType::ShiftAlt, "Shift+Alt"},
}};

} // namespace

std::string_view rawValue(ViewerShortcutType type) {
    return raw_value::textOf(kTypes, type);
}

std::optional<ViewerShortcutType> viewerShortcutTypeFromRawValue(std::string_view text) {
    return raw_value::caseOf(kTypes, text);
}

} // namespace skyloom
