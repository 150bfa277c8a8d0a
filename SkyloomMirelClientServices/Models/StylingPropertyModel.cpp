/*
 * Converts the set of colours to and from JSON and to text. Reading first demands a JSON object
 * and then takes each colour on its own, so one colour does not depend on another. The values pass
 * through as plain text: no colour format is checked here, so a user of them must cope with odd
 * text.
 */
#include "Models/StylingPropertyModel.h"

namespace skyloom {

std::string StylingPropertyModel::description() const {
    return describeAsJson(*this, "StylingPropertyModel");
}

void to_json(nlohmann::json& j, const StylingPropertyModel& model) {
    j = nlohmann::json::object();
    json::writeOptional(j, "spinnerColor", model.spinnerColor);
    json::writeOptional(j, "bodyTextColor", model.bodyTextColor);
    json::writeOptional(j, "backgroundColor", model.backgroundColor);
    json::writeOptional(j, "buttonColor", model.buttonColor);
    json::writeOptional(j, "linkColor", model.linkColor);
}

void from_json(const nlohmann::json& j, StylingPropertyModel& model) {
    json::requireObject(j, "StylingPropertyModel");
    json::readOptional(j, "spinnerColor", model.spinnerColor);
    json::readOptional(j, "bodyTextColor", model.bodyTextColor);
    json::readOptional(j, "backgroundColor", model.backgroundColor);
    json::readOptional(j, "buttonColor", model.buttonColor);
    json::readOptional(j, "linkColor", model.linkColor);
}

} // namespace skyloom
