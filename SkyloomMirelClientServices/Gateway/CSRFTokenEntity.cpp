/*
 * Converts the portal's cross-site request token to and from JSON and describes it with its value
 * masked, for text people may read.
 */
#include "Gateway/CSRFTokenEntity.h"

namespace skyloom {

const CSRFTokenEntity& CSRFTokenEntity::empty() {
    static const CSRFTokenEntity token;
    return token;
}

std::string CSRFTokenEntity::description() const {
    auto masked = *this;
    // Only the copy is masked; the token itself keeps its value.
    masked.TokenValue = "xxx";
    return describeAsJson(masked, "CSRFTokenEntity");
}

void to_json(nlohmann::json& j, const CSRFTokenEntity& token) {
    j = nlohmann::json{{"TokenName", token.TokenName}, {"TokenValue", token.TokenValue}};
}

void from_json(const nlohmann::json& j, CSRFTokenEntity& token) {
    json::requireObject(j, "CSRFTokenEntity");
    json::readRequired(j, "TokenName", token.TokenName);
    json::readRequired(j, "TokenValue", token.TokenValue);
}

} // namespace skyloom
