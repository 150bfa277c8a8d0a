/*
 * Declares the colour texts and the JSON functions for them. Each colour is optional, so absent
 * and empty text stay distinct. The functions sit in the model's namespace because nlohmann::json
 * finds them by argument-dependent lookup.
 */
#pragma once

#include "Utilities/JsonUtility.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace skyloom {

// The portal's colours, as the portal writes them.
struct StylingPropertyModel : Clonable<StylingPropertyModel> {
    std::optional<std::string> spinnerColor;
    std::optional<std::string> bodyTextColor;
    std::optional<std::string> backgroundColor;
    std::optional<std::string> buttonColor;
    std::optional<std::string> linkColor;

    std::string description() const;
};

void to_json(nlohmann::json& j, const StylingPropertyModel& model);
void from_json(const nlohmann::json& j, StylingPropertyModel& model);

} // namespace skyloom
