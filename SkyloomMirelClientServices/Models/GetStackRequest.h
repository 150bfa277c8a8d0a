#pragma once

#include "Gateway/CSRFTokenEntity.h"
#include "Gateway/HttpCookie.h"

#include <string>

namespace skyloom {

// Asks the session service for the stack's name and account id.
// Held in memory only; never logged, since it carries the token and cookies.
struct GetStackRequest {
    std::string apiEndpoint;
    CSRFTokenEntity csrfToken;
    CookiesDict cookiesDict;
};

} // namespace skyloom
