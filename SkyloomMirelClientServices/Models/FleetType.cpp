/*
 * Maps fleet kinds to their raw texts and back.
 */
#include "Models/FleetType.h"

namespace skyloom {

std::string_view rawValue(FleetType fleetType) {
    switch (fleetType) {
    case FleetType::INSTANT_ON:
        return "INSTANT_ON";
    case FleetType::ON_DEMAND:
        return "ON_DEMAND";
    case FleetType::AMETHYST:
        return "AMETHYST";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "INSTANT_ON";
}

std::optional<FleetType> fleetTypeFromRawValue(std::string_view text) {
    // Reuses rawValue for the texts; a new kind must join this list too.
    for (const auto fleetType : {FleetType::INSTANT_ON, FleetType::ON_DEMAND, FleetType::AMETHYST}) {
        if (rawValue(fleetType) == text) {
            return fleetType;
        }
    }
    return std::nullopt;
}

} // namespace skyloom
