/*
 * Overwrites, in place, the secrets in the optional parts of a portal request; absent parts stay
 * absent.
 */
#include "Models/PortalRequestMasking.h"

#include "Models/SecretMasking.h"

namespace skyloom {

void maskPortalRequestSecrets(std::optional<CSRFTokenEntity>& csrfToken,
                              std::optional<UserPoolInfoEntity>& userPoolInfo,
                              std::optional<std::string>& sessionContext) {
    // The check is needed because reaching into an empty optional is undefined behaviour.
    if (csrfToken) {
        csrfToken->TokenValue = maskedSecret;
    }
    if (userPoolInfo) {
        userPoolInfo->RefreshToken = maskedSecret;
    }
    maskIfPresent(sessionContext);
}

} // namespace skyloom
