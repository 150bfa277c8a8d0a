#pragma once

#include "Gateway/CSRFTokenEntity.h"
#include "Gateway/HttpCookie.h"

#include <mutex>
#include <string>

namespace skyloom {

// What a portal gateway is made from: the API endpoint, the cross-site request
// token and the portal session's cookies. Shared (std::shared_ptr) between its
// maker and the gateway, so cookies that a call refreshes are seen by the
// maker. Any thread may use it: every field is read and written under fMutex.
class GatewaySettingsEntity {
public:
    GatewaySettingsEntity(std::string apiEndpoint, CSRFTokenEntity csrfToken, CookiesDict cookiesDict);

    std::string apiEndpoint() const;
    void setApiEndpoint(std::string apiEndpoint);
    CSRFTokenEntity csrfToken() const;
    void setCsrfToken(CSRFTokenEntity csrfToken);
    CookiesDict cookiesDict() const;
    void setCookiesDict(CookiesDict cookiesDict);

    // Replaces the value, expiry and flags of the cookie of the same name; its
    // domain and path stay, so a refresh never moves it to other hosts or
    // paths. A name not yet known is not added. Returns whether the cookie
    // was replaced.
    bool replaceCookie(const HttpCookie& cookie);

    // Shows the endpoint only: never the token or the cookies.
    std::string description() const;

private:
    template <class T> T read(const T& field) const {
        std::lock_guard lock(fMutex);
        return field;
    }
    template <class T> void write(T& field, T value) {
        std::lock_guard lock(fMutex);
        field = std::move(value);
    }

    mutable std::mutex fMutex;
    std::string fApiEndpoint;
    CSRFTokenEntity fCsrfToken;
    CookiesDict fCookiesDict;
};

} // namespace skyloom
