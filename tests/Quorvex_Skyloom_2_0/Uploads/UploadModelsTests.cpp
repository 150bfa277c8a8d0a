/*
 * Pins the small value types of the upload: the names each log type maps to, equality of network
 * errors, and the decoding, encoding and masked description of the presigned answer. No network or
 * file is involved; JSON goes through the shared JsonUtility.
 */
#include "Uploads/LogType.h"
#include "Uploads/NetworkError.h"
#include "Uploads/StovraPresignedPostResponse.h"

#include "Utilities/JsonUtility.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

TEST(UploadModelsTests, LogTypesNameTheirKindAndFolder) {
    const std::vector<std::tuple<LogType, std::string, std::string>> cases{
        {LogType::clientLogs, "log", "logs/client"},
        {LogType::metrics, "metric", "metrics"},
        {LogType::zentra, "zentra", "logs/zentra"},
        {LogType::crashReports, "crash_dump", "crashes"},
    };
    for (const auto& [type, kind, folder] : cases) {
        EXPECT_EQ(fileType(type), kind);
        EXPECT_EQ(folderPath(type), folder);
    }
}

// The status takes part in equality, so 403 and 500 differ although both are HTTP errors; the
// fetcher's tests rely on this to tell statuses apart.
TEST(UploadModelsTests, NetworkErrorsCompareByKindAndStatus) {
    EXPECT_EQ(NetworkError::httpError(403), NetworkError::httpError(403));
    EXPECT_NE(NetworkError::httpError(403), NetworkError::httpError(500));
    EXPECT_NE(NetworkError::httpError(403), NetworkError::requestFailed());
    EXPECT_NE(NetworkError::unknownError(), NetworkError::decodingError());
    EXPECT_STREQ(NetworkError::httpError(403).what(), "httpError(403)");
}

TEST(UploadModelsTests, ThePresignedAnswerDecodesStrictly) {
    const auto decode = [](const std::string& text) {
        return JsonUtility::shared().decode<StovraPresignedPostResponse>(text);
    };
    const auto empty = decode(R"({"presignedUploadParams":{"url":"https://s/b","fields":{}},"extra":true})");
    EXPECT_EQ(empty.presignedUploadParams.url, "https://s/b");
    EXPECT_TRUE(empty.presignedUploadParams.fields.empty());

    // Each text breaks one rule: a field value that is no string, a missing, null or numeric url,
    // fields given as an array, a key in the wrong case, or no object at all. Nothing is converted
    // or defaulted.
    for (const auto* text :
         {R"({"presignedUploadParams":{"url":"https://s/b","fields":{"n":1}}})",
          R"({"presignedUploadParams":{"url":"https://s/b","fields":{"n":true}}})",
          R"({"presignedUploadParams":{"fields":{}}})", R"({"presignedUploadParams":{"url":null,"fields":{}}})",
          R"({"presignedUploadParams":{"url":7,"fields":{}}})",
          R"({"presignedUploadParams":{"url":"https://s/b","fields":[]}})",
          R"({"PresignedUploadParams":{"url":"https://s/b","fields":{}}})", "null"}) {
        EXPECT_THROW(decode(text), JsonSerializationError) << text;
    }
}

// The description keeps field names and the address up to the question mark, and replaces the rest
// with xxx. Encoding the same object must still give the full values, so masking belongs to the
// description alone.
TEST(UploadModelsTests, TheDescriptionHidesEverySignedValue) {
    const StovraPresignedPostResponse response{{"https://s/b?X-Token=abc", {{"policy", "secret-policy"}}}};
    const auto description = response.description();
    EXPECT_EQ(description, R"({"presignedUploadParams":{"fields":{"policy":"xxx"},"url":"https:\/\/s\/b?xxx"}})");
    EXPECT_EQ(JsonUtility::shared().encode(response),
              R"({"presignedUploadParams":{"fields":{"policy":"secret-policy"},"url":"https:\/\/s\/b?X-Token=abc"}})");
}

} // namespace
} // namespace skyloom
