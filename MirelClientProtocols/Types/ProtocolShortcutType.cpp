/*
 * Converts shortcut combinations to and from their text with one table, indexed by position one
 * way and searched the other.
 */
#include "Types/ProtocolShortcutType.h"

#include <array>
#include <utility>

namespace skyloom {

namespace {
// Rows must stay in enum order, since rawValue uses the case's position as the index and ignores
// the stored case.
constexpr std::array<std::pair<ProtocolShortcutType, std::string_view>, 4> kRawValues{{
    {ProtocolShortcutType::ControlAltShift, "Control+Alt+Shift"},
    {ProtocolShortcutType::ControlAlt, "Control+Alt"},
    {ProtocolShortcutType::ControlShift, "Control+Shift"},
    {ProtocolShortcutType::ShiftAlt, "Shift+Alt"},
}};
} // namespace

std::string_view rawValue(ProtocolShortcutType type) {
    return kRawValues[static_cast<std::size_t>(type)].second;
}

std::string_view description(ProtocolShortcutType type) {
    return rawValue(type);
}

std::optional<ProtocolShortcutType> protocolShortcutTypeFromRawValue(std::string_view text) {
    for (const auto& [type, raw] : kRawValues) {
        if (raw == text) {
            return type;
        }
    }
    return std::nullopt;
}

} // namespace skyloom
