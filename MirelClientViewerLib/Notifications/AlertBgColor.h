#pragma once

#include <optional>
#include <string_view>

namespace skyloom {

// The names of the card background colours of the viewer's resources.
enum class AlertBgColor { success, error, info, warning, attention };

// "AlertSuccessBgColor", "AlertErrorBgColor", ...
std::string_view rawValue(AlertBgColor color);
// Only an exact, case-sensitive match gives a colour.
std::optional<AlertBgColor> alertBgColorFromRawValue(std::string_view text);

} // namespace skyloom
