#pragma once

#include <optional>
#include <string_view>

namespace skyloom {

// The key of a registered keyboard shortcut; each raw value is the case name.
enum class ViewerShortcutKey { Delete, End, Enter, Escape, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12 };

// "Delete", "End", "Enter", "Escape", "F1" ... "F12".
std::string_view rawValue(ViewerShortcutKey key);
// Only an exact, case-sensitive match gives a key: "F1" does, "f1" does not.
std::optional<ViewerShortcutKey> viewerShortcutKeyFromRawValue(std::string_view text);

} // namespace skyloom
