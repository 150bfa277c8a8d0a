#pragma once

#include "Gateway/CSRFTokenEntity.h"
#include "Gateway/HttpCookie.h"

#include <optional>
#include <string>

namespace skyloom {

// Asks the session service to reserve a session: on the fleet named by
// `fleetName` when `isFleet`, else on an image builder.
// Held in memory only; never logged, since it carries the token and cookies.
struct LaunchUserSessionRequest {
    std::string apiEndpoint;
    CSRFTokenEntity csrfToken;
    std::optional<std::string> applicationId;
    CookiesDict cookiesDict;
    bool isFleet = false;
    std::optional<std::string> fleetName;
};

} // namespace skyloom
