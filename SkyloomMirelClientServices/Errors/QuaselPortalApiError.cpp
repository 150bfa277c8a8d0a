/*
 * Builds the gateway failure and the sentence its what() returns; the parts are also stored
 * separately, so callers need not parse the text.
 */
#include "Errors/QuaselPortalApiError.h"

namespace skyloom {

namespace {
std::string describe(const std::string& methodName, const std::string& route, const std::string& errorMessage,
                     std::int64_t httpStatusCode) {
    auto text = "QuaselPortalApi " + methodName + " for: " + route + " failed. Error: " + errorMessage;
    // Leaves out just the -1 marker; a status of 0 is still printed. "GET", "/a" and "timeout"
    // give "QuaselPortalApi GET for: /a failed. Error: timeout"; status 404 adds ", and
    // httpStatusCode: 404."
    if (httpStatusCode != QuaselPortalApiError::noStatusCode) {
        text += ", and httpStatusCode: " + std::to_string(httpStatusCode) + ".";
    }
    return text;
}
} // namespace

QuaselPortalApiError::QuaselPortalApiError(std::string methodName, std::string route, std::string errorMessage,
                                           std::int64_t httpStatusCode, const std::string& description)
    : std::runtime_error(description), fMethodName(std::move(methodName)), fRoute(std::move(route)),
      fErrorMessage(std::move(errorMessage)), fHttpStatusCode(httpStatusCode) {}

QuaselPortalApiError QuaselPortalApiError::getFailed(const std::string& methodName, const std::string& route,
                                                     const std::string& errorMessage, std::int64_t httpStatusCode) {
    // The sentence is built from the originals before the constructor moves its own copies into
    // the fields.
    return {methodName, route, errorMessage, httpStatusCode, describe(methodName, route, errorMessage, httpStatusCode)};
}

} // namespace skyloom
