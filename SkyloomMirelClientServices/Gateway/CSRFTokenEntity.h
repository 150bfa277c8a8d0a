#pragma once

#include "Utilities/JsonUtility.h"

#include <nlohmann/json.hpp>

#include <string>

namespace skyloom {

// The portal's cross-site request token: the name of the header that carries
// it and its value. Both keys are required in JSON.
struct CSRFTokenEntity : Clonable<CSRFTokenEntity> {
    std::string TokenName;
    std::string TokenValue;

    CSRFTokenEntity() = default;
    CSRFTokenEntity(std::string tokenName, std::string tokenValue)
        : TokenName(std::move(tokenName)), TokenValue(std::move(tokenValue)) {}

    // The shared token with both texts empty.
    static const CSRFTokenEntity& empty();

    // The JSON text with the token value shown as "xxx".
    std::string description() const;
};

void to_json(nlohmann::json& j, const CSRFTokenEntity& token);
void from_json(const nlohmann::json& j, CSRFTokenEntity& token);

} // namespace skyloom
