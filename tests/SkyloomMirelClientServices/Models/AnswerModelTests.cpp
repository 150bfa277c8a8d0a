/*
 * Checks the JSON form of the feedback request with its user metadata, and of several small
 * request and answer models. Models are built or decoded, encoded through the shared JsonUtility
 * and compared as parsed JSON or exact text. The feedback types insist on their keys, while the
 * small models accept an empty object and write nothing for a value that is not set.
 */
#include "Models/EmptyResponseModel.h"
#include "Models/GetFeedBackUrlResponseModel.h"
#include "Models/RegionalSettingModel.h"
#include "Models/RegionalSettingResponseModel.h"
#include "Models/SendFeedBackModel.h"
#include "Models/SendFeedbackRequest.h"
#include "SkyloomMirelClientServices/Support/ModelTesting.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

// Holds exactly the required metadata keys. The optional customerRef is left out, so the same text
// serves as the expected encoding and as the base for the missing-key cases.
const char* kMetaData = R"({"stackName":"s","region":"eu-1","imageBuilderSession":false,"nimbaraAccountId":"123",
    "userId":"u","authType":"SIGNED_URL","appBlockBuilderSession":false})";

TEST(AnswerModelTests, FeedbackRequestRequiresItsKeys) {
    const FeedbackUserMetaDataModel metaData("s", "eu-1", false, "123", "u", "SIGNED_URL", std::nullopt, false);
    const SendFeedbackRequest request("MAC CLIENT FEEDBACK - Session Load Time Rating: 4. Description: ok", 5,
                                      metaData);
    const auto encoded = nlohmann::json::parse(JsonUtility::shared().encode(request));
    EXPECT_TRUE(encoded["rating"].is_number_integer());
    // Comparing parsed values keeps the check independent of key order and of the line break in
    // the fixture.
    EXPECT_EQ(encoded["userMetaData"], nlohmann::json::parse(kMetaData));
    // The std::nullopt passed for customerRef has to drop the key altogether; a null value would
    // still count as contained.
    EXPECT_FALSE(encoded["userMetaData"].contains("customerRef"));
    test::expectRoundTrip<SendFeedbackRequest>(encoded.dump());

    auto withRef = nlohmann::json::parse(kMetaData);
    withRef["customerRef"] = "c-1";
    test::expectRoundTrip<FeedbackUserMetaDataModel>(withRef.dump());
    for (const auto* key : {"stackName", "region", "imageBuilderSession", "nimbaraAccountId", "userId", "authType",
                            "appBlockBuilderSession"}) {
        // Each pass starts from a complete object, so exactly one key is absent and a failure
        // points to that key.
        auto missing = nlohmann::json::parse(kMetaData);
        missing.erase(key);
        test::expectDecodeFails<FeedbackUserMetaDataModel>(missing.dump());
    }
    for (const auto* key : {"description", "rating", "userMetaData"}) {
        auto missing = encoded;
        missing.erase(key);
        test::expectDecodeFails<SendFeedbackRequest>(missing.dump());
    }
    // The rating is an integer field: 5 is accepted above, while 4.5 must be refused and not
    // rounded to 4 or 5.
    auto fractional = encoded;
    fractional["rating"] = 4.5;
    test::expectDecodeFails<SendFeedbackRequest>(fractional.dump());
}

TEST(AnswerModelTests, SmallAnswers) {
    const auto& json = JsonUtility::shared();
    EXPECT_FALSE(json.decode<GetFeedBackUrlResponseModel>("{}").feedbackUrl);
    EXPECT_EQ(json.encodeToString(GetFeedBackUrlResponseModel()), "{}");
    test::expectRoundTrip<GetFeedBackUrlResponseModel>(R"({"feedbackUrl":"https://f"})");

    EXPECT_EQ(json.encodeToString(RegionalSettingModel()), "{}");
    EXPECT_EQ(json.encodeToString(RegionalSettingModel("locale", std::nullopt)), R"({"regionalSettingName":"locale"})");
    // An absent value is fine, but a number where text is expected fails the decode.
    test::expectDecodeFails<RegionalSettingModel>(R"({"regionalSettingValue":1})");

    // These three models keep nothing of what they read, so even nested unknown content encodes
    // back to an empty object.
    for (const auto* text : {"{}", R"({"unexpected":[1,{"x":null}]})"}) {
        EXPECT_EQ(json.encodeToString(json.decode<EmptyResponseModel>(text)), "{}");
        EXPECT_EQ(json.encodeToString(json.decode<RegionalSettingResponseModel>(text)), "{}");
        EXPECT_EQ(json.encodeToString(json.decode<SendFeedBackModel>(text)), "{}");
    }
    EXPECT_EQ(EmptyResponseModel().description(), "{}");
}

} // namespace
} // namespace skyloom
