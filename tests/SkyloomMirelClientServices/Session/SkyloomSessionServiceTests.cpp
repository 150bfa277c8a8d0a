#include "Catalog/SkyloomCatalogService.h"
#include "Errors/QuaselPortalApiError.h"
#include "Errors/ServiceError.h"
#include "Errors/SkyloomEndpointParserError.h"
#include "Session/SkyloomEndpointParser.h"
#include "Session/SkyloomSessionService.h"
#include "SkyloomMirelClientServices/Support/PortalHarness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <mutex>

namespace skyloom {
namespace {

using testing::HasSubstr;
using testing::Not;

const std::string kSessionToken = "sessionId=s-1&QuaselAuthToken=tok-secret";
const std::string kWebSocketUrl = "wss://gw.skyloom.test/gateway/ws";
const std::string kQuicEndpoint = "quic://quic.skyloom.test:4433";

// The parser the service uses, recording what it was handed.
class RecordingParser : public ISkyloomEndpointParser {
public:
    struct Call {
        std::string endPoint;
        TransportType transportType;
        std::string quicEndpoint;
    };

    PreSessionData parse(const std::string& endPoint, TransportType transportType,
                         const std::string& quicEndpoint) const override {
        {
            std::lock_guard lock(fMutex);
            fCalls.push_back({endPoint, transportType, quicEndpoint});
        }
        return SkyloomEndpointParser().parse(endPoint, transportType, quicEndpoint);
    }

    std::vector<Call> calls() const {
        std::lock_guard lock(fMutex);
        return fCalls;
    }

private:
    mutable std::mutex fMutex;
    mutable std::vector<Call> fCalls;
};

// A launch answer with the given extra keys after the connection data.
std::string session(const std::string& extra = "", const std::string& sessionId = R"("s-1")") {
    return R"({"connectionInformation":{"webSocketUrl":")" + kWebSocketUrl + R"(","zentraConnectionAuthToken":")" +
           kSessionToken + R"(","sessionId":)" + sessionId + "}" + extra + "}";
}

class SkyloomSessionServiceTests : public testing::Test {
protected:
    CSRFTokenEntity token() const { return {test::PortalHarness::tokenName, test::PortalHarness::tokenValue}; }
    std::string endpoint() const { return fPortal.server.url("/portal/"); }

    LaunchUserSessionRequest launchRequest() const { return {endpoint(), token(), "app-1", {}, true, "sales"}; }

    // The launch route answers `sessionBody`, the catalog route `catalogs`.
    void answerLaunch(const std::string& sessionBody, const std::string& catalogs = "[]") {
        fPortal.answerRoutes(
            {{"GET /portal/api/fleet/sales/session", {200, sessionBody}}, {"GET /api/catalog", {200, catalogs}}});
    }

    template <class Error> Error failureOf(const std::function<void()>& operation) {
        try {
            operation();
        } catch (const Error& error) {
            return error;
        }
        throw std::logic_error("the operation did not fail as expected");
    }

    test::PortalHarness fPortal;
    std::shared_ptr<RecordingParser> fParser = std::make_shared<RecordingParser>();
    SkyloomSessionService fService{fPortal.factory, fParser, std::make_shared<SkyloomCatalogService>(fPortal.factory)};
};

TEST_F(SkyloomSessionServiceTests, BlankEndpointOrTokenNameFailsBeforeAnyRequest) {
    const struct {
        const char* methodName;
        std::function<void(SkyloomSessionService&, const std::string&, const CSRFTokenEntity&)> call;
    } operations[] = {
        {"launchUserSessionAsync",
         [](auto& s, auto& e, auto& t) {
             s.launchUserSessionAsync({e, t, std::nullopt, {}, false, std::nullopt});
         }},
        {"getStackEntity",
         [](auto& s, auto& e, auto& t) {
             s.getStackAsync({e, t, {}});
         }},
        {"endUserSession",
         [](auto& s, auto& e, auto& t) {
             s.endUserSession({e, t, {}});
         }},
        {"describeUserSessionAsync",
         [](auto& s, auto& e, auto& t) {
             s.describeUserSessionAsync({"s-1", e, t, {}});
         }},
    };
    for (const auto& operation : operations) {
        SCOPED_TRACE(operation.methodName);
        for (const auto& [apiEndpoint, tokenName, message] :
             {std::tuple{std::string(" \n"), std::string("X-Csrf-Token"), "ApiEndpoint is empty"},
              std::tuple{endpoint(), std::string("\t"), "CSRFToken tokenName is empty"},
              std::tuple{std::string(), std::string(), "ApiEndpoint is empty"}}) {
            // Structured bindings are captured through init-captures, which clang 14 needs.
            const auto error = failureOf<ServiceError>([&, &apiEndpoint = apiEndpoint, &tokenName = tokenName] {
                operation.call(fService, apiEndpoint, CSRFTokenEntity{tokenName, "v"});
            });
            EXPECT_EQ(error.errorCase(), ServiceError::Case::validation);
            EXPECT_EQ(error.serviceName(), "SkyloomSessionService");
            EXPECT_EQ(error.methodName(), operation.methodName);
            EXPECT_EQ(error.detail(), message);
        }
    }
    EXPECT_TRUE(fPortal.server.requests().empty());

    // Prepare has no check of its own: the portal call fails instead.
    EXPECT_THROW(fService.prepareUserSessionAsync({" ", token(), {}}), QuaselPortalApiError);
}

TEST_F(SkyloomSessionServiceTests, PrepareTellsWhetherSessionsExistAndCarriesTheCatalog) {
    const struct {
        const char* sessions;
        bool existing;
    } cases[] = {
        {"", false},
        {"{}", false},
        {R"({"sessions":[]})", false},
        {R"({"sessions":[)"
         "{\"connectionInformation\":{\"zentraConnectionAuthToken\":\"tok-secret\"}}"
         "]}",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sessions);
        fPortal.answerRoutes({{"GET /api/session", {200, c.sessions}},
                              {"GET /api/stack/theme", {200, R"({"themeName":"dark"})"}},
                              {"GET /api/catalog", {200, R"([{"fleetName":"sales"}])"}}});
        const auto response = fService.prepareUserSessionAsync({endpoint(), token(), {}});
        EXPECT_EQ(response.existingUserSessions(), c.existing);
        ASSERT_EQ(response.catalogEntities().size(), 1u);
        EXPECT_EQ(response.catalogEntities()[0].fleetName(), "sales");
        EXPECT_EQ(response.theme().themeName, "dark");
        EXPECT_FALSE(response.seamlessEnabled());
        EXPECT_EQ(fPortal.log.text().find("Existing user sessions:") != std::string::npos, c.existing);
    }
    EXPECT_THAT(fPortal.log.text(), Not(HasSubstr("tok-secret")));
}

TEST_F(SkyloomSessionServiceTests, CreatingInAnyCaseGivesAPollingResponseWithoutParsing) {
    for (const auto* status : {"CREATING", "creating", "CreAtinG"}) {
        SCOPED_TRACE(status);
        answerLaunch(session(std::string(R"(,"instanceStatus":")") + status +
                             R"(","capacityType":"on_demand","quicEndpoint":")" + kQuicEndpoint + "\""),
                     R"([{"lifecycleHooksEnabled":true}])");
        const auto response = fService.launchUserSessionAsync(launchRequest());
        EXPECT_TRUE(response.initSessionPolling);
        EXPECT_TRUE(response.isOnDemand);
        EXPECT_FALSE(response.isLifecycleHookEnabled);
        EXPECT_EQ(response.applicationId, "app-1");
        EXPECT_EQ(response.gatewayEndpoint, "");
        EXPECT_EQ(response.preSessionData.host, "");
        EXPECT_EQ(response.preSessionData.sourceEndPoint, "");
        EXPECT_EQ(response.userSession.instanceStatus, status);
    }
    EXPECT_TRUE(fParser->calls().empty());
    // The trace line shows the session with its connection secrets hidden.
    const auto log = fPortal.log.text();
    EXPECT_THAT(log, HasSubstr("launchUserSession received session:\\n{"));
    EXPECT_THAT(log, Not(HasSubstr("tok-secret")));
}

TEST_F(SkyloomSessionServiceTests, ReadySessionChoosesItsTransportAndIsParsed) {
    const struct {
        const char* preferredProtocol;
        std::string quicEndpoint;
        TransportType transport;
    } cases[] = {
        {R"(" tcp ")", kQuicEndpoint, TransportType::TCP},
        {R"("udp")", kQuicEndpoint, TransportType::UDP},
        {R"("QUIC")", kQuicEndpoint, TransportType::UDP},
        {nullptr, kQuicEndpoint, TransportType::TCP},
        {R"(" ")", kQuicEndpoint, TransportType::TCP},
        {R"("UDP")", "", TransportType::TCP},
        {R"("UDP")", " ", TransportType::TCP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.preferredProtocol ? c.preferredProtocol : "absent") + " " + c.quicEndpoint);
        std::string extra = R"(,"instanceStatus":"ACTIVE","quicEndpoint":")" + c.quicEndpoint + "\"";
        if (c.preferredProtocol) {
            extra += std::string(R"(,"preferredProtocol":)") + c.preferredProtocol;
        }
        answerLaunch(session(extra), R"([{"lifecycleHooksEnabled":true},{"lifecycleHooksEnabled":false}])");
        const auto response = fService.launchUserSessionAsync(launchRequest());
        const auto call = fParser->calls().back();
        EXPECT_EQ(call.transportType, c.transport);
        EXPECT_EQ(call.endPoint, kWebSocketUrl + "?" + kSessionToken);
        EXPECT_EQ(call.quicEndpoint, c.quicEndpoint + "?" + kSessionToken);
        EXPECT_FALSE(response.initSessionPolling);
        EXPECT_EQ(response.gatewayEndpoint, kWebSocketUrl + "?" + kSessionToken);
        EXPECT_EQ(response.preSessionData.transport, c.transport);
        EXPECT_EQ(response.preSessionData.sessionID, "s-1");
        EXPECT_TRUE(response.isLifecycleHookEnabled);
        EXPECT_FALSE(response.isOnDemand);
    }
    EXPECT_EQ(fParser->calls().front().endPoint, kWebSocketUrl + "?" + kSessionToken);
    EXPECT_THAT(fPortal.log.text(), Not(HasSubstr("tok-secret")));
}

TEST_F(SkyloomSessionServiceTests, LaunchFailures) {
    answerLaunch("");
    EXPECT_EQ(failureOf<ServiceError>([&] { fService.launchUserSessionAsync(launchRequest()); }).detail(),
              "Failed to Reserve a Session (launchedUserSession returned null)");

    // The session id is checked before the status.
    for (const auto* sessionId : {"null", R"("  ")"}) {
        answerLaunch(session(R"(,"instanceStatus":"CREATING")", sessionId));
        EXPECT_EQ(failureOf<ServiceError>([&] { fService.launchUserSessionAsync(launchRequest()); }).detail(),
                  "Failed to Reserve a Session (sessionId is empty)");
    }

    fPortal.answerRoutes({{"GET /portal/api/fleet/sales/session", {403, ""}}});
    EXPECT_EQ(
        failureOf<QuaselPortalApiError>([&] { fService.launchUserSessionAsync(launchRequest()); }).httpStatusCode(),
        403);

    // A failed catalog fetch after the reservation leaves the session as it is.
    fPortal.answerRoutes({{"GET /portal/api/fleet/sales/session", {200, session()}}, {"GET /api/catalog", {500, ""}}});
    EXPECT_EQ(failureOf<QuaselPortalApiError>([&] { fService.launchUserSessionAsync(launchRequest()); }).methodName(),
              "getCatalogs");
    EXPECT_EQ(fPortal.requestLines().back(), "GET /api/catalog");

    // A ready session whose connection data does not parse.
    fPortal.answerRoutes(
        {{"GET /portal/api/fleet/sales/session",
          {200, R"({"connectionInformation":{"webSocketUrl":"wss://gw/ws","zentraConnectionAuthToken":"x=1",)"
                R"("sessionId":"s-1"}})"}},
         {"GET /api/catalog", {200, "[]"}}});
    EXPECT_EQ(
        failureOf<SkyloomEndpointParserError>([&] { fService.launchUserSessionAsync(launchRequest()); }).propName(),
        "sessionId");
}

TEST_F(SkyloomSessionServiceTests, StackNameAndAccountIdComeFromTheQid) {
    const struct {
        const char* body;
        const char* stackName;
        const char* accountId;
        const char* missing;
    } cases[] = {
        {R"({"qid":"qid:nimbara:svc:region-1:987:stack/Team/Sales"})", "Team/Sales", "987", nullptr},
        {R"({"qid":"qid:nimbara-cn:svc::42:stack/"})", "", "42", nullptr},
        {R"({"qid":"prefix qid:nimbara:svc:r:7:stack/s"})", "s", "7", nullptr},
        {R"({"qid":"qid:nimbara:svc:r:7:fleet/s"})", nullptr, nullptr, "StackModel"},
        {R"({"qid":"qid:other:svc:r:7:stack/s"})", nullptr, nullptr, "StackModel"},
        {R"({"qid":"qid:nimbara:svc:r:x7:stack/s"})", nullptr, nullptr, "StackModel"},
        {R"({"redirectUrl":"https://x"})", nullptr, nullptr, "stackModel.qid"},
        {"", nullptr, nullptr, "stackModel.qid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        fPortal.answerRoutes({{"GET /api/stack", {200, c.body}}});
        const GetStackRequest request{endpoint(), token(), {}};
        if (c.missing) {
            const auto error = failureOf<ServiceError>([&] { fService.getStackAsync(request); });
            EXPECT_EQ(error.errorCase(), ServiceError::Case::nilObject);
            EXPECT_EQ(error.methodName(), "getStackEntity");
            EXPECT_EQ(error.detail(), c.missing);
            continue;
        }
        const auto stack = fService.getStackAsync(request);
        EXPECT_EQ(stack.stackName(), c.stackName);
        EXPECT_EQ(stack.nimbaraAccountId(), c.accountId);
    }
}

TEST_F(SkyloomSessionServiceTests, DescribeAndEnd) {
    fPortal.answerRoutes({{"GET /api/session/s-1", {200, session(R"(,"instanceStatus":"ACTIVE")")}},
                          {"DELETE /api/session", {200, R"({"redirectURL":"https://bye.skyloom.test"})"}}});
    EXPECT_EQ(fService.describeUserSessionAsync({"s-1", endpoint(), token(), {}}).sessionModel().instanceStatus,
              "ACTIVE");
    EXPECT_EQ(fService.endUserSession({endpoint(), token(), {}}).endSessionModel().redirectURL,
              "https://bye.skyloom.test");
    EXPECT_THAT(fPortal.log.text(), HasSubstr("describeUserSession received session:\\n{"));
    EXPECT_THAT(fPortal.log.text(), Not(HasSubstr("tok-secret")));

    fPortal.answerRoutes({{"GET /api/session/s-1", {200, ""}}, {"DELETE /api/session", {200, ""}}});
    const auto describe = failureOf<ServiceError>([&] {
        fService.describeUserSessionAsync({"s-1", endpoint(), token(), {}});
    });
    EXPECT_EQ(describe.detail(), "Failed to Describe a Session (describeUserSession returned null)");
    const auto end = failureOf<ServiceError>([&] { fService.endUserSession({endpoint(), token(), {}}); });
    EXPECT_EQ(end.errorCase(), ServiceError::Case::nilObject);
    EXPECT_EQ(end.methodName(), "endUserSession");
    EXPECT_EQ(end.detail(), "endSessionModel");
}

} // namespace
} // namespace skyloom
