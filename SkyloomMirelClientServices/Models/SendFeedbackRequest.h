/*
 * Declares the feedback body with plain, non-optional fields, and its JSON conversions.
 */
#pragma once

#include "Models/FeedbackUserMetaDataModel.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace skyloom {

// The body of the feedback route. All three keys are required.
struct SendFeedbackRequest {
    std::string description;
    // The initializer gives a default-constructed request a defined rating; no range is enforced
    // here.
    std::int32_t rating = 0;
    FeedbackUserMetaDataModel userMetaData;

    // Needed beside the constructor below, which would otherwise suppress it; nlohmann::json
    // builds an empty request before from_json fills it.
    SendFeedbackRequest() = default;
    SendFeedbackRequest(std::string description, std::int32_t rating, FeedbackUserMetaDataModel userMetaData)
        : description(std::move(description)), rating(rating), userMetaData(std::move(userMetaData)) {}
};

void to_json(nlohmann::json& j, const SendFeedbackRequest& request);
void from_json(const nlohmann::json& j, SendFeedbackRequest& request);

} // namespace skyloom
