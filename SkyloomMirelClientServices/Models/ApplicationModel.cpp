/*
 * Turns one application record into a JSON object and back, field by field through the
 * optional-field helpers, and describes it as JSON. Both directions must name the same keys,
 * because the compiler can't check the key texts of one side against the other. The nested launch
 * details are converted by ExecutableDetailsModel's own pair of functions.
 */
#include "Models/ApplicationModel.h"

namespace skyloom {

std::string ApplicationModel::description() const {
    return describeAsJson(*this, "ApplicationModel");
}

void to_json(nlohmann::json& j, const ApplicationModel& model) {
    // Drops whatever j held and makes it an object, so a model with no fields set gives {} instead
    // of null.
    j = nlohmann::json::object();
    json::writeOptional(j, "appQid", model.appQid);
    json::writeOptional(j, "appId", model.appId);
    json::writeOptional(j, "appSourceQid", model.appSourceQid);
    json::writeOptional(j, "createdTime", model.createdTime);
    // The key has no underscore although the member does; "namespace" below follows the same
    // pattern.
    json::writeOptional(j, "description", model.description_);
    json::writeOptional(j, "displayName", model.displayName);
    json::writeOptional(j, "iconLocation", model.iconLocation);
    json::writeOptional(j, "instanceFamilies", model.instanceFamilies);
    json::writeOptional(j, "launchDetails", model.launchDetails);
    json::writeOptional(j, "name", model.name);
    json::writeOptional(j, "namespace", model.namespace_);
    json::writeOptional(j, "ownerAccountId", model.ownerAccountId);
    json::writeOptional(j, "platforms", model.platforms);
    json::writeOptional(j, "iconURL", model.iconURL);
    json::writeOptional(j, "enabled", model.enabled);
}

void from_json(const nlohmann::json& j, ApplicationModel& model) {
    // The shape check comes ahead of the keyed reads, which make sense only on an object.
    json::requireObject(j, "ApplicationModel");
    json::readOptional(j, "appQid", model.appQid);
    json::readOptional(j, "appId", model.appId);
    json::readOptional(j, "appSourceQid", model.appSourceQid);
    json::readOptional(j, "createdTime", model.createdTime);
    json::readOptional(j, "description", model.description_);
    json::readOptional(j, "displayName", model.displayName);
    json::readOptional(j, "iconLocation", model.iconLocation);
    json::readOptional(j, "instanceFamilies", model.instanceFamilies);
    json::readOptional(j, "launchDetails", model.launchDetails);
    json::readOptional(j, "name", model.name);
    json::readOptional(j, "namespace", model.namespace_);
    json::readOptional(j, "ownerAccountId", model.ownerAccountId);
    json::readOptional(j, "platforms", model.platforms);
    json::readOptional(j, "iconURL", model.iconURL);
    json::readOptional(j, "enabled", model.enabled);
}

} // namespace skyloom
