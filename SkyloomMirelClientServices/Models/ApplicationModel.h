/*
 * Declares the record of one application and the functions that convert it to and from JSON. Its
 * fields are optional, so a value that was not given stays distinct from an empty text, an empty
 * list or false.
 */
#pragma once

#include "Models/LocationDetailsModel.h"
#include "Models/ExecutableDetailsModel.h"
#include "Utilities/JsonUtility.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skyloom {

// One application of a catalog. `description_` and `namespace_` carry the keys
// "description" and "namespace", names the language keeps for itself.
struct ApplicationModel : Clonable<ApplicationModel> {
    std::optional<std::string> appQid;
    std::optional<std::string> appId;
    std::optional<std::string> appSourceQid;
    std::optional<std::uint64_t> createdTime;
    // The underscore keeps the field apart from the description() method, since a class can't use
    // one name for both.
    std::optional<std::string> description_;
    std::optional<std::string> displayName;
    std::optional<LocationDetailsModel> iconLocation;
    std::optional<std::vector<std::string>> instanceFamilies;
    std::optional<ExecutableDetailsModel> launchDetails;
    std::optional<std::string> name;
    std::optional<std::string> namespace_;
    std::optional<std::string> ownerAccountId;
    std::optional<std::vector<std::string>> platforms;
    std::optional<std::string> iconURL;
    // Has three states: true, false or not given. Testing the optional itself only tells whether a
    // value is present, so one holding false still tests as true.
    std::optional<bool> enabled;

    std::string description() const;
};

void to_json(nlohmann::json& j, const ApplicationModel& model);
void from_json(const nlohmann::json& j, ApplicationModel& model);

} // namespace skyloom
