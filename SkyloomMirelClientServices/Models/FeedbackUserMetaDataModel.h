/*
 * Declares the sender's details, which can be built in one go or default-constructed and then
 * filled from JSON.
 */
#pragma once

#include "Utilities/JsonUtility.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace skyloom {

// Who sends a feedback report. Every key but "customerRef" is required.
struct FeedbackUserMetaDataModel : Clonable<FeedbackUserMetaDataModel> {
    std::string stackName;
    std::string region;
    // The initializer matters for the default constructor, which would otherwise leave the flag
    // indeterminate.
    bool imageBuilderSession = false;
    std::string nimbaraAccountId;
    std::string userId;
    std::string authType;
    std::optional<std::string> customerRef;
    bool appBlockBuilderSession = false;

    // Declaring the other constructor suppresses the implicit one, and nlohmann::json needs a
    // default-constructed object to hand to from_json.
    FeedbackUserMetaDataModel() = default;
    FeedbackUserMetaDataModel(std::string stackName, std::string region, bool imageBuilderSession,
                              std::string nimbaraAccountId, std::string userId, std::string authType,
                              std::optional<std::string> customerRef, bool appBlockBuilderSession);

    std::string description() const;
};

void to_json(nlohmann::json& j, const FeedbackUserMetaDataModel& model);
void from_json(const nlohmann::json& j, FeedbackUserMetaDataModel& model);

} // namespace skyloom
