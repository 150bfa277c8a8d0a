#include "Utilities/JsonUtility.h"

#include "TestSupport/TemporaryFolder.h"
#include "MirelClientCommon/Utilities/SampleModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace skyloom {
namespace {

using test::SampleModel;

TEST(JsonUtilityTests, AbsentFieldsWriteNoKeyAndNullReadsAsAbsent) {
    SampleModel sample;
    sample.name = "a/b";
    EXPECT_EQ(JsonUtility::shared().encodeToString(sample), R"({"name":"a\/b"})");
    EXPECT_EQ(JsonUtility::shared().decode<SampleModel>(JsonUtility::shared().encode(sample)).name, "a/b");

    const auto decoded = JsonUtility::shared().decode<SampleModel>(R"({"name":null,"flag":true,"other":1})");
    EXPECT_FALSE(decoded.name);
    EXPECT_EQ(decoded.flag, true);
}

TEST(JsonUtilityTests, ValueOfWrongTypeFailsTheWholeModel) {
    const char* cases[] = {
        R"({"flag":1})",       R"({"name":3})",    R"({"port":-1})", R"({"port":70000})", R"({"port":1.5})",
        R"({"tags":["a",2]})", R"({"ratio":"1"})", R"([])",          "not json",
    };
    for (const auto* text : cases) {
        try {
            (void)JsonUtility::shared().decode<SampleModel>(text);
            ADD_FAILURE() << text << " decoded";
        } catch (const JsonSerializationError& error) {
            EXPECT_EQ(error.kind(), JsonSerializationError::Kind::DecodeFailed) << text;
            EXPECT_EQ(std::string(error.what()).rfind("Decoding from JSON data failed: ", 0), 0u) << text;
        }
    }
}

// A whole number written as a float is read only when the integer type holds
// it exactly: each type's maximum rounds up, as a double, to the power of two
// above it, which is out of range.
TEST(JsonUtilityTests, FloatIntoAnIntegerOnlyWhenExactlyRepresentable) {
    const struct {
        const char* text;
        bool asInt64;
        bool asUint64;
        bool asInt32;
    } cases[] = {
        {"9223372036854775808.0", false, true, false},
        {"18446744073709551616.0", false, false, false},
        {"9223372036854774784.0", true, true, false},
        {"18446744073709549568.0", false, true, false},
        {"-9223372036854775808.0", true, false, false},
        {"-9223372036854777856.0", false, false, false},
        {"2147483648.0", true, true, false},
        {"2147483647.0", true, true, true},
        {"-2147483648.0", true, false, true},
        {"1e300", false, false, false},
        {"-0.0", true, true, true},
        {"0.5", false, false, false},
    };
    const auto reads = [](auto type, const std::string& text) {
        try {
            (void)JsonUtility::shared().decode<decltype(type)>(text);
            return true;
        } catch (const JsonSerializationError&) {
            return false;
        }
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reads(std::int64_t{}, c.text), c.asInt64) << c.text;
        EXPECT_EQ(reads(std::uint64_t{}, c.text), c.asUint64) << c.text;
        EXPECT_EQ(reads(std::int32_t{}, c.text), c.asInt32) << c.text;
    }
    EXPECT_EQ(JsonUtility::shared().decode<std::int64_t>("-9223372036854775808.0"),
              std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(JsonUtility::shared().decode<std::uint64_t>("18446744073709549568.0"), 18446744073709549568ULL);
}

TEST(JsonUtilityTests, NonFiniteNumberFailsToEncodeWithTheValuesDescription) {
    SampleModel sample;
    sample.ratio = std::numeric_limits<double>::quiet_NaN();
    try {
        (void)JsonUtility::shared().encodeToString(sample);
        FAIL() << "NaN encoded";
    } catch (const JsonSerializationError& error) {
        EXPECT_EQ(error.kind(), JsonSerializationError::Kind::EncodeFailed);
        EXPECT_STREQ(error.what(), "Encoding <SampleModel.description.failed!> as JSON data failed");
    }
}

// A value without a description of its own.
struct Undescribed {
    std::string text;
};

void to_json(nlohmann::json& j, const Undescribed& value) {
    j = nlohmann::json{{"text", value.text}};
}

TEST(JsonUtilityTests, TextThatIsNotUtf8GivesAnEmptyStringAndFailsAsBytes) {
    const auto& json = JsonUtility::shared();
    SampleModel sample;
    sample.name = "caf\xe9";
    EXPECT_EQ(json.encodeToString(sample), "");
    const std::vector<std::string> tags{"ok", "\xff"};
    EXPECT_EQ(json.encodeToString(tags), "");

    const struct {
        std::function<void()> encode;
        const char* message;
    } cases[] = {
        {[&] { (void)json.encode(sample); }, "Encoding <SampleModel.description.failed!> as JSON data failed"},
        {[&] { (void)json.encode(Undescribed{"\xff"}); },
         "Encoding skyloom::(anonymous namespace)::Undescribed as JSON data failed"},
    };
    for (const auto& c : cases) {
        try {
            c.encode();
            ADD_FAILURE() << "encoded: " << c.message;
        } catch (const JsonSerializationError& error) {
            EXPECT_EQ(error.kind(), JsonSerializationError::Kind::EncodeFailed);
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(JsonUtilityTests, CloneKeepsEncodedFields) {
    SampleModel sample;
    sample.name = "x";
    sample.tags = std::vector<std::string>{"a", "b"};
    const auto copy = sample.clone();
    EXPECT_EQ(copy.name, sample.name);
    EXPECT_EQ(copy.tags, sample.tags);
}

TEST(JsonUtilityTests, DecodeFromFileGivesNoValueForNullAndPassesFileErrorsOn) {
    test::TemporaryFolder folder;
    test::writeFile(folder.file("null.json"), "null");
    test::writeFile(folder.file("model.json"), R"({"port":443})");

    EXPECT_FALSE(JsonUtility::shared().decodeFromFile<SampleModel>(folder.file("null.json")).has_value());
    EXPECT_EQ(JsonUtility::shared().decodeFromFile<SampleModel>(folder.file("model.json"))->port, 443);
    for (const auto* unreadable : {"missing.json", ""}) {
        EXPECT_THROW((void)JsonUtility::shared().decodeFromFile<SampleModel>(folder.file(unreadable)),
                     std::filesystem::filesystem_error)
            << unreadable;
    }
}

} // namespace
} // namespace skyloom
