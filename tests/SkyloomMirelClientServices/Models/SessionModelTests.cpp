/*
 * Checks the user session model, the smaller models nested in it or sent beside it, and the fleet
 * type enum. One full session text feeds the round trip, the masking and the clone tests. Decoding
 * accepts absent, null and unknown keys but refuses a value of the wrong type, also deep inside a
 * list. Descriptions mask the connection's token and session id, while the model keeps them for
 * use.
 */
#include "Models/DescribeUserSessionResponse.h"
#include "Models/EndSessionModel.h"
#include "Models/ExecutableDetailsModel.h"
#include "Models/FleetType.h"
#include "Models/GetSessionsModel.h"
#include "Models/StovraStorageAccessInformationModel.h"
#include "SkyloomMirelClientServices/Support/ModelTesting.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

// The numbers reach for the limits of signed 64-bit fields: a negative remaining time and a total
// wait of 9223372036854775807, the largest such value. Both connection secrets contain "secret" so
// that a text search can find a leak, and the second user setting is empty to show that its fields
// are optional.
const char* kFullSession = R"({
    "newUserSession": true,
    "connectionInformation": {"webSocketUrl": "wss://gw.skyloom.test/ws", "zentraConnectionAuthToken": "tok-secret",
                              "sessionId": "sess-secret"},
    "sessionRemainingTime": -5,
    "onDemandPollingInformation": {"nextRetryIntervalInMillis": 5000, "approximateWaitTimeInSeconds": 90,
                                   "totalWaitTimeInSeconds": 9223372036854775807},
    "instanceStatus": "ACTIVE",
    "metadata": {"quaselAgentVerion": "1.2", "corvixInstanceType": "large", "is2XResolutionSupported": false,
                 "domainJoin": true, "zentraVersion": "3.4"},
    "userSettings": [{"action": "FILE_UPLOAD", "permission": "ENABLED"}, {}],
    "capacityType": "on_demand",
    "platformType": "WINDOWS",
    "fleetType": "ELASTIC",
    "applicationSettingsEnabled": false,
    "regionalSettings": [{"regionalSettingName": "locale", "regionalSettingValue": "de-DE"}],
    "quicEndpoint": "quic://gw.skyloom.test:443",
    "preferredProtocol": "UDP"
})";

TEST(SessionModelTests, RoundTrips) {
    test::expectRoundTrip<UserSessionModel>(kFullSession);
    test::expectRoundTrip<UserSessionModel>("{}");
    // Empty nested objects and an empty list must be written again as such, not dropped as if they
    // were absent.
    test::expectRoundTrip<UserSessionModel>(R"({"connectionInformation":{},"metadata":{},"userSettings":[]})");
    // An empty session stands before the full one, so the list has to keep both the order and the
    // element without content.
    test::expectRoundTrip<GetSessionsModel>(std::string(R"({"sessions":[{},)") + kFullSession + "]}");
    test::expectRoundTrip<EndSessionModel>(R"({"redirectURL":"https://portal.skyloom.test/bye"})");
    test::expectRoundTrip<StovraStorageAccessInformationModel>(R"({"Bucket":"b","Prefix":"p/","Expiration":17})");
    test::expectRoundTrip<ExecutableDetailsModel>(
        R"({"executableParameters":"-x","executablePath":"C:\\a.exe","workingDirectory":"C:\\"})");

    const auto& json = JsonUtility::shared();
    // The null and the unknown key leave no trace, which is why the model encodes to an empty
    // object.
    const auto empty = json.decode<UserSessionModel>(R"({"sessionRemainingTime":null,"other":[1,2]})");
    EXPECT_FALSE(empty.sessionRemainingTime);
    EXPECT_EQ(json.encodeToString(empty), "{}");
    // Keys are case-sensitive here: "bucket" is an unknown key and does not fill Bucket.
    EXPECT_FALSE(json.decode<StovraStorageAccessInformationModel>(R"({"bucket":"b"})").Bucket);
    EXPECT_FALSE(json.decode<ConnectionInformationModel>(R"({"sessionId":null})").sessionId);
}

TEST(SessionModelTests, AValueOfTheWrongTypeFailsTheWholeModel) {
    // The third number, 9223372036854775808, is one more than a signed 64-bit field can hold and
    // must fail instead of wrapping round to a negative time. Other cases put text, numbers,
    // objects or lists where another type is expected; the last replaces the whole session by a
    // list.
    for (const auto* text : {
             R"({"sessionRemainingTime":"5"})",
             R"({"sessionRemainingTime":1.5})",
             R"({"sessionRemainingTime":9223372036854775808})",
             R"({"newUserSession":1})",
             R"({"metadata":{"is2XResolutionSupported":"true"}})",
             R"({"connectionInformation":"wss://x"})",
             R"({"userSettings":[{"action":"A"},{"permission":false}]})",
             R"({"regionalSettings":{"regionalSettingName":"locale"}})",
             R"({"onDemandPollingInformation":{"nextRetryIntervalInMillis":"5000"}})",
             "[]",
         }) {
        test::expectDecodeFails<UserSessionModel>(text);
    }
    // The first session is valid, so this shows that one bad element fails the whole list.
    test::expectDecodeFails<GetSessionsModel>(R"({"sessions":[{"newUserSession":true},{"newUserSession":"yes"}]})");
    test::expectDecodeFails<StovraStorageAccessInformationModel>(R"({"Expiration":"17"})");
}

TEST(SessionModelTests, DescriptionsHideTheConnectionSecrets) {
    const auto session = JsonUtility::shared().decode<UserSessionModel>(kFullSession);
    const auto description = session.description();
    const auto shown = nlohmann::json::parse(description);
    // The web socket address stays readable because only the token and the session id are masked.
    EXPECT_EQ(
        shown["connectionInformation"],
        nlohmann::json::parse(
            R"({"webSocketUrl":"wss://gw.skyloom.test/ws","zentraConnectionAuthToken":"xxx","sessionId":"xxx"})"));
    EXPECT_EQ(shown["metadata"]["quaselAgentVerion"], "1.2");
    // The search covers the complete text, so it would also catch a secret that turned up under
    // some other key.
    EXPECT_EQ(description.find("secret"), std::string::npos);
    EXPECT_EQ(session.connectionInformation->zentraConnectionAuthToken, "tok-secret");

    ConnectionInformationModel onlyUrl;
    onlyUrl.webSocketUrl = "wss://gw";
    // Unset secrets are left out and not shown as "xxx". The expected text has escaped slashes,
    // since description() writes "/" as "\/"; a plain comparison with the address would fail.
    EXPECT_EQ(onlyUrl.description(), R"({"webSocketUrl":"wss:\/\/gw"})");

    PollingInformationModel polling;
    polling.nextRetryIntervalInMillis = 5000;
    EXPECT_EQ(polling.description(), R"({"nextRetryIntervalInMillis":5000})");
}

TEST(SessionModelTests, CloneIsIndependent) {
    const auto session = JsonUtility::shared().decode<UserSessionModel>(kFullSession);
    auto copy = session.clone();
    EXPECT_EQ(JsonUtility::shared().encode(copy), JsonUtility::shared().encode(session));
    // One change goes into a nested object and one into a list, the two places where a clone could
    // still share data with its source.
    copy.connectionInformation->sessionId = "changed";
    copy.userSettings->clear();
    EXPECT_EQ(session.connectionInformation->sessionId, "sess-secret");
    EXPECT_EQ(session.userSettings->size(), 2u);
    // The response wrapper hands back the session it was built from.
    EXPECT_EQ(DescribeUserSessionResponse(session).sessionModel().instanceStatus, "ACTIVE");
}

// Only exact upper-case raw texts give a fleet type. "ELASTIC" gives none although the session
// fixture uses it, which works there because the session's round trip does not depend on this
// enum.
TEST(SessionModelTests, FleetTypeMatchesItsRawTextExactly) {
    EXPECT_EQ(fleetTypeFromRawValue("ON_DEMAND"), FleetType::ON_DEMAND);
    EXPECT_EQ(fleetTypeFromRawValue("INSTANT_ON"), FleetType::INSTANT_ON);
    EXPECT_EQ(fleetTypeFromRawValue("AMETHYST"), FleetType::AMETHYST);
    EXPECT_FALSE(fleetTypeFromRawValue("on_demand"));
    EXPECT_FALSE(fleetTypeFromRawValue("ELASTIC"));
    EXPECT_EQ(rawValue(FleetType::ON_DEMAND), "ON_DEMAND");
}

} // namespace
} // namespace skyloom
