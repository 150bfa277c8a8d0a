/*
 * Pins the exact sentences of ServiceError and QuaselPortalApiError. Each table pairs an error
 * made by a factory with the text expected from what(), and the checks after each loop read the
 * stored parts of single rows.
 */
#include "Errors/QuaselPortalApiError.h"
#include "Errors/ServiceError.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

TEST(ErrorDescriptionTests, ServiceErrorSentences) {
    const struct {
        // The last argument changes its role with the factory: for validation and gateway it is
        // the text after the colon, for nilObject it is the name of what was nil. The accessor
        // detail() returns it in the nil case too.
        ServiceError error;
        const char* description;
    } cases[] = {
        {ServiceError::validation("SkyloomSessionService", "prepare", "apiEndpoint is empty"),
         "SkyloomSessionService prepare had error: apiEndpoint is empty"},
        {ServiceError::gateway("FeedbackService", "sendFeedbackAsync", "boom"),
         "FeedbackService had error making API call sendFeedbackAsync: boom"},
        {ServiceError::nilObject("SkyloomSessionService", "describe", "UserSessionModel"),
         "SkyloomSessionService describe has UserSessionModel nil"},
        {ServiceError::notImplemented("SkyloomCatalogService", "refresh"),
         "SkyloomCatalogService refresh not implemented"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.error.what(), c.description);
    }
    // Rows are picked by index here, so a new row belongs at the end of the table.
    EXPECT_EQ(cases[1].error.errorCase(), ServiceError::Case::gateway);
    EXPECT_EQ(cases[2].error.detail(), "UserSessionModel");
}

TEST(ErrorDescriptionTests, PortalErrorHasAStatusPartUnlessTheCodeIsMinusOne) {
    const struct {
        // Status 403 adds ", and httpStatusCode: 403." with its full stop; without a status the
        // sentence ends with the message itself. A status of 0 is still shown, so the test is for
        // -1 and not for zero. An empty message leaves "Error: , and".
        QuaselPortalApiError error;
        const char* description;
    } cases[] = {
        {QuaselPortalApiError::getFailed("getSessions", "/api/session", "Server Error. StatusCode: 500"),
         "QuaselPortalApi getSessions for: /api/session failed. Error: Server Error. StatusCode: 500"},
        {QuaselPortalApiError::getFailed("launchUserSession", "api/ib/session", "Client Error. StatusCode: 403", 403),
         "QuaselPortalApi launchUserSession for: api/ib/session failed. Error: Client Error. StatusCode: 403, and "
         "httpStatusCode: 403."},
        {QuaselPortalApiError::getFailed("sendFeedbackAsync", "/ctrl/feedback", "timed out", 0),
         "QuaselPortalApi sendFeedbackAsync for: /ctrl/feedback failed. Error: timed out, and httpStatusCode: 0."},
        {QuaselPortalApiError::getFailed("sendFeedbackAsync", "/ctrl/feedback", "", 500),
         "QuaselPortalApi sendFeedbackAsync for: /ctrl/feedback failed. Error: , and httpStatusCode: 500."},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.error.what(), c.description);
    }
    // The message of this row mentions 500, yet the status is -1: it comes from the argument alone
    // and is not read out of the text.
    EXPECT_EQ(cases[0].error.httpStatusCode(), -1);
    EXPECT_EQ(cases[1].error.httpStatusCode(), 403);
    EXPECT_EQ(cases[1].error.methodName(), "launchUserSession");
    EXPECT_EQ(cases[1].error.errorMessage(), "Client Error. StatusCode: 403");
}

} // namespace
} // namespace skyloom
