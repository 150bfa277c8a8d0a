/*
 * Maps the polling hints to and from JSON, each value optional on its own. No unit is converted on
 * the way.
 */
#include "Models/PollingInformationModel.h"

namespace skyloom {

std::string PollingInformationModel::description() const {
    return describeAsJson(*this, "PollingInformationModel");
}

void to_json(nlohmann::json& j, const PollingInformationModel& model) {
    j = nlohmann::json::object();
    // Milliseconds here, but seconds in the two wait times below: five seconds is 5000 under this
    // key and 5 under the others.
    json::writeOptional(j, "nextRetryIntervalInMillis", model.nextRetryIntervalInMillis);
    json::writeOptional(j, "approximateWaitTimeInSeconds", model.approximateWaitTimeInSeconds);
    json::writeOptional(j, "totalWaitTimeInSeconds", model.totalWaitTimeInSeconds);
}

void from_json(const nlohmann::json& j, PollingInformationModel& model) {
    // The check names the model, and it comes before the first field is changed.
    json::requireObject(j, "PollingInformationModel");
    json::readOptional(j, "nextRetryIntervalInMillis", model.nextRetryIntervalInMillis);
    json::readOptional(j, "approximateWaitTimeInSeconds", model.approximateWaitTimeInSeconds);
    json::readOptional(j, "totalWaitTimeInSeconds", model.totalWaitTimeInSeconds);
}

} // namespace skyloom
