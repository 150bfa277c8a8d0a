/*
 * Drives the portal gateway against a local server and checks the requests it sends, the models it
 * decodes, the errors it throws and the metrics it writes. The fixture's harness holds the server,
 * the factory and the recorded metrics. Both recordings grow during a test, so some tests note the
 * metric count before a call and look only at what came after, while others pick requests by their
 * position. An operation that must fail runs through failureOf, which hands back the error for
 * inspection.
 */
#include "Errors/QuaselPortalApiError.h"
#include "Gateway/QuaselPortalApiGateway.h"
#include "SkyloomMirelClientServices/Support/PortalHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace skyloom {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

class QuaselPortalApiGatewayTests : public testing::Test {
protected:
    // A gateway for an endpoint whose path is /portal/, so that the two
    // relative routes show where they land.
    std::shared_ptr<IQuaselPortalApiGateway> gateway() {
        // A route with a leading slash replaces the endpoint's path, one without is appended to
        // it: /api/stack stays as it is, while api/ib/session becomes /portal/api/ib/session.
        return fPortal.factory->create(fPortal.makeSettings("/portal/"));
    }

    // The failure of the operation, which must fail.
    QuaselPortalApiError failureOf(const std::function<void(IQuaselPortalApiGateway&)>& operation) {
        try {
            // The temporary pointer lives until the end of this statement, so the gateway outlasts
            // the call. An exception of another type is not caught here and fails the test by
            // itself.
            operation(*gateway());
        } catch (const QuaselPortalApiError& error) {
            return error;
        }
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // only recorded and a placeholder error lets the caller go on.
        ADD_FAILURE() << "the operation did not fail";
        return QuaselPortalApiError::getFailed("", "", "");
    }

    // The framework builds a new fixture for each test, so no test sees the requests or metrics of
    // another.
    test::PortalHarness fPortal;
};

TEST_F(QuaselPortalApiGatewayTests, EachOperationRequestsItsRouteAndIsMeasured) {
    // Without a fleet name the segment stays empty, as in fleet//session. When the first argument
    // of launchUserSession is false, the name is left out of the route: "sales" still gives
    // api/ib/session.
    const struct {
        const char* metric;
        std::function<void(IQuaselPortalApiGateway&)> call;
        const char* request;
    } cases[] = {
        {"GetSessions", [](auto& g) { g.getSessions(); }, "GET /api/session"},
        {"GetStack", [](auto& g) { g.getStack(); }, "GET /api/stack"},
        {"GetTheme", [](auto& g) { g.getTheme(); }, "GET /api/stack/theme"},
        {"GetCatalog", [](auto& g) { g.getCatalogs(); }, "GET /api/catalog"},
        {"LaunchUserSession", [](auto& g) { g.launchUserSession(true, "sales"); },
         "GET /portal/api/fleet/sales/session"},
        {"LaunchUserSession", [](auto& g) { g.launchUserSession(true, std::nullopt); },
         "GET /portal/api/fleet//session"},
        {"LaunchUserSession", [](auto& g) { g.launchUserSession(false, "sales"); }, "GET /portal/api/ib/session"},
        {"EndSession", [](auto& g) { g.endUserSessionAsync(); }, "DELETE /api/session"},
        {"DescribeUserSession", [](auto& g) { g.describeUserSession("s-1"); }, "GET /api/session/s-1"},
        {"PersistRegionalSettings",
         [](auto& g) {
             g.setPersistedRegionalSettingsAsync(RegionalSettingsRequest({RegionalSettingModel("locale", "de-DE")}));
         },
         "POST /api/enduser/regionalSettings"},
        {"Ping", [](auto& g) { g.pingAsync(); }, "GET /api/sping"},
        {"GetFeedbackUrl", [](auto& g) { g.getFeedbackUrl(); }, "GET /api/session/feedbackUrl"},
        {"SendFeedbackUrl", [](auto& g) { g.sendFeedbackAsync(SendFeedbackRequest("nice", 5, {})); },
         "POST /ctrl/feedback"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        // Metrics of earlier rows are still in the list; skipping this many leaves just the lines
        // of the call below.
        const auto before = fPortal.metrics().size();
        c.call(*gateway());
        EXPECT_EQ(fPortal.requestLines().back(), c.request);
        const auto all = fPortal.metrics();
        const std::vector<std::string> metrics(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        // A successful call writes its time, success and error in this order. It must be a fatal
        // check, because the lines after it index into the list.
        ASSERT_EQ(metrics.size(), 3u);
        const std::string name = std::string("QuaselPortalApi.") + c.metric;
        EXPECT_THAT(metrics[0], HasSubstr(name + ".time="));
        EXPECT_EQ(metrics[1], name + ".success=1");
        EXPECT_EQ(metrics[2], name + ".error=0");
    }
    const auto requests = fPortal.server.requests();
    // The indexes follow the order of the rows above, one request for each row counted from 0: 9
    // is the regional settings, 12 the feedback. A row added before them shifts both.
    EXPECT_EQ(requests[9].body,
              R"({"regionalSettings":[{"regionalSettingName":"locale","regionalSettingValue":"de-DE"}]})");
    EXPECT_THAT(requests[12].body, HasSubstr(R"("description":"nice","rating":5)"));
    // The token header goes with reading requests too, not just with those that change something,
    // and the DELETE carries no body.
    for (const auto& request : requests) {
        EXPECT_EQ(request.header(test::PortalHarness::tokenName), test::PortalHarness::tokenValue);
        if (request.method != "POST") {
            EXPECT_EQ(request.body, "");
        }
    }
}

TEST_F(QuaselPortalApiGatewayTests, AnswersDecodeIntoTheirModels) {
    // Answers are chosen by method and path together: /api/session gives a session list to GET and
    // a redirect to DELETE.
    fPortal.answerRoutes({
        {"GET /api/session", {200, R"({"sessions":[{"instanceStatus":"ACTIVE"}]})"}},
        {"GET /api/session/s-1", {200, R"({"instanceStatus":"CREATING"})"}},
        {"GET /api/catalog", {200, R"([{"fleetName":"a"},{"fleetName":"b"}])"}},
        {"GET /api/stack", {200, R"({"qid":"qid:nimbara:svc::1:stack/s"})"}},
        {"GET /api/session/feedbackUrl", {200, R"({"feedbackUrl":"https://feedback.skyloom.test"})"}},
        {"DELETE /api/session", {200, R"({"redirectURL":"https://bye.skyloom.test"})"}},
    });
    auto portal = gateway();
    EXPECT_EQ(portal->getSessions()->sessions->at(0).instanceStatus, "ACTIVE");
    EXPECT_EQ(portal->describeUserSession("s-1")->instanceStatus, "CREATING");
    const auto catalogs = portal->getCatalogs();
    ASSERT_EQ(catalogs.size(), 2u);
    EXPECT_EQ(catalogs[1].fleetName, "b");
    EXPECT_EQ(portal->getStack()->qid, "qid:nimbara:svc::1:stack/s");
    EXPECT_EQ(portal->getFeedbackUrl()->feedbackUrl, "https://feedback.skyloom.test");
    EXPECT_EQ(portal->endUserSessionAsync()->redirectURL, "https://bye.skyloom.test");
}

TEST_F(QuaselPortalApiGatewayTests, EmptyOrUndecodableBodiesGiveNoModelAndNoFailure) {
    // The last body is valid JSON whose fields have the wrong types, such as a number for qid. A
    // field of the wrong type costs the whole model, not just that field. getCatalogs is not
    // called here because it treats an unreadable body as a failure.
    for (const auto* body :
         {"", "not json",
          R"({"sessions":"none","qid":7,"themeName":false,"instanceStatus":1,"feedbackUrl":1,"redirectURL":2})"}) {
        SCOPED_TRACE(body);
        fPortal.server.answer(200, body);
        auto portal = gateway();
        EXPECT_FALSE(portal->getSessions());
        EXPECT_FALSE(portal->getStack());
        EXPECT_FALSE(portal->getTheme());
        EXPECT_FALSE(portal->describeUserSession("s-1"));
        EXPECT_FALSE(portal->launchUserSession(false, std::nullopt));
        EXPECT_FALSE(portal->getFeedbackUrl());
        EXPECT_FALSE(portal->endUserSessionAsync());
        // Ping takes its success from the answer's status, so even a body that is not JSON leaves
        // it successful and without a message.
        const auto ping = portal->pingAsync();
        EXPECT_TRUE(ping.success);
        EXPECT_FALSE(ping.errorMessage);
    }
    // Checked once after the loop, since the metrics of all three bodies are still in the list.
    EXPECT_THAT(fPortal.metrics(), Not(Contains(HasSubstr(".error=1"))));
}

TEST_F(QuaselPortalApiGatewayTests, EmptyCatalogAnswerListsNothingAndAnUnreadableOneFails) {
    fPortal.server.answer(200, "");
    EXPECT_TRUE(gateway()->getCatalogs().empty());

    // The texts fail at different depths: no JSON at all, an object where a list is needed, and a
    // list whose element has a field of the wrong type.
    for (const auto* body : {"not json", R"({"fleetName":"a"})", R"([{"lifecycleHooksEnabled":"yes"}])"}) {
        SCOPED_TRACE(body);
        fPortal.server.answer(200, body);
        const auto error = failureOf([](auto& g) { g.getCatalogs(); });
        EXPECT_EQ(error.methodName(), "getCatalogs");
        EXPECT_EQ(error.route(), "/api/catalog");
        // The server answered 200, yet the error holds -1, which stands for a status that is not
        // kept.
        EXPECT_EQ(error.httpStatusCode(), -1);
        EXPECT_THAT(error.errorMessage(), HasSubstr("json deserialization failed"));
        EXPECT_THAT(fPortal.metrics(), Contains("QuaselPortalApi.GetCatalog.error=1"));
    }
}

TEST_F(QuaselPortalApiGatewayTests, FailuresNameTheOperationTheRouteAndTheStatusWhereItIsKept) {
    // Only launchUserSession and sendFeedbackAsync keep the status in the error, and the same two
    // write a metric for it. For the others statusInError is -1 and statusMetric is null. The
    // route in the error can also be shorter than the one requested: describeUserSession names
    // /api/session without the id.
    const struct {
        int status;
        std::function<void(IQuaselPortalApiGateway&)> call;
        const char* methodName;
        const char* route;
        std::int64_t statusInError;
        const char* statusMetric;
    } cases[] = {
        {404, [](auto& g) { g.describeUserSession("s-1"); }, "describeUserSession", "/api/session", -1, nullptr},
        {403, [](auto& g) { g.launchUserSession(true, "sales"); }, "launchUserSession", "api/fleet/sales/session", 403,
         "QuaselPortalApi.LaunchUserSession.HttpStatusCode.403=1"},
        {503, [](auto& g) { g.launchUserSession(false, "sales"); }, "launchUserSession", "api/ib/session", 503,
         "QuaselPortalApi.LaunchUserSession.HttpStatusCode.503=1"},
        {500, [](auto& g) { g.sendFeedbackAsync({}); }, "sendFeedbackAsync", "/ctrl/feedback", 500,
         "QuaselPortalApi.SendFeedbackUrl.HttpStatusCode.500=1"},
        {500, [](auto& g) { g.endUserSessionAsync(); }, "endUserSessionAsync", "/api/session", -1, nullptr},
        {401, [](auto& g) { g.getStack(); }, "getStack", "/api/stack", -1, nullptr},
        {400, [](auto& g) { g.getCatalogs(); }, "getCatalogs", "/api/catalog", -1, nullptr},
        {500, [](auto& g) { g.setPersistedRegionalSettingsAsync(RegionalSettingsRequest{}); },
         "setPersistedRegionalSettingsAsync", "/api/enduser/regionalSettings", -1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.methodName);
        // A body that decodes is dropped all the same.
        fPortal.server.answer(c.status, "[]");
        const auto before = fPortal.metrics().size();
        const auto error = failureOf(c.call);
        EXPECT_EQ(error.methodName(), c.methodName);
        EXPECT_EQ(error.route(), c.route);
        EXPECT_EQ(error.httpStatusCode(), c.statusInError);
        // The message names the status for every operation, also where the error's own status is
        // -1: the 404 row still reads "StatusCode: 404".
        EXPECT_THAT(error.errorMessage(), HasSubstr("StatusCode: " + std::to_string(c.status)));
        // The text of what() mentions httpStatusCode just when a status is kept.
        EXPECT_EQ(std::string(error.what()).find("httpStatusCode") != std::string::npos, c.statusInError != -1);

        const auto all = fPortal.metrics();
        std::vector<std::string> written(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        // A failed call writes no time: success=0 comes first, then error=1, then the status
        // metric if the operation has one. That makes three lines for the 403 row and two for the
        // 404 row.
        ASSERT_GE(written.size(), 2u);
        EXPECT_THAT(written[0], HasSubstr(".success=0"));
        EXPECT_THAT(written[1], HasSubstr(".error=1"));
        if (c.statusMetric) {
            EXPECT_THAT(written, ElementsAre(testing::_, testing::_, c.statusMetric));
        } else {
            EXPECT_EQ(written.size(), 2u);
        }
    }
}

TEST_F(QuaselPortalApiGatewayTests, WithoutAnAnswerOnlyTheStatusKeepingOperationsCarryStatusZero) {
    // Declared outside the block so that the address outlives the server, which is gone at the
    // closing brace. Requests to it then get no answer.
    std::string closedEndpoint;
    {
        test::LoopbackHttpsServer closed;
        closedEndpoint = closed.url("/portal/");
    }
    const auto settings =
        std::make_shared<GatewaySettingsEntity>(closedEndpoint, CSRFTokenEntity{"X-T", "v"}, CookiesDict{});
    auto portal = fPortal.factory->create(settings);
    try {
        portal->launchUserSession(false, std::nullopt);
        ADD_FAILURE() << "the launch did not fail";
    } catch (const QuaselPortalApiError& error) {
        // Zero means that no answer came, and is a kept status like any other: it appears in the
        // text and in a metric. The -1 of getStack below means that the operation keeps no status.
        EXPECT_EQ(error.httpStatusCode(), 0);
        EXPECT_THAT(error.what(), HasSubstr(", and httpStatusCode: 0."));
    }
    try {
        portal->getStack();
        ADD_FAILURE() << "getStack did not fail";
    } catch (const QuaselPortalApiError& error) {
        EXPECT_EQ(error.httpStatusCode(), -1);
    }
    EXPECT_THAT(fPortal.metrics(), Contains("QuaselPortalApi.LaunchUserSession.HttpStatusCode.0=1"));
    // Ping reports the failure in its result instead of throwing; answered tells a silent server
    // from one that refused.
    const auto ping = portal->pingAsync();
    EXPECT_FALSE(ping.success);
    EXPECT_FALSE(ping.answered);
    EXPECT_TRUE(ping.errorMessage && !ping.errorMessage->empty());
}

TEST_F(QuaselPortalApiGatewayTests, PingTakesOverKnownCookiesAndNeverFails) {
    const CookiesDict cookies{{"session", {"session", "old-cookie-value", "127.0.0.1", "/", true, true, {}}}};
    // The gateways below are all created from this one settings object, and a ping writes the new
    // cookie value back into it, where the test reads it.
    const auto settings = fPortal.makeSettings("/", cookies);
    fPortal.server.answer(
        200, "", {{"Set-Cookie", "session=new-cookie-value; Path=/; Secure"}, {"Set-Cookie", "stranger=s1; Path=/"}});
    const auto ping = fPortal.factory->create(settings)->pingAsync();
    EXPECT_TRUE(ping.success);
    EXPECT_EQ(settings->cookiesDict().at("session").value, "new-cookie-value");
    EXPECT_EQ(settings->cookiesDict().count("stranger"), 0u);

    fPortal.server.answer(401, "", {{"Set-Cookie", "session=after-401; Path=/; Secure"}});
    const auto denied = fPortal.factory->create(settings)->pingAsync();
    EXPECT_FALSE(denied.success);
    EXPECT_TRUE(denied.answered);
    EXPECT_EQ(denied.errorMessage, "Client Error. StatusCode: 401 -> Unauthorized");
    // An answered refusal such as this 401 makes the ping unsuccessful but does not count as an
    // error in the metrics.
    EXPECT_THAT(fPortal.metrics(), Not(Contains("QuaselPortalApi.Ping.error=1")));

    // Other operations leave the cookies alone.
    fPortal.server.answer(200, "{}", {{"Set-Cookie", "session=from-stack; Path=/; Secure"}});
    fPortal.factory->create(settings)->getStack();
    EXPECT_NE(settings->cookiesDict().at("session").value, "from-stack");
    // The old and the new session value both contain this text, so one search shows that neither
    // was logged.
    EXPECT_THAT(fPortal.log.text(), Not(HasSubstr("cookie-value")));
}

TEST_F(QuaselPortalApiGatewayTests, FleetNameAndSessionIdStayOnePathSegment) {
    auto portal = gateway();
    portal->launchUserSession(true, "a/b?c#d e");
    portal->describeUserSession("s/../x?y");
    const auto requests = fPortal.server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // Unescaped, the slash would start a new segment, the question mark a query and the number
    // sign a fragment.
    EXPECT_EQ(requests[0].target, "/portal/api/fleet/a%2Fb%3Fc%23d%20e/session");
    EXPECT_EQ(requests[1].target, "/api/session/s%2F..%2Fx%3Fy");

    // "." and ".." would move up the path: they give no request at all.
    for (const auto* dots : {".", ".."}) {
        const auto launch = failureOf([dots](auto& g) { g.launchUserSession(true, std::string(dots)); });
        EXPECT_EQ(launch.route(), std::string("api/fleet/") + dots + "/session");
        // As no answer came, the launch carries status 0, while describeUserSession keeps none and
        // gives -1.
        EXPECT_EQ(launch.httpStatusCode(), 0);
        const auto describe = failureOf([dots](auto& g) { g.describeUserSession(dots); });
        EXPECT_EQ(describe.route(), "/api/session");
        EXPECT_EQ(describe.httpStatusCode(), -1);
    }
    // Still the two requests from above, so none of the four failed calls reached the server.
    EXPECT_EQ(fPortal.server.requests().size(), 2u);
}

} // namespace
} // namespace skyloom
