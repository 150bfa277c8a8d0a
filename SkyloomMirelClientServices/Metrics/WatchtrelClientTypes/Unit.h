#pragma once

#include "Metrics/WatchtrelClientTypes/StandardUnit.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace skyloom::WatchtrelClientTypes {

// The unit of a datum, always written as an object: {"Value":"Count"}, or {}
// when it holds no unit.
struct Unit {
    std::optional<StandardUnit> value;

    bool operator==(const Unit&) const = default;
};

void to_json(nlohmann::json& json, const Unit& unit);
void from_json(const nlohmann::json& json, Unit& unit);

} // namespace skyloom::WatchtrelClientTypes
