/*
 * Converts the feedback body to and from JSON.
 */
#include "Models/SendFeedbackRequest.h"

namespace skyloom {

void to_json(nlohmann::json& j, const SendFeedbackRequest& request) {
    // nlohmann::json makes an object, not an array, from a list whose elements are all pairs
    // starting with a string.
    j = nlohmann::json{
        {"description", request.description}, {"rating", request.rating}, {"userMetaData", request.userMetaData}};
}

void from_json(const nlohmann::json& j, SendFeedbackRequest& request) {
    json::requireObject(j, "SendFeedbackRequest");
    // Fields are filled one by one, so a later read that throws leaves the earlier ones already
    // changed.
    json::readRequired(j, "description", request.description);
    json::readRequired(j, "rating", request.rating);
    json::readRequired(j, "userMetaData", request.userMetaData);
}

} // namespace skyloom
