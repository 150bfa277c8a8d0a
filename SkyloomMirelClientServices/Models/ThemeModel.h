#pragma once

#include "Models/FooterLinkModel.h"
#include "Models/StylingPropertyModel.h"
#include "Utilities/JsonUtility.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace skyloom {

// The theme of the user's portal.
struct ThemeModel : Clonable<ThemeModel> {
    std::optional<std::string> themeName;
    std::optional<std::string> titleText;
    std::optional<std::string> facIconURL;
    std::optional<std::string> organizationLogoURL;
    std::optional<std::string> stylingName;
    std::optional<std::vector<FooterLinkModel>> footerLinks;
    std::optional<StylingPropertyModel> stylingProperty;

    // Both the logo URL and the theme name are present and not empty.
    bool isValid() const;

    std::string description() const;
};

void to_json(nlohmann::json& j, const ThemeModel& model);
void from_json(const nlohmann::json& j, ThemeModel& model);

} // namespace skyloom
