#pragma once

#include "Models/OAuth2StorageAccessModel.h"
#include "Models/PreSessionData.h"
#include "Models/StovraStorageAccessInformationModel.h"
#include "Models/UserSessionModel.h"

#include <optional>
#include <string>
#include <vector>

namespace skyloom {

// What the session service answers for a reserved session: either a polling
// answer (`initSessionPolling`: the instance is still being made) or the
// connection data of a ready session.
struct LaunchUserSessionResponse {
    bool initSessionPolling = false;
    std::string gatewayEndpoint;
    bool isImageBuilder = false;
    bool isOnDemand = false;
    std::string applicationId;
    std::optional<StovraStorageAccessInformationModel> stovraStorageAccessInformation;
    std::vector<OAuth2StorageAccessModel> oAuth2StorageAccessInformation;
    std::string reconnectEndpoint;
    bool isLifecycleHookEnabled = false;
    UserSessionModel userSession;
    PreSessionData preSessionData;

    LaunchUserSessionResponse(bool initSessionPolling, std::string gatewayEndpoint, bool isImageBuilder,
                              bool isOnDemand, std::string applicationId,
                              std::optional<StovraStorageAccessInformationModel> stovraStorageAccessInformation,
                              std::vector<OAuth2StorageAccessModel> oAuth2StorageAccessInformation,
                              std::string reconnectEndpoint, bool isLifecycleHookEnabled, UserSessionModel userSession,
                              PreSessionData preSessionData);

    // The polling form: every other field empty, false or absent.
    LaunchUserSessionResponse(bool initSessionPolling, bool isOnDemand, UserSessionModel userSession,
                              std::string applicationId);
};

} // namespace skyloom
