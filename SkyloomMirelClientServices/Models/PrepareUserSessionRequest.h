#pragma once

#include "Gateway/CSRFTokenEntity.h"
#include "Gateway/HttpCookie.h"

#include <string>

namespace skyloom {

// Asks the session service for existing sessions and the catalogs before a launch.
// Held in memory only; never logged, since it carries the token and cookies.
struct PrepareUserSessionRequest {
    std::string apiEndpoint;
    CSRFTokenEntity csrfToken;
    CookiesDict cookiesDict;
};

} // namespace skyloom
