/*
 * Sends feedback through SkyloomFeedbackService to the harness's local server and checks what the
 * caller, the server and the metrics see. The request is the same each time, so a test only
 * chooses the server's answer before it calls send.
 */
#include "Errors/ServiceError.h"
#include "Feedback/SkyloomFeedbackService.h"
#include "SkyloomMirelClientServices/Support/PortalHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace skyloom {
namespace {

using testing::HasSubstr;

class SkyloomFeedbackServiceTests : public testing::Test {
protected:
    // The base address has the path /portal/, yet the server sees POST /ctrl/feedback: the route
    // replaces that path and is not appended to it.
    void send() {
        fService.sendFeedback(SendFeedbackRequest("slow start", 2, {}), fPortal.server.url("/portal/"),
                              {test::PortalHarness::tokenName, test::PortalHarness::tokenValue}, {});
    }

    // The harness has to be declared before the service, whose initializer uses its factory.
    test::PortalHarness fPortal;
    SkyloomFeedbackService fService{fPortal.factory};
};

TEST_F(SkyloomFeedbackServiceTests, AnyAnswerOfASuccessfulSendIsDropped) {
    for (const auto* body : {"", "{}", R"({"received":true})", "[1,2]"}) {
        fPortal.server.answer(200, body);
        EXPECT_NO_THROW(send()) << body;
    }
    // Four answers give exactly four request lines, so each send makes one request whatever the
    // body is.
    EXPECT_EQ(fPortal.requestLines(), std::vector<std::string>(4, "POST /ctrl/feedback"));
}

TEST_F(SkyloomFeedbackServiceTests, AFailedSendIsAGatewayErrorNamingTheCall) {
    fPortal.server.answer(500);
    try {
        send();
        // Reached only when send returns normally; without it, a send that wrongly succeeds would
        // pass unnoticed.
        ADD_FAILURE() << "the send did not fail";
    } catch (const ServiceError& error) {
        EXPECT_EQ(error.errorCase(), ServiceError::Case::gateway);
        EXPECT_EQ(error.serviceName(), "SkyloomFeedbackService");
        EXPECT_EQ(error.methodName(), "sendFeedback");
        // The detail holds the portal error with its own method name, sendFeedbackAsync, while
        // methodName() above gives the service's sendFeedback.
        EXPECT_EQ(error.detail(), R"(getFailed(methodName: "sendFeedbackAsync", route: "/ctrl/feedback", )"
                                  R"(errorMessage: "Server Error. StatusCode: 500 -> Internal Server Error", )"
                                  R"(httpStatusCode: 500))");
    }
    const auto metrics = fPortal.metrics();
    EXPECT_EQ(std::count(metrics.begin(), metrics.end(), "QuaselPortalApi.SendFeedbackUrl.HttpStatusCode.500=1"), 1);
}

} // namespace
} // namespace skyloom
