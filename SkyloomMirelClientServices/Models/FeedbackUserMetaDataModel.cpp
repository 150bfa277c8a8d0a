/*
 * Builds the sender's details for a feedback report, converts them to and from JSON and describes
 * them. Required fields are written unconditionally and read as required, while the customer
 * reference takes the optional path in both directions.
 */
#include "Models/FeedbackUserMetaDataModel.h"

namespace skyloom {

// In each initializer the outer name is the member and the inner one the parameter. Several
// neighbouring parameters are strings, so swapped arguments still compile; keep to the declared
// order.
FeedbackUserMetaDataModel::FeedbackUserMetaDataModel(std::string stackName, std::string region,
                                                     bool imageBuilderSession, std::string nimbaraAccountId,
                                                     std::string userId, std::string authType,
                                                     std::optional<std::string> customerRef,
                                                     bool appBlockBuilderSession)
    : stackName(std::move(stackName)), region(std::move(region)), imageBuilderSession(imageBuilderSession),
      nimbaraAccountId(std::move(nimbaraAccountId)), userId(std::move(userId)), authType(std::move(authType)),
      customerRef(std::move(customerRef)), appBlockBuilderSession(appBlockBuilderSession) {}

std::string FeedbackUserMetaDataModel::description() const {
    return describeAsJson(*this, "FeedbackUserMetaDataModel");
}

void to_json(nlohmann::json& j, const FeedbackUserMetaDataModel& model) {
    // A braced list of pairs that each start with a text becomes a JSON object, replacing what j
    // held. Empty texts and false flags are written too.
    j = nlohmann::json{{"stackName", model.stackName},
                       {"region", model.region},
                       {"imageBuilderSession", model.imageBuilderSession},
                       {"nimbaraAccountId", model.nimbaraAccountId},
                       {"userId", model.userId},
                       {"authType", model.authType},
                       {"appBlockBuilderSession", model.appBlockBuilderSession}};
    // Added afterwards because the list above can't leave out a key.
    json::writeOptional(j, "customerRef", model.customerRef);
}

void from_json(const nlohmann::json& j, FeedbackUserMetaDataModel& model) {
    json::requireObject(j, "FeedbackUserMetaDataModel");
    // Fields are filled one by one, so if a later read throws, the earlier ones have already
    // changed.
    json::readRequired(j, "stackName", model.stackName);
    json::readRequired(j, "region", model.region);
    json::readRequired(j, "imageBuilderSession", model.imageBuilderSession);
    json::readRequired(j, "nimbaraAccountId", model.nimbaraAccountId);
    json::readRequired(j, "userId", model.userId);
    json::readRequired(j, "authType", model.authType);
    json::readOptional(j, "customerRef", model.customerRef);
    json::readRequired(j, "appBlockBuilderSession", model.appBlockBuilderSession);
}

} // namespace skyloom
