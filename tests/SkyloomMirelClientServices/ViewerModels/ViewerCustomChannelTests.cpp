/*
 * Checks that a channel is described as namespace.name, survives JSON whatever the key order, and
 * is rejected when a field is missing or mistyped.
 */
#include "ViewerModels/ViewerCustomChannel.h"

#include "Utilities/JsonUtility.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

TEST(ViewerCustomChannelTests, DescriptionAndJson) {
    const ViewerCustomChannel channel{"quasel", "QuaselMessageChannel"};
    EXPECT_EQ(channel.description(), "quasel.QuaselMessageChannel");
    EXPECT_EQ(nlohmann::json(channel),
              nlohmann::json::parse(R"({"namespace":"quasel","name":"QuaselMessageChannel"})"));

    // The keys are in reverse order here, so "a.b" shows that fields are matched by key and not by
    // position.
    const auto decoded = JsonUtility::shared().decodeFromString<ViewerCustomChannel>(R"({"name":"b","namespace":"a"})");
    EXPECT_EQ(decoded.description(), "a.b");
    for (const auto* text : {R"({"name":"b"})", R"({"namespace":"a"})", R"({"namespace":1,"name":"b"})"}) {
        EXPECT_THROW(JsonUtility::shared().decodeFromString<ViewerCustomChannel>(text), JsonSerializationError) << text;
    }
}

} // namespace
} // namespace skyloom
