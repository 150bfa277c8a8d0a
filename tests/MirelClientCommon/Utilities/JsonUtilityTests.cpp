#include "Utilities/JsonUtility.h"

#include <gtest/gtest.h>

#include <limits>

namespace skyloom {
namespace {

struct Sample : Clonable<Sample> {
    std::optional<std::string> name;
    std::optional<bool> flag;
    std::optional<std::uint16_t> port;
    std::optional<double> ratio;
    std::optional<std::vector<std::string>> tags;

    std::string description() const { return describeAsJson(*this, "Sample"); }
};

void to_json(nlohmann::json& j, const Sample& s) {
    j = nlohmann::json::object();
    json::writeOptional(j, "name", s.name);
    json::writeOptional(j, "flag", s.flag);
    json::writeOptional(j, "port", s.port);
    json::writeOptional(j, "ratio", s.ratio);
    json::writeOptional(j, "tags", s.tags);
}

void from_json(const nlohmann::json& j, Sample& s) {
    json::requireObject(j, "Sample");
    json::readOptional(j, "name", s.name);
    json::readOptional(j, "flag", s.flag);
    json::readOptional(j, "port", s.port);
    json::readOptional(j, "ratio", s.ratio);
    json::readOptional(j, "tags", s.tags);
}

TEST(JsonUtilityTests, AbsentFieldsWriteNoKeyAndNullReadsAsAbsent) {
    Sample sample;
    sample.name = "a/b";
    EXPECT_EQ(JsonUtility::shared().encodeToString(sample), R"({"name":"a/b"})");

    const auto decoded = JsonUtility::shared().decode<Sample>(R"({"name":null,"flag":true,"other":1})");
    EXPECT_FALSE(decoded.name);
    EXPECT_EQ(decoded.flag, true);
}

TEST(JsonUtilityTests, ValueOfWrongTypeFailsTheWholeModel) {
    const char* cases[] = {
        R"({"flag":1})",  R"({"name":3})",         R"({"port":-1})",    R"({"port":70000})",
        R"({"port":1.5})", R"({"tags":["a",2]})", R"({"ratio":"1"})", R"([])",
        "not json",
    };
    for (const auto* text : cases) {
        try {
            (void)JsonUtility::shared().decode<Sample>(text);
            ADD_FAILURE() << text << " decoded";
        } catch (const JsonSerializationError& error) {
            EXPECT_EQ(error.kind(), JsonSerializationError::Kind::DecodeFailed) << text;
            EXPECT_EQ(std::string(error.what()).rfind("Decoding from JSON data failed: ", 0), 0u) << text;
        }
    }
}

TEST(JsonUtilityTests, NonFiniteNumberFailsToEncodeWithTheValuesDescription) {
    Sample sample;
    sample.ratio = std::numeric_limits<double>::quiet_NaN();
    try {
        (void)JsonUtility::shared().encodeToString(sample);
        FAIL() << "NaN encoded";
    } catch (const JsonSerializationError& error) {
        EXPECT_EQ(error.kind(), JsonSerializationError::Kind::EncodeFailed);
        EXPECT_STREQ(error.what(), "Encoding <Sample.description.failed!> as JSON data failed");
    }
}

TEST(JsonUtilityTests, CloneKeepsEncodedFields) {
    Sample sample;
    sample.name = "x";
    sample.tags = std::vector<std::string>{"a", "b"};
    const auto copy = sample.clone();
    EXPECT_EQ(copy.name, sample.name);
    EXPECT_EQ(copy.tags, sample.tags);
}

} // namespace
} // namespace skyloom
