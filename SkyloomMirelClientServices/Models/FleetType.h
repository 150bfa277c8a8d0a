#pragma once

#include <optional>
#include <string_view>

namespace skyloom {

// The fleet kinds the session service compares against. Not JSON-coded: fleet
// types arrive as plain text, so an unknown one never fails a decoding.
enum class FleetType { INSTANT_ON, ON_DEMAND, AMETHYST };

std::string_view rawValue(FleetType fleetType);
// Only an exact, case-sensitive raw text gives a value.
std::optional<FleetType> fleetTypeFromRawValue(std::string_view text);

} // namespace skyloom
