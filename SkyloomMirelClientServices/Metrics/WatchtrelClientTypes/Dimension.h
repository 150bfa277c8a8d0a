/*
 * Declares the dimension pair, its list type and the JSON conversions that nlohmann finds by
 * argument-dependent lookup. An unset field differs from an empty string in comparisons.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace skyloom::WatchtrelClientTypes {

// A name/value pair that qualifies a metric.
struct Dimension {
    std::optional<std::string> name;
    std::optional<std::string> value;

    bool operator==(const Dimension&) const = default;
};

using Dimensions = std::vector<Dimension>;

void to_json(nlohmann::json& json, const Dimension& dimension);
void from_json(const nlohmann::json& json, Dimension& dimension);

} // namespace skyloom::WatchtrelClientTypes
