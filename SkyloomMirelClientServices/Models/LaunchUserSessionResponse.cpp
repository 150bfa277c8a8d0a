/*
 * Constructs the session service's answer in two forms: the full one takes every member, the short
 * one takes only what is known while the instance is still being made.
 */
#include "Models/LaunchUserSessionResponse.h"

namespace skyloom {

// In the initializer list a bare name in parentheses means the parameter, not the member of the
// same name, so each std::move empties the by-value argument into its member.
LaunchUserSessionResponse::LaunchUserSessionResponse(
    bool initSessionPolling, std::string gatewayEndpoint, bool isImageBuilder, bool isOnDemand,
    std::string applicationId, std::optional<StovraStorageAccessInformationModel> stovraStorageAccessInformation,
    std::vector<OAuth2StorageAccessModel> oAuth2StorageAccessInformation, std::string reconnectEndpoint,
    bool isLifecycleHookEnabled, UserSessionModel userSession, PreSessionData preSessionData)
    : initSessionPolling(initSessionPolling), gatewayEndpoint(std::move(gatewayEndpoint)),
      isImageBuilder(isImageBuilder), isOnDemand(isOnDemand), applicationId(std::move(applicationId)),
      stovraStorageAccessInformation(std::move(stovraStorageAccessInformation)),
      oAuth2StorageAccessInformation(std::move(oAuth2StorageAccessInformation)),
      reconnectEndpoint(std::move(reconnectEndpoint)), isLifecycleHookEnabled(isLifecycleHookEnabled),
      userSession(std::move(userSession)), preSessionData(std::move(preSessionData)) {}

// Members not listed take their defaults from the class: gatewayEndpoint is empty and
// preSessionData has port 0. The flag is stored as passed, so the caller must pass true to mark a
// polling answer.
LaunchUserSessionResponse::LaunchUserSessionResponse(bool initSessionPolling, bool isOnDemand,
                                                     UserSessionModel userSession, std::string applicationId)
    : initSessionPolling(initSessionPolling), isOnDemand(isOnDemand), applicationId(std::move(applicationId)),
      userSession(std::move(userSession)) {}

} // namespace skyloom
