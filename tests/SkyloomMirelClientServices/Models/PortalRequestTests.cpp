/*
 * Checks the two requests that start a catalog and a streaming session: their JSON round trip,
 * their strict decoding, and the description text that hides secrets. A shared template verifies
 * the masking common to both requests and hands the parsed description back, so each test can go
 * on to its own fields. Masking must work on a copy, because the request still has to carry the
 * real tokens after it has been described. Cloning is checked for the same independence.
 */
#include "Models/StartCatalogRequestEntity.h"
#include "Models/StartStreamingRequestEntity.h"
#include "SkyloomMirelClientServices/Support/ModelTesting.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

// The CSRF token value, the refresh token and the session context all contain the word "secret".
// One text search over a description can then reveal a leak in any of them, so a new secret in
// this fixture should follow the same pattern.
const char* kCatalogRequest = R"({
    "FleetName": "sales", "ApiEndpoint": "https://portal.skyloom.test/api",
    "CSRFToken": {"TokenName": "X-Csrf-Token", "TokenValue": "csrf-secret"},
    "UserPoolInfo": {"UserName": "ann", "UserPoolId": "pool", "ClientId": "client", "RefreshToken": "refresh-secret"},
    "UserName": "ann", "AuthHealthCheckTimerIntervalInMillis": 1200000, "Region": "eu-1", "AppId": "app-1",
    "SessionContext": "context-secret"
})";

// The gateway and QUIC endpoints carry a token inside their query, also marked with "secret",
// whereas the reconnect endpoint has no query. This gives the masking test both kinds of address.
// The click time has a fraction, 1765612345.25, which the round trip must keep.
const char* kStreamingRequest = R"({
    "GatewayEndpoint": "wss://gw.skyloom.test/ws?sessionId=s-1&QuaselAuthToken=auth-secret",
    "IsImageBuilder": false, "IsAppBlockBuilder": false, "IsOnDemand": true, "IsDomainJoined": false,
    "ApplicationId": "app-1", "ApplicationClickTimeInUtc": 1765612345.25, "SessionContext": "context-secret",
    "ApiEndpoint": "https://portal.skyloom.test/api", "UserName": "ann", "ZentraVersion": "3.4",
    "ReconnectEndpoint": "https://portal.skyloom.test/reconnect", "IsApplicationSettingsPersistenceEnabled": true,
    "IsLifecycleHookEnabled": false, "SessionRemainingTimeInSeconds": 3600,
    "AuthHealthCheckTimerIntervalInMillis": 1200000, "SessionId": "s-1", "Region": "eu-1",
    "UserPoolInfo": {"UserName": "ann", "RefreshToken": "refresh-secret"}, "QuaselAgentVersion": "1.2",
    "CSRFToken": {"TokenName": "X-Csrf-Token", "TokenValue": "csrf-secret"}, "PlatformType": "WINDOWS",
    "TransportType": "UDP", "QuicEndpoint": "quic://gw.skyloom.test:443?sessionId=s-1&QuaselAuthToken=auth-secret"
})";

// The secrets both requests carry are "xxx" in the description, and the
// request itself keeps them.
template <class Request> nlohmann::json expectSharedSecretsMasked(const Request& request) {
    // The description is made first and the request's fields are read afterwards. In that order
    // the checks at the end would notice if describing the request had overwritten its own tokens.
    const auto description = request.description();
    EXPECT_EQ(description.find("secret"), std::string::npos) << description;
    const auto shown = nlohmann::json::parse(description);
    // Only the token's value is masked; its name stays readable. Comparing the whole object also
    // rules out extra keys.
    EXPECT_EQ(shown["CSRFToken"], nlohmann::json::parse(R"({"TokenName":"X-Csrf-Token","TokenValue":"xxx"})"));
    EXPECT_EQ(shown["UserPoolInfo"]["RefreshToken"], "xxx");
    EXPECT_EQ(shown["SessionContext"], "xxx");
    EXPECT_EQ(request.CSRFToken->TokenValue, "csrf-secret");
    EXPECT_EQ(request.UserPoolInfo->RefreshToken, "refresh-secret");
    EXPECT_EQ(request.SessionContext, "context-secret");
    return shown;
}

TEST(PortalRequestTests, CatalogRequestRoundTripsAndDecodesStrictly) {
    test::expectRoundTrip<StartCatalogRequestEntity>(kCatalogRequest);
    test::expectRoundTrip<StartCatalogRequestEntity>("{}");
    // A null reads as absent and an unknown key is skipped, but an empty object still creates a
    // UserPoolInfo.
    const auto request = JsonUtility::shared().decode<StartCatalogRequestEntity>(
        R"({"FleetName":null,"Unknown":{"a":1},"UserPoolInfo":{}})");
    EXPECT_FALSE(request.FleetName);
    EXPECT_TRUE(request.UserPoolInfo);
    // A refresh token that is not set is nevertheless shown as "xxx" once UserPoolInfo exists, so
    // the description does not tell whether there was one.
    EXPECT_EQ(request.description(), R"({"UserPoolInfo":{"RefreshToken":"xxx"}})");
    EXPECT_EQ(StartCatalogRequestEntity().description(), "{}");

    // Numbers are not taken from text, fractions are not cut to integers, and a CSRF token without
    // its value is refused. The last two cases put a wrong type in a nested and in a top-level
    // text field.
    for (const auto* text : {
             R"({"AuthHealthCheckTimerIntervalInMillis":"1200000"})",
             R"({"AuthHealthCheckTimerIntervalInMillis":1.5})",
             R"({"CSRFToken":{"TokenName":"X"}})",
             R"({"UserPoolInfo":{"RefreshToken":7}})",
             R"({"AppId":["a"]})",
         }) {
        test::expectDecodeFails<StartCatalogRequestEntity>(text);
    }
}

TEST(PortalRequestTests, CatalogRequestDescriptionMasksACopy) {
    const auto request = JsonUtility::shared().decode<StartCatalogRequestEntity>(kCatalogRequest);
    const auto shown = expectSharedSecretsMasked(request);
    EXPECT_EQ(shown["UserPoolInfo"]["ClientId"], "client");
    EXPECT_EQ(shown["AppId"], "app-1");

    StartCatalogRequestEntity emptyContext;
    // An empty session context is masked like a filled one. Only an unset context is left out, as
    // the "{}" of a default request shows.
    emptyContext.SessionContext = "";
    EXPECT_EQ(emptyContext.description(), R"({"SessionContext":"xxx"})");
}

// The three states of the refresh token: unset and filled both show "xxx", and only an empty token
// is shown as it is. The mask therefore stands for "not known to be empty".
TEST(PortalRequestTests, UserPoolInfoShowsAnEmptyRefreshTokenOnly) {
    const struct {
        std::optional<std::string> refreshToken;
        const char* description;
    } cases[] = {
        {std::nullopt, R"({"RefreshToken":"xxx","UserName":"ann"})"},
        {"", R"({"RefreshToken":"","UserName":"ann"})"},
        {"refresh-secret", R"({"RefreshToken":"xxx","UserName":"ann"})"},
    };
    for (const auto& c : cases) {
        const UserPoolInfoEntity info("ann", std::nullopt, std::nullopt, c.refreshToken);
        EXPECT_EQ(info.description(), c.description);
        // The stored token must be unchanged after the description, including the difference
        // between unset and empty.
        EXPECT_EQ(info.RefreshToken, c.refreshToken);
    }
}

TEST(PortalRequestTests, CloneIsIndependent) {
    const auto request = JsonUtility::shared().decode<StartCatalogRequestEntity>(kCatalogRequest);
    // Both nested objects of the copy are changed, since those are the parts a shallow copy would
    // share with the request.
    auto copy = request.clone();
    copy.CSRFToken->TokenValue = "changed";
    copy.UserPoolInfo->UserName = "bob";
    EXPECT_EQ(request.CSRFToken->TokenValue, "csrf-secret");
    EXPECT_EQ(request.UserPoolInfo->UserName, "ann");
    // A fresh clone is encoded here because the first copy has been altered.
    EXPECT_EQ(JsonUtility::shared().encode(request.clone()), JsonUtility::shared().encode(request));
}

TEST(PortalRequestTests, StreamingRequestRoundTripsAndDecodesStrictly) {
    test::expectRoundTrip<StartStreamingRequestEntity>(kStreamingRequest);
    test::expectRoundTrip<StartStreamingRequestEntity>("{}");
    const auto& json = JsonUtility::shared();
    // The raw text becomes an enum value, while a null leaves the transport unset and does not
    // fail.
    EXPECT_EQ(json.decode<StartStreamingRequestEntity>(R"({"TransportType":"TCP"})").TransportType, TransportType::TCP);
    EXPECT_FALSE(json.decode<StartStreamingRequestEntity>(R"({"TransportType":null,"Other":1})").TransportType);

    // The transport text must match exactly, so "udp" in lower case and the unknown "QUIC" both
    // fail the request instead of falling back to a default. A flag given as 1 is not taken for
    // true, and a CSRF token needs its name as well as its value.
    for (const auto* text : {
             R"({"TransportType":"udp"})",
             R"({"TransportType":"QUIC"})",
             R"({"TransportType":1})",
             R"({"IsOnDemand":1})",
             R"({"AuthHealthCheckTimerIntervalInMillis":"1200000"})",
             R"({"SessionRemainingTimeInSeconds":1.5})",
             R"({"ApplicationClickTimeInUtc":"now"})",
             R"({"CSRFToken":{"TokenValue":"v"}})",
         }) {
        test::expectDecodeFails<StartStreamingRequestEntity>(text);
    }
}

TEST(PortalRequestTests, StreamingRequestDescriptionAlsoHidesTheEndpointsQueries) {
    const auto request = JsonUtility::shared().decode<StartStreamingRequestEntity>(kStreamingRequest);
    const auto shown = expectSharedSecretsMasked(request);
    // Everything after the question mark is replaced by one "xxx", so the session id disappears
    // together with the token. Scheme, host, port and path stay readable.
    EXPECT_EQ(shown["GatewayEndpoint"], "wss://gw.skyloom.test/ws?xxx");
    EXPECT_EQ(shown["QuicEndpoint"], "quic://gw.skyloom.test:443?xxx");
    EXPECT_EQ(shown["ReconnectEndpoint"], "https://portal.skyloom.test/reconnect");

    EXPECT_EQ(request.GatewayEndpoint, "wss://gw.skyloom.test/ws?sessionId=s-1&QuaselAuthToken=auth-secret");

    // An endpoint without a query gets no "xxx" appended, and the default UserPoolInfo still shows
    // a masked refresh token.
    StartStreamingRequestEntity bare;
    bare.GatewayEndpoint = "wss://gw/ws";
    bare.UserPoolInfo = UserPoolInfoEntity();
    // The texts are parsed before comparison because a description may escape slashes and order
    // its keys differently from the literal.
    EXPECT_EQ(nlohmann::json::parse(bare.description()),
              nlohmann::json::parse(R"({"GatewayEndpoint":"wss://gw/ws","UserPoolInfo":{"RefreshToken":"xxx"}})"));
}

} // namespace
} // namespace skyloom
