#pragma once

#include "Gateway/CSRFTokenEntity.h"
#include "Gateway/HttpCookie.h"
#include "Models/SendFeedbackRequest.h"

#include <string>

namespace skyloom {

// Sends the user's feedback to the portal.
class ISkyloomFeedbackService {
public:
    virtual ~ISkyloomFeedbackService() = default;

    // Blocks until the portal has answered (call it off the main thread);
    // fails with ServiceError::gateway.
    virtual void sendFeedback(const SendFeedbackRequest& request, const std::string& apiEndpoint,
                              const CSRFTokenEntity& csrfToken, const CookiesDict& cookies) = 0;
};

} // namespace skyloom
