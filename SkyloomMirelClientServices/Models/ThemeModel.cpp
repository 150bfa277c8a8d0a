/*
 * Moves a portal theme between JSON and the model, nested footer links and styling included, and
 * tells whether the theme has the minimum it needs. Reading does not call the validity check, so a
 * theme that was read without error can still be invalid and the caller has to ask.
 */
#include "Models/ThemeModel.h"

namespace skyloom {

// Each optional is tested before it is dereferenced, so the order within each pair matters. A
// theme named "a" with an empty logo URL gives false, and so does one with no logo URL.
bool ThemeModel::isValid() const {
    return organizationLogoURL && !organizationLogoURL->empty() && themeName && !themeName->empty();
}

std::string ThemeModel::description() const {
    return describeAsJson(*this, "ThemeModel");
}

void to_json(nlohmann::json& j, const ThemeModel& model) {
    j = nlohmann::json::object();
    json::writeOptional(j, "themeName", model.themeName);
    json::writeOptional(j, "titleText", model.titleText);
    json::writeOptional(j, "facIconURL", model.facIconURL);
    json::writeOptional(j, "organizationLogoURL", model.organizationLogoURL);
    json::writeOptional(j, "stylingName", model.stylingName);
    json::writeOptional(j, "footerLinks", model.footerLinks);
    json::writeOptional(j, "stylingProperty", model.stylingProperty);
}

void from_json(const nlohmann::json& j, ThemeModel& model) {
    json::requireObject(j, "ThemeModel");
    json::readOptional(j, "themeName", model.themeName);
    json::readOptional(j, "titleText", model.titleText);
    json::readOptional(j, "facIconURL", model.facIconURL);
    json::readOptional(j, "organizationLogoURL", model.organizationLogoURL);
    json::readOptional(j, "stylingName", model.stylingName);
    json::readOptional(j, "footerLinks", model.footerLinks);
    json::readOptional(j, "stylingProperty", model.stylingProperty);
}

} // namespace skyloom
