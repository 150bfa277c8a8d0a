/*
 * Turns each portal operation into a Call record and hands it to perform, which measures the
 * request, sends it and returns the decoded payload or throws what failure builds. Caller text
 * that goes into a route passes through pathSegment first; a rejected segment leaves the call
 * without a route, and perform then throws before sending a request. The ping skips perform and
 * reports its outcome as a PingResult.
 */
#include "Gateway/QuaselPortalApiGateway.h"

#include "Metrics/MetricNames.h"
#include "Models/EmptyResponseModel.h"

#include <QString>
#include <QUrl>

namespace skyloom {

namespace {

// The text as one path segment: everything but the unreserved characters
// percent-encoded, so "/", "?" or "#" cannot change the route. None for "."
// and "..", which URL resolution would turn into a move up the path.
std::optional<std::string> pathSegment(const std::string& text) {
    // Dots are unreserved characters, so percent-encoding would let both texts through unchanged.
    if (text == "." || text == "..") {
        return std::nullopt;
    }
    // For example, "a/b c" becomes "a%2Fb%20c" and stays one segment.
    return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

std::string fleetSessionRoute(const std::string& segment) {
    std::string route = QuaselPortalApiGateway::FLEET_SESSION_ROUTE;
    // Overwrites the two characters of the marker, so "team%201" gives
    // "api/fleet/team%201/session". The route constant must keep its "%@": without it find returns
    // npos and replace throws std::out_of_range.
    return route.replace(route.find("%@"), 2, segment);
}

} // namespace

QuaselPortalApiError QuaselPortalApiGateway::failure(const Call& call, const std::string& errorMessage,
                                                     std::int64_t httpStatusCode) {
    // Unless the call asks for it, the status is left out even when the portal did answer with
    // one.
    return QuaselPortalApiError::getFailed(call.methodName, call.routeInError, errorMessage,
                                           call.statusInError ? httpStatusCode : QuaselPortalApiError::noStatusCode);
}

std::optional<GetSessionsModel> QuaselPortalApiGateway::getSessions() {
    // The first route is the one requested, the second the one an error names. The omitted fields
    // leave a GET whose unreadable body gives no result.
    return perform<GetSessionsModel>(
        {MetricNames::quaselPortalApiGetSessions, "getSessions", SESSION_ROUTE, SESSION_ROUTE});
}

std::optional<StackModel> QuaselPortalApiGateway::getStack() {
    return perform<StackModel>({MetricNames::quaselPortalApiGetStack, "getStack", STACK_ROUTE, STACK_ROUTE});
}

std::optional<ThemeModel> QuaselPortalApiGateway::getTheme() {
    return perform<ThemeModel>({MetricNames::quaselPortalApiGetTheme, "getTheme", THEME_ROUTE, THEME_ROUTE});
}

// An empty answer lists no catalogs; an answer that cannot be read fails, so
// that no catalog setting (such as lifecycle hooks) silently counts as off.
std::vector<CatalogModel> QuaselPortalApiGateway::getCatalogs() {
    Call call{MetricNames::quaselPortalApiGetCatalog, "getCatalogs", CATALOG__ROUTE, CATALOG__ROUTE};
    // Makes perform throw when a successful answer still carries error text, so value_or below
    // covers only an answer without a payload.
    call.unreadableBodyFails = true;
    return perform<std::vector<CatalogModel>>(call).value_or(std::vector<CatalogModel>{});
}

std::optional<UserSessionModel> QuaselPortalApiGateway::launchUserSession(bool isFleet,
                                                                          const std::optional<std::string>& fleetName) {
    Call call{MetricNames::quaselPortalApiLaunchUserSession, "launchUserSession", IB_SESSION_ROUTE, IB_SESSION_ROUTE};
    call.statusInError = true;
    // Without isFleet the call keeps IB_SESSION_ROUTE and fleetName is ignored.
    if (isFleet) {
        const auto name = fleetName.value_or("");
        const auto segment = pathSegment(name);
        // For the name ".." the error route reads "api/fleet/../session" while the requested route
        // is none, so the failure shows the rejected name. For "team 1" both are
        // "api/fleet/team%201/session".
        call.routeInError = fleetSessionRoute(segment.value_or(name));
        call.route = segment ? std::optional(call.routeInError) : std::nullopt;
    }
    return perform<UserSessionModel>(call);
}

std::optional<EndSessionModel> QuaselPortalApiGateway::endUserSessionAsync() {
    return perform<EndSessionModel>({MetricNames::quaselPortalApiEndSession, "endUserSessionAsync", SESSION_ROUTE,
                                     SESSION_ROUTE, HttpMethods::delete_});
}

std::optional<UserSessionModel> QuaselPortalApiGateway::describeUserSession(const std::string& userSessionId) {
    const auto segment = pathSegment(userSessionId);
    // The id "a/b" gives "/api/session/a%2Fb". The route reported on failure is the bare
    // SESSION_ROUTE, without the id.
    const auto route = segment ? std::optional(std::string(SESSION_ROUTE) + "/" + *segment) : std::nullopt;
    return perform<UserSessionModel>(
        {MetricNames::quaselPortalApiDescribeUserSession, "describeUserSession", route, SESSION_ROUTE});
}

std::optional<RegionalSettingResponseModel>
QuaselPortalApiGateway::setPersistedRegionalSettingsAsync(const RegionalSettingsRequest& request) {
    // The body wraps the request by reference, which holds because perform blocks until the answer
    // is in.
    return perform<RegionalSettingResponseModel>({MetricNames::quaselPortalApiPersistRegionalSettings,
                                                  "setPersistedRegionalSettingsAsync", REGIONAL_SETTINGS_ROUTE,
                                                  REGIONAL_SETTINGS_ROUTE, HttpMethods::post},
                                                 request);
}

PingResult QuaselPortalApiGateway::pingAsync() {
    return Metrics::instrumentAsync(
        [this] {
            const auto response =
                makeApiRequestAsync<EmptyResponseModel>(SPING_ROUTE, HttpMethods::get, std::nullopt, true);
            // An unsuccessful answer with status 401 gives success false and answered true; a
            // refused connection gives false for both, so callers can tell a rejection from a lost
            // network.
            if (response.succeed()) {
                return PingResult{true, std::nullopt, true};
            }
            // Status 0: the request never got an HTTP answer.
            return PingResult{false, response.error(), response.httpStatusCode() != 0};
        },
        MetricNames::quaselPortalApiPing, {});
}

std::optional<GetFeedBackUrlResponseModel> QuaselPortalApiGateway::getFeedbackUrl() {
    return perform<GetFeedBackUrlResponseModel>(
        {MetricNames::quaselPortalApiGetFeedbackUrl, "getFeedbackUrl", GET_FEEDBACK_URL_ROUTE, GET_FEEDBACK_URL_ROUTE});
}

std::optional<SendFeedBackModel> QuaselPortalApiGateway::sendFeedbackAsync(const SendFeedbackRequest& request) {
    // The trailing true is statusInError, so a failure carries the HTTP status, as in
    // launchUserSession.
    return perform<SendFeedBackModel>({MetricNames::quaselPortalApiSendFeedbackUrl, "sendFeedbackAsync",
                                       SEND_FEEDBACK_ROUTE, SEND_FEEDBACK_ROUTE, HttpMethods::post, true},
                                      request);
}

} // namespace skyloom
