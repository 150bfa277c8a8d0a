/*
 * Getters return copies taken under the mutex and setters replace whole values, so no caller holds
 * a reference into the shared state. Each accessor locks on its own: copying the cookies, changing
 * the copy and setting it back could drop a refresh made in between. replaceCookie avoids that by
 * finding and updating the entry under one lock.
 */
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
    found->second.takeRefresh(cookie);
    return true;
}

std::string GatewaySettingsEntity::description() const {
    // Uses the locking getter, so it must not run with fMutex held: the mutex is not recursive.
    return "{ apiEndpoint: \"" + apiEndpoint() + "\" }";
}

} // namespace skyloom
