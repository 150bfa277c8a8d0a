/*
 * Declares the session record that holds what the portal reports, nested models included, with its
 * JSON functions and masked description. Every field is optional, so code that uses one has to
 * handle its absence.
 */
#pragma once

#include "Models/ConnectionInformationModel.h"
#include "Models/PollingInformationModel.h"
#include "Models/SessionMetadataModel.h"
#include "Models/UserSettingModel.h"
#include "Models/RegionalSettingModel.h"
#include "Utilities/JsonUtility.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skyloom {

// The portal's description of one user session. The description shows the
// connection token and session id of `connectionInformation` as "xxx".
struct UserSessionModel : Clonable<UserSessionModel> {
    // Three states: absent is not the same as false, and testing the optional itself asks only
    // whether a value is present.
    std::optional<bool> newUserSession;
    // Holds the real secrets; only description() masks them, in its own copy.
    std::optional<ConnectionInformationModel> connectionInformation;
    std::optional<std::int64_t> sessionRemainingTime;
    std::optional<PollingInformationModel> onDemandPollingInformation;
    std::optional<std::string> instanceStatus;
    std::optional<SessionMetadataModel> metadata;
    std::optional<std::vector<UserSettingModel>> userSettings;
    std::optional<std::string> capacityType;
    std::optional<std::string> platformType;
    std::optional<std::string> fleetType;
    std::optional<bool> applicationSettingsEnabled;
    std::optional<std::vector<RegionalSettingModel>> regionalSettings;
    std::optional<std::string> quicEndpoint;
    // Plain text rather than a TransportType, so reading a session does not fail on an unfamiliar
    // protocol name.
    std::optional<std::string> preferredProtocol;

    std::string description() const;
};

void to_json(nlohmann::json& j, const UserSessionModel& model);
void from_json(const nlohmann::json& j, UserSessionModel& model);

} // namespace skyloom
