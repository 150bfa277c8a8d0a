#pragma once

#include "Errors/QuaselPortalApiError.h"
#include "Gateway/ApiGateway.h"
#include "Gateway/IQuaselPortalApiGateway.h"
#include "Metrics/Metrics.h"

#include <string_view>

namespace skyloom {

// The portal's routes as typed operations. Each operation is measured under
// its own metric name and, but for the ping, turns an unsuccessful answer
// into QuaselPortalApiError::getFailed. A gateway keeps no state of its own;
// only the ping writes, into the settings it shares with its maker.
class QuaselPortalApiGateway : public ApiGateway, public IQuaselPortalApiGateway {
public:
    static constexpr const char* SPING_ROUTE = "/api/sping";
    static constexpr const char* CATALOG__ROUTE = "/api/catalog";
    static constexpr const char* SESSION_ROUTE = "/api/session";
    static constexpr const char* STACK_ROUTE = "/api/stack";
    static constexpr const char* THEME_ROUTE = "/api/stack/theme";
    // Relative to the endpoint's path, unlike the routes that start with "/".
    static constexpr const char* FLEET_SESSION_ROUTE = "api/fleet/%@/session";
    static constexpr const char* IB_SESSION_ROUTE = "api/ib/session";
    static constexpr const char* REGIONAL_SETTINGS_ROUTE = "/api/enduser/regionalSettings";
    static constexpr const char* GET_FEEDBACK_URL_ROUTE = "/api/session/feedbackUrl";
    static constexpr const char* SEND_FEEDBACK_ROUTE = "/ctrl/feedback";

    using ApiGateway::ApiGateway;

    std::optional<GetSessionsModel> getSessions() override;
    std::optional<StackModel> getStack() override;
    std::optional<ThemeModel> getTheme() override;
    std::vector<CatalogModel> getCatalogs() override;
    std::optional<UserSessionModel> launchUserSession(bool isFleet,
                                                      const std::optional<std::string>& fleetName) override;
    std::optional<EndSessionModel> endUserSessionAsync() override;
    std::optional<UserSessionModel> describeUserSession(const std::string& userSessionId) override;
    std::optional<RegionalSettingResponseModel>
    setPersistedRegionalSettingsAsync(const RegionalSettingsRequest& request) override;
    PingResult pingAsync() override;
    std::optional<GetFeedBackUrlResponseModel> getFeedbackUrl() override;
    std::optional<SendFeedBackModel> sendFeedbackAsync(const SendFeedbackRequest& request) override;

private:
    // One portal call: what is requested and what a failure reports.
    struct Call {
        std::string_view metric;
        const char* methodName;
        // None when a path segment would change the route.
        std::optional<std::string> route;
        std::string routeInError;
        HttpMethods method = HttpMethods::get;
        // Whether a failure carries the answer's status, else -1.
        bool statusInError = false;
        // Whether a successful answer whose body does not decode fails the
        // call rather than giving no result.
        bool unreadableBodyFails = false;
    };

    template <class T>
    std::optional<T> perform(const Call& call, const std::optional<AnyEncodable>& body = std::nullopt) {
        return Metrics::instrumentAsync(
            [&]() -> std::optional<T> {
                if (!call.route) {
                    throw failure(call, "makeApiRequest(" + call.routeInError + ") has no valid URL.", 0);
                }
                auto response = makeApiRequestAsync<T>(*call.route, call.method, body);
                if (!response.succeed() || (call.unreadableBodyFails && !response.error().empty())) {
                    throw failure(call, response.error(), response.httpStatusCode());
                }
                return response.payload();
            },
            call.metric, {});
    }

    static QuaselPortalApiError failure(const Call& call, const std::string& errorMessage, std::int64_t httpStatusCode);
};

} // namespace skyloom
