#pragma once

#include "Gateway/CSRFTokenEntity.h"
#include "Gateway/HttpCookie.h"

#include <string>

namespace skyloom {

// Asks for the current state of one reserved session, while its instance is
// being made.
// Held in memory only; never logged, since it carries the token and cookies.
struct DescribeUserSessionRequest {
    std::string userSessionId;
    std::string apiEndpoint;
    CSRFTokenEntity csrfToken;
    CookiesDict cookiesDict;
};

} // namespace skyloom
