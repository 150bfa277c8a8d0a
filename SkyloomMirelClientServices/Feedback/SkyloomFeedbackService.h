#pragma once

#include "Feedback/ISkyloomFeedbackService.h"
#include "Gateway/IQuaselPortalApiGatewayFactory.h"
#include "Logging/LogManager.h"

#include <memory>

namespace skyloom {

// Posts feedback through a portal gateway made for each call. Keeps no state
// between calls, so calls may overlap on any threads.
class SkyloomFeedbackService : public ISkyloomFeedbackService {
public:
    explicit SkyloomFeedbackService(std::shared_ptr<IQuaselPortalApiGatewayFactory> quaselPortalGatewayFactory);

    void sendFeedback(const SendFeedbackRequest& request, const std::string& apiEndpoint,
                      const CSRFTokenEntity& csrfToken, const CookiesDict& cookies) override;

private:
    LoggerPtr logger;
    std::shared_ptr<IQuaselPortalApiGatewayFactory> quaselPortalGatewayFactory;
};

} // namespace skyloom
