/*
 * Sends one feedback request through a gateway created for that call and turns failures of the
 * sending into ServiceError, so callers need not know the gateway's own error type.
 */
#include "Feedback/SkyloomFeedbackService.h"

#include "Errors/QuaselPortalApiError.h"
#include "Errors/ServiceError.h"

namespace skyloom {

SkyloomFeedbackService::SkyloomFeedbackService(
    std::shared_ptr<IQuaselPortalApiGatewayFactory> quaselPortalGatewayFactory)
    : logger(LogManager::defaultLogger()), quaselPortalGatewayFactory(std::move(quaselPortalGatewayFactory)) {}

void SkyloomFeedbackService::sendFeedback(const SendFeedbackRequest& request, const std::string& apiEndpoint,
                                          const CSRFTokenEntity& csrfToken, const CookiesDict& cookies) {
    // New settings for each call keep the token and cookies of overlapping calls apart.
    const auto settings = std::make_shared<GatewaySettingsEntity>(apiEndpoint, csrfToken, cookies);
    const auto gateway = quaselPortalGatewayFactory->create(settings);
    try {
        gateway->sendFeedbackAsync(request);
    } catch (const QuaselPortalApiError& error) {
        throw ServiceError::gateway("SkyloomFeedbackService", "sendFeedback", error.caseDescription());
    } catch (const std::exception& error) {
        // This handler has to stay last: QuaselPortalApiError also derives from std::exception and
        // would otherwise be caught here.
        throw ServiceError::gateway("SkyloomFeedbackService", "sendFeedback", error.what());
    }
}

} // namespace skyloom
