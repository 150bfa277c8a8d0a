#include "Gateway/GatewaySettingsEntity.h"

namespace skyloom {

GatewaySettingsEntity::GatewaySettingsEntity(std::string apiEndpoint, CSRFTokenEntity csrfToken,
                                             CookiesDict cookiesDict)
    : fApiEndpoint(std::move(apiEndpoint)), fCsrfToken(std::move(csrfToken)), fCookiesDict(std::move(cookiesDict)) {}

std::string GatewaySettingsEntity::apiEndpoint() const {
    return read(fApiEndpoint);
}

void GatewaySettingsEntity::setApiEndpoint(std::string apiEndpoint) {
    write(fApiEndpoint, std::move(apiEndpoint));
}

CSRFTokenEntity GatewaySettingsEntity::csrfToken() const {
    return read(fCsrfToken);
}

void GatewaySettingsEntity::setCsrfToken(CSRFTokenEntity csrfToken) {
    write(fCsrfToken, std::move(csrfToken));
}

CookiesDict GatewaySettingsEntity::cookiesDict() const {
    return read(fCookiesDict);
}

void GatewaySettingsEntity::setCookiesDict(CookiesDict cookiesDict) {
    write(fCookiesDict, std::move(cookiesDict));
}

bool GatewaySettingsEntity::replaceCookie(const HttpCookie& cookie) {
    std::lock_guard lock(fMutex);
    const auto found = fCookiesDict.find(cookie.name);
    if (found == fCookiesDict.end()) {
        return false;
    }
    // The same cookie with a new value: where it is sent stays as it was.
    auto replacement = cookie;
    replacement.domain = found->second.domain;
    replacement.path = found->second.path;
    found->second = std::move(replacement);
    return true;
}

std::string GatewaySettingsEntity::description() const {
    return "{ apiEndpoint: \"" + apiEndpoint() + "\" }";
}

} // namespace skyloom
