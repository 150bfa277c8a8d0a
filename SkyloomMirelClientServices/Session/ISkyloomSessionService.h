#pragma once

#include "Models/DescribeUserSessionRequest.h"
#include "Models/DescribeUserSessionResponse.h"
#include "Models/EndUserSessionRequest.h"
#include "Models/EndUserSessionResponse.h"
#include "Models/GetStackRequest.h"
#include "Models/LaunchUserSessionRequest.h"
#include "Models/LaunchUserSessionResponse.h"
#include "Models/PrepareUserSessionRequest.h"
#include "Models/PrepareUserSessionResponse.h"
#include "Models/SkyloomStackEntity.h"
#include "Session/URLType.h"

#include <optional>
#include <string>

namespace skyloom {

// What the pages and the client manager ask the portal about user sessions,
// and the decoding and classification of launch URLs. The portal operations
// block until the portal has answered: call them off the main thread.
class ISkyloomSessionService {
public:
    virtual ~ISkyloomSessionService() = default;

    virtual EndUserSessionResponse endUserSession(const EndUserSessionRequest& request) = 0;
    virtual PrepareUserSessionResponse prepareUserSessionAsync(const PrepareUserSessionRequest& request) = 0;
    virtual LaunchUserSessionResponse launchUserSessionAsync(const LaunchUserSessionRequest& request) = 0;
    virtual SkyloomStackEntity getStackAsync(const GetStackRequest& request) = 0;
    virtual DescribeUserSessionResponse describeUserSessionAsync(const DescribeUserSessionRequest& request) = 0;

    virtual URLType getUrlType(const std::string& url) const = 0;
    // The text of a launch URL's base64 payload, or none when it does not
    // decode.
    virtual std::optional<std::string> decodeBase64Url(const std::string& url) const = 0;
    // An https URL of one of the service's portal hosts.
    virtual bool isValidSkyloomDomain(const std::string& url) const = 0;
};

} // namespace skyloom
