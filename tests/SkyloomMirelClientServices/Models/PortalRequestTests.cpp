#include "Models/StartCatalogRequestEntity.h"
#include "SkyloomMirelClientServices/Support/ModelTesting.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

const char* kCatalogRequest = R"({
    "FleetName": "sales", "ApiEndpoint": "https://portal.skyloom.test/api",
    "CSRFToken": {"TokenName": "X-Csrf-Token", "TokenValue": "csrf-secret"},
    "UserPoolInfo": {"UserName": "ann", "UserPoolId": "pool", "ClientId": "client", "RefreshToken": "refresh-secret"},
    "UserName": "ann", "AuthHealthCheckTimerIntervalInMillis": 1200000, "Region": "eu-1", "AppId": "app-1",
    "SessionContext": "context-secret"
})";

TEST(PortalRequestTests, CatalogRequestRoundTripsAndDecodesStrictly) {
    test::expectRoundTrip<StartCatalogRequestEntity>(kCatalogRequest);
    test::expectRoundTrip<StartCatalogRequestEntity>("{}");
    const auto request = JsonUtility::shared().decode<StartCatalogRequestEntity>(
        R"({"FleetName":null,"Unknown":{"a":1},"UserPoolInfo":{}})");
    EXPECT_FALSE(request.FleetName);
    EXPECT_TRUE(request.UserPoolInfo);
    EXPECT_EQ(request.description(), R"({"UserPoolInfo":{"RefreshToken":"xxx"}})");
    EXPECT_EQ(StartCatalogRequestEntity().description(), "{}");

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
    const auto shown = nlohmann::json::parse(request.description());
    EXPECT_EQ(shown["CSRFToken"], nlohmann::json::parse(R"({"TokenName":"X-Csrf-Token","TokenValue":"xxx"})"));
    EXPECT_EQ(shown["UserPoolInfo"]["RefreshToken"], "xxx");
    EXPECT_EQ(shown["UserPoolInfo"]["ClientId"], "client");
    EXPECT_EQ(shown["SessionContext"], "xxx");
    EXPECT_EQ(shown["AppId"], "app-1");
    EXPECT_EQ(request.CSRFToken->TokenValue, "csrf-secret");
    EXPECT_EQ(request.UserPoolInfo->RefreshToken, "refresh-secret");
    EXPECT_EQ(request.SessionContext, "context-secret");

    StartCatalogRequestEntity emptyContext;
    emptyContext.SessionContext = "";
    EXPECT_EQ(emptyContext.description(), R"({"SessionContext":"xxx"})");
}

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
        EXPECT_EQ(info.RefreshToken, c.refreshToken);
    }
}

TEST(PortalRequestTests, CloneIsIndependent) {
    const auto request = JsonUtility::shared().decode<StartCatalogRequestEntity>(kCatalogRequest);
    auto copy = request.clone();
    copy.CSRFToken->TokenValue = "changed";
    copy.UserPoolInfo->UserName = "bob";
    EXPECT_EQ(request.CSRFToken->TokenValue, "csrf-secret");
    EXPECT_EQ(request.UserPoolInfo->UserName, "ann");
    EXPECT_EQ(JsonUtility::shared().encode(request.clone()), JsonUtility::shared().encode(request));
}

} // namespace
} // namespace skyloom
