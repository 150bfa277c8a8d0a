/*
 * Checks models and entities used around a session: storage access, regional settings, user
 * setting texts, catalogs with their applications, and the launch response. The JSON models are
 * checked for required keys and hidden tokens. The entities are built directly and checked for the
 * values they put in place of absent or blank input. Copies of a catalog share their application
 * objects, so an icon set through one copy is visible through the others.
 */
#include "Models/CatalogEntity.h"
#include "Models/LaunchUserSessionResponse.h"
#include "Models/OAuth2StorageAccessModel.h"
#include "Models/RegionalSettingsRequest.h"
#include "Models/UserSettingActions.h"
#include "SkyloomMirelClientServices/Support/ModelTesting.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

TEST(SessionEntityTests, StorageAccessTokenIsHiddenInTheDescription) {
    // The expiration is a signed number, so -1 must survive the round trip.
    test::expectRoundTrip<OAuth2StorageAccessModel>(
        R"({"AccessToken":"at-secret","ExpirationTimestampInMillis":-1,"StorageAccessType":"DRIVE"})");
    test::expectRoundTrip<OAuth2StorageAccessModel>("{}");
    test::expectDecodeFails<OAuth2StorageAccessModel>(R"({"ExpirationTimestampInMillis":"17"})");

    const auto model = JsonUtility::shared().decode<OAuth2StorageAccessModel>(
        R"({"AccessToken":"at-secret","ExpirationTimestampInMillis":17,"StorageAccessType":"DRIVE"})");
    EXPECT_EQ(
        nlohmann::json::parse(model.description()),
        nlohmann::json::parse(R"({"AccessToken":"xxx","ExpirationTimestampInMillis":17,"StorageAccessType":"DRIVE"})"));
    // Only the description is masked; the model itself keeps the token it decoded.
    EXPECT_EQ(model.AccessToken, "at-secret");
    // An unset access token leaves its key out of the description, so "xxx" appears only when
    // there is something to hide.
    EXPECT_EQ(OAuth2StorageAccessModel().description(), "{}");
}

TEST(SessionEntityTests, RegionalSettingsKeyIsAlwaysWrittenAndRequired) {
    const auto& json = JsonUtility::shared();
    // An empty list is written as [] and not dropped, unlike the unset optional fields of other
    // models.
    EXPECT_EQ(json.encodeToString(RegionalSettingsRequest(std::vector<RegionalSettingModel>{})),
              R"({"regionalSettings":[]})");
    EXPECT_EQ(json.encodeToString(RegionalSettingsRequest({RegionalSettingModel("locale", std::nullopt)})),
              R"({"regionalSettings":[{"regionalSettingName":"locale"}]})");
    // The settings inside the list may be empty objects, and each still counts as an element. It
    // is the list itself that must be present and not null, as the next two checks show.
    EXPECT_EQ(json.decode<RegionalSettingsRequest>(R"({"regionalSettings":[{}, {}]})").regionalSettings().size(), 2u);
    test::expectDecodeFails<RegionalSettingsRequest>("{}");
    test::expectDecodeFails<RegionalSettingsRequest>(R"({"regionalSettings":null})");
}

TEST(SessionEntityTests, UserSettingTextsMatchExactly) {
    UserSettingModel setting;
    setting.action = "file_upload";
    // The model holds the action as plain text and does not change its case, so "file_upload" is
    // not equal to the constant FILE_UPLOAD.
    EXPECT_NE(setting.action, std::string(UserSettingActions::fileUpload));
    EXPECT_EQ(UserSettingActions::fileUpload, "FILE_UPLOAD");
    EXPECT_EQ(UserSettingPermissions::enabled, "ENABLED");
}

TEST(SessionEntityTests, CatalogEntityFillsAbsentValuesAndNamesItself) {
    const auto app = std::make_shared<CatalogApplicationEntity>("Notes", "", "", "", "", "", false);
    // Absent texts become empty strings and absent flags become false. The one flag passed as true
    // shows that given values are not overwritten by those defaults.
    CatalogEntity catalog(0, std::nullopt, std::nullopt, std::nullopt, true, std::nullopt, {app});
    EXPECT_EQ(catalog.fleetName(), "");
    EXPECT_EQ(catalog.fleetType(), "");
    EXPECT_FALSE(catalog.dynamicApplicationCatalogEnabled());
    EXPECT_TRUE(catalog.lifecycleHooksEnabled());
    EXPECT_FALSE(catalog.desktopViewEnabled());
    EXPECT_EQ(catalog.getCatalogName(), "Catalog 0");
    // The name is built from the current sequence on each call, so it moves from "Catalog 0" to
    // "Catalog 12" without rebuilding the entity.
    catalog.setSequence(12);
    EXPECT_EQ(catalog.getCatalogName(), "Catalog 12");

    // Copies share their applications.
    const auto copy = catalog;
    // The copy is const, yet its application can be changed because the list holds shared
    // pointers. The icon then appears on app, the same object the original catalog holds.
    copy.getApplications().front()->setIconImage(QImage(2, 2, QImage::Format_ARGB32));
    EXPECT_TRUE(app->iconImage());
}

TEST(SessionEntityTests, ApplicationFallsBackToItsNameForBlankDisplayNameAndId) {
    // A display name of only white space falls back to the trimmed name, "Notes". A blank id falls
    // back to the name as given, with its spaces and line break, so the two fallbacks must not be
    // merged.
    const CatalogApplicationEntity blank(" Notes \n", " \t", "", "\n", "", "", false);
    EXPECT_EQ(blank.displayName(), "Notes");
    EXPECT_EQ(blank.appId(), " Notes \n");
    // A display name with content is used instead of the name, but still loses its surrounding
    // spaces.
    const CatalogApplicationEntity named("Notes", "  My Notes ", "", "app-1", "", "", false);
    EXPECT_EQ(named.displayName(), "My Notes");
    EXPECT_EQ(named.appId(), "app-1");
    EXPECT_FALSE(named.iconImage());
}

// This constructor is for a session that is still being created: polling flag, on-demand flag,
// session and application id are set, and the rest must keep its empty defaults.
TEST(SessionEntityTests, PollingResponseLeavesTheConnectionDataEmpty) {
    UserSessionModel session;
    session.instanceStatus = "CREATING";
    const LaunchUserSessionResponse response(true, true, session, "app-1");
    EXPECT_TRUE(response.initSessionPolling);
    EXPECT_TRUE(response.isOnDemand);
    EXPECT_EQ(response.applicationId, "app-1");
    EXPECT_EQ(response.userSession.instanceStatus, "CREATING");
    EXPECT_EQ(response.gatewayEndpoint, "");
    EXPECT_EQ(response.reconnectEndpoint, "");
    EXPECT_FALSE(response.isImageBuilder || response.isLifecycleHookEnabled);
    EXPECT_FALSE(response.stovraStorageAccessInformation);
    EXPECT_TRUE(response.oAuth2StorageAccessInformation.empty());
    const auto& data = response.preSessionData;
    // Joining the texts lets one comparison prove that each of them is empty.
    EXPECT_EQ(data.sourceEndPoint + data.sourceQuicEndpoint + data.host + data.webUrlPath + data.sessionID +
                  data.authToken + data.extensionData,
              "");
    EXPECT_EQ(data.port, 0);
    EXPECT_EQ(data.webPort, 0);
}

} // namespace
} // namespace skyloom
