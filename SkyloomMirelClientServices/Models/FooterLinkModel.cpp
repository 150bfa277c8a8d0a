/*
 * Converts a footer link to and from JSON and describes it.
 */
#include "Models/FooterLinkModel.h"

namespace skyloom {

std::string FooterLinkModel::description() const {
    return describeAsJson(*this, "FooterLinkModel");
}

void to_json(nlohmann::json& j, const FooterLinkModel& model) {
    j = nlohmann::json::object();
    json::writeOptional(j, "footerLinkURL", model.footerLinkURL);
    // The key must be spelled alike here and in from_json, or a written link would lose its name
    // when read back.
    json::writeOptional(j, "dispalyName", model.dispalyName);
}

void from_json(const nlohmann::json& j, FooterLinkModel& model) {
    json::requireObject(j, "FooterLinkModel");
    json::readOptional(j, "footerLinkURL", model.footerLinkURL);
    json::readOptional(j, "dispalyName", model.dispalyName);
}

} // namespace skyloom
