#pragma once

#include "Utilities/JsonUtility.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace skyloom {

// A link in the portal's footer. "dispalyName" is the wire's spelling.
struct FooterLinkModel : Clonable<FooterLinkModel> {
    std::optional<std::string> footerLinkURL;
    std::optional<std::string> dispalyName;

    std::string description() const;
};

void to_json(nlohmann::json& j, const FooterLinkModel& model);
void from_json(const nlohmann::json& j, FooterLinkModel& model);

} // namespace skyloom
