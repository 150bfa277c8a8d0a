/*
 * Converts the feedback-URL answer to and from JSON and describes it.
 */
#include "Models/GetFeedBackUrlResponseModel.h"

namespace skyloom {

std::string GetFeedBackUrlResponseModel::description() const {
    return describeAsJson(*this, "GetFeedBackUrlResponseModel");
}

void to_json(nlohmann::json& j, const GetFeedBackUrlResponseModel& model) {
    // An answer without a URL becomes {}, which still passes the object check in from_json.
    j = nlohmann::json::object();
    json::writeOptional(j, "feedbackUrl", model.feedbackUrl);
}

void from_json(const nlohmann::json& j, GetFeedBackUrlResponseModel& model) {
    json::requireObject(j, "GetFeedBackUrlResponseModel");
    json::readOptional(j, "feedbackUrl", model.feedbackUrl);
}

} // namespace skyloom
