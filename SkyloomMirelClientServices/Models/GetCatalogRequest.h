#pragma once

#include "Gateway/CSRFTokenEntity.h"
#include "Gateway/HttpCookie.h"

#include <string>

namespace skyloom {

// Asks the catalog service for the catalogs and the theme.
// Held in memory only; never logged, since it carries the token and cookies.
struct GetCatalogRequest {
    std::string apiEndpoint;
    CSRFTokenEntity csrfToken;
    CookiesDict cookiesDict;
};

} // namespace skyloom
