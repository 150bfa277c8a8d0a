#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skyloom {

// The modifier combinations the adapter registers with the framework keyboard.
enum class ProtocolShortcutType { ControlAltShift, ControlAlt, ControlShift, ShiftAlt };

// The key names registered for each combination, as the viewer hands them over.
using ProtocolShortcutsMap = std::map<ProtocolShortcutType, std::vector<std::string>>;

// "Control+Alt+Shift", "Control+Alt", "Control+Shift", "Shift+Alt": raw value and text alike.
std::string_view rawValue(ProtocolShortcutType type);
std::string_view description(ProtocolShortcutType type);

// Only an exact, case-sensitive match of one of the four texts gives a type.
std::optional<ProtocolShortcutType> protocolShortcutTypeFromRawValue(std::string_view text);

} // namespace skyloom
