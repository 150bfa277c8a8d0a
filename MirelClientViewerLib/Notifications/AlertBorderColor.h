#pragma once

#include <optional>
#include <string_view>

namespace skyloom {

// The names of the card border colours of the viewer's resources.
enum class AlertBorderColor { success, error, info, warning, attention };

// "AlertSuccessBorderColor", "AlertErrorBorderColor", ...
std::string_view rawValue(AlertBorderColor color);
// Only an exact, case-sensitive match gives a colour.
std::optional<AlertBorderColor> alertBorderColorFromRawValue(std::string_view text);

} // namespace skyloom
