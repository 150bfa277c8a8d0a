/*
 * Checks the streaming request on its own: the JSON round trip, the strict decoding and the
 * description that hides its secrets. One complete request text is decoded for both tests. The
 * description has to mask tokens in plain fields, in nested objects and in the queries of endpoint
 * addresses, and the request must come out of it unchanged.
 */
#include "Models/StartStreamingRequestEntity.h"
#include "SkyloomMirelClientServices/Support/ModelTesting.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

// Each value that has to be hidden contains "secret", including the token inside the gateway and
// QUIC queries, so that a single search of the description covers them all. The reconnect endpoint
// has no query and serves as the address that must pass through untouched.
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

TEST(StartStreamingRequestTests, RoundTripsAndDecodesStrictly) {
    test::expectRoundTrip<StartStreamingRequestEntity>(kStreamingRequest);
    // No key is required at the top level, and an empty request writes no keys of its own.
    test::expectRoundTrip<StartStreamingRequestEntity>("{}");
    const auto& json = JsonUtility::shared();
    EXPECT_EQ(json.decode<StartStreamingRequestEntity>(R"({"TransportType":"TCP"})").TransportType, TransportType::TCP);
    // A null transport reads as unset, in contrast to the unknown texts below, which fail the
    // request.
    EXPECT_FALSE(json.decode<StartStreamingRequestEntity>(R"({"TransportType":null,"Other":1})").TransportType);

    // Each text has one fault, so a failure names one rule. Among them, 1.5 seconds is not cut to
    // 1, the number 1 is not taken for true, and a CSRF token without its name is refused.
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

TEST(StartStreamingRequestTests, DescriptionHidesEverySecretOfACopy) {
    const auto request = JsonUtility::shared().decode<StartStreamingRequestEntity>(kStreamingRequest);
    const auto description = request.description();
    // The description is added to the failure message so that the field that leaked can be seen at
    // once.
    EXPECT_EQ(description.find("secret"), std::string::npos) << description;
    const auto shown = nlohmann::json::parse(description);
    EXPECT_EQ(shown["CSRFToken"]["TokenName"], "X-Csrf-Token");
    EXPECT_EQ(shown["CSRFToken"]["TokenValue"], "xxx");
    EXPECT_EQ(shown["UserPoolInfo"]["RefreshToken"], "xxx");
    EXPECT_EQ(shown["SessionContext"], "xxx");
    // The query after the question mark is replaced as a whole, so the harmless-looking session id
    // goes with the token, while the path /ws remains.
    EXPECT_EQ(shown["GatewayEndpoint"], "wss://gw.skyloom.test/ws?xxx");
    EXPECT_EQ(shown["QuicEndpoint"], "quic://gw.skyloom.test:443?xxx");
    EXPECT_EQ(shown["ReconnectEndpoint"], "https://portal.skyloom.test/reconnect");

    // These fields are read after description() has run, which proves that the masking was done on
    // a copy. The gateway address must keep its full query, since its token is part of it.
    EXPECT_EQ(request.CSRFToken->TokenValue, "csrf-secret");
    EXPECT_EQ(request.UserPoolInfo->RefreshToken, "refresh-secret");
    EXPECT_EQ(request.GatewayEndpoint, "wss://gw.skyloom.test/ws?sessionId=s-1&QuaselAuthToken=auth-secret");

    // With no query there is nothing to mask, so the address stays as it is. The refresh token was
    // never set and is still shown as "xxx".
    StartStreamingRequestEntity bare;
    bare.GatewayEndpoint = "wss://gw/ws";
    bare.UserPoolInfo = UserPoolInfoEntity();
    // Comparing parsed objects ignores key order and escaped slashes, and still fails on any extra
    // key.
    EXPECT_EQ(nlohmann::json::parse(bare.description()),
              nlohmann::json::parse(R"({"GatewayEndpoint":"wss://gw/ws","UserPoolInfo":{"RefreshToken":"xxx"}})"));
}

} // namespace
} // namespace skyloom
