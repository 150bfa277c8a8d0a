/*
 * Checks the text and JSON forms of a custom channel: the description joins namespace and name
 * with a dot, and decoding accepts empty strings and unknown members but no missing or mistyped
 * ones.
 */
#include "Configuration/ProtocolCustomChannel.h"
#include "Utilities/JsonUtility.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

TEST(ProtocolCustomChannelTests, Description) {
    EXPECT_EQ(ProtocolCustomChannel("a", "b").description(), "a.b");
    EXPECT_EQ(ProtocolCustomChannel().description(), ".");
}

TEST(ProtocolCustomChannelTests, JsonRoundTrip) {
    const auto& json = JsonUtility::shared();
    const auto encoded = json.encodeToString(ProtocolCustomChannel("quasel", "QuaselMessageChannel"));
    // Compared as parsed JSON, so the order of the members and the spacing do not matter.
    EXPECT_EQ(nlohmann::json::parse(encoded),
              nlohmann::json({{"namespace", "quasel"}, {"name", "QuaselMessageChannel"}}));
    const auto decoded = json.decodeFromString<ProtocolCustomChannel>(R"({"name":"n","namespace":"","extra":1})");
    EXPECT_EQ(decoded.getNamespace(), "");
    EXPECT_EQ(decoded.getName(), "n");
}

TEST(ProtocolCustomChannelTests, DecodingNeedsBothMembersAsStrings) {
    // Missing members, a number, a null and an array must all throw, rather than decode to a
    // channel with default values.
    for (const char* text : {R"({"name":"n"})", R"({"namespace":"a"})", R"({"namespace":"a","name":3})",
                             R"({"namespace":null,"name":"n"})", R"(["a","b"])"}) {
        EXPECT_THROW(JsonUtility::shared().decodeFromString<ProtocolCustomChannel>(text), JsonSerializationError)
            << text;
    }
}

} // namespace
} // namespace skyloom
