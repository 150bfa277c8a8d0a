/*
 * Declares the feedback-URL answer with its JSON conversions.
 */
#pragma once

#include "Utilities/JsonUtility.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace skyloom {

// The answer of the feedback-URL route.
struct GetFeedBackUrlResponseModel : Clonable<GetFeedBackUrlResponseModel> {
    // Can be absent even after a successful decoding, so check it before use.
    std::optional<std::string> feedbackUrl;

    std::string description() const;
};

void to_json(nlohmann::json& j, const GetFeedBackUrlResponseModel& model);
void from_json(const nlohmann::json& j, GetFeedBackUrlResponseModel& model);

} // namespace skyloom
