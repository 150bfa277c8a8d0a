#pragma once

#include "Gateway/CSRFTokenEntity.h"
#include "Gateway/HttpCookie.h"

#include <string>

namespace skyloom {

// Asks the session service to end the user's session. The token field is
// spelled csrtToken, as its callers know it.
// Held in memory only; never logged, since it carries the token and cookies.
struct EndUserSessionRequest {
    std::string apiEndpoint;
    CSRFTokenEntity csrtToken;
    CookiesDict cookiesDict;
};

} // namespace skyloom
