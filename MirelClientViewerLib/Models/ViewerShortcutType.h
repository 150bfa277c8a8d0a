#pragma once

#include <optional>
#include <string_view>

namespace skyloom {

// The modifier combination of a registered keyboard shortcut. The raw values
// are the same texts as the protocol adapter's shortcut types.
enum class ViewerShortcutType { ControlAltShift, ControlAlt, ControlShift, ShiftAlt };

// "Control+Alt+Shift", "Control+Alt", "Control+Shift", "Shift+Alt".
std::string_view rawValue(ViewerShortcutType type);
// Only an exact, case-sensitive match gives a type.
std::optional<ViewerShortcutType> viewerShortcutTypeFromRawValue(std::string_view text);

} // namespace skyloom
