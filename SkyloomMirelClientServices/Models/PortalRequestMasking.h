#pragma once

#include "Gateway/CSRFTokenEntity.h"
#include "Models/UserPoolInfoEntity.h"

#include <optional>
#include <string>

namespace skyloom {

// Hides the secrets that both portal page requests carry, on a copy that is
// about to be described: the token value, the refresh token (shown as "xxx"
// even when absent) and the session context.
void maskPortalRequestSecrets(std::optional<CSRFTokenEntity>& csrfToken,
                              std::optional<UserPoolInfoEntity>& userPoolInfo,
                              std::optional<std::string>& sessionContext);

} // namespace skyloom
