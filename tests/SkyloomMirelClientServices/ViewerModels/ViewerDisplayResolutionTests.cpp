/*
 * Pins down the JSON form and the text form of a display resolution and its shared constants. A
 * missing or null size means automatic, a fixed size is an array of two numbers, and encoding
 * writes the size key in both cases. Decoding is lenient about the size being absent and about
 * extra keys, but strict about everything else.
 */
#include "ViewerModels/ViewerDisplayResolution.h"

#include "Utilities/JsonUtility.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

ViewerDisplayResolution decode(const std::string& text) {
    return JsonUtility::shared().decodeFromString<ViewerDisplayResolution>(text);
}

TEST(ViewerDisplayResolutionTests, SizeNullOrMissingDecodesAsAutomatic) {
    for (const auto* text :
         {R"({"Name":"Adapt automatically","Tag":0,"Size":null})", R"({"Name":"Adapt automatically","Tag":0})",
          R"({"Tag":0,"Name":"Adapt automatically","Extra":[1,2,3]})"}) {
        const auto resolution = decode(text);
        EXPECT_TRUE(resolution.isAutomatic()) << text;
        EXPECT_EQ(resolution.name(), "Adapt automatically") << text;
        EXPECT_EQ(resolution.tag(), 0) << text;
    }
}

TEST(ViewerDisplayResolutionTests, FixedSizeRoundTrips) {
    const auto resolution = decode(R"({"Name":"1920 x 1080","Tag":4,"Size":[1920,1080]})");
    ASSERT_TRUE(resolution.size());
    EXPECT_EQ(*resolution.size(), (ViewerSize{1920, 1080}));
    EXPECT_EQ(resolution.tag(), 4);
    // Sizes are held as fractional numbers, so 1920 prints as 1920.0 here although the JSON above
    // has a plain integer.
    EXPECT_EQ(resolution.description(), "{name: 1920 x 1080, tag: 4, size:(1920.0, 1080.0)}");

    const auto again = decode(JsonUtility::shared().encodeToString(resolution));
    EXPECT_EQ(again.name(), "1920 x 1080");
    EXPECT_EQ(again.tag(), 4);
    EXPECT_EQ(again.size(), resolution.size());
}

TEST(ViewerDisplayResolutionTests, EncodingAlwaysWritesSize) {
    const auto json = nlohmann::json(ViewerDisplayResolution::automatic());
    // Comparing parsed JSON ignores key order but not a missing key, so leaving Size out would
    // fail here even though decoding accepts it.
    EXPECT_EQ(json, nlohmann::json::parse(R"({"Name":"Adapt automatically","Tag":0,"Size":null})"));
    EXPECT_EQ(ViewerDisplayResolution::automatic().description(), "{name: Adapt automatically, tag: 0, size:(nil)}");
}

TEST(ViewerDisplayResolutionTests, MalformedObjectsFailToDecode) {
    // In order: no Tag, no Name, Tag as text, one number, three numbers, an object as size,
    // numbers as text, an array instead of an object, and broken JSON. All must surface as the
    // same exception type.
    for (const auto* text : {R"({"Name":"x","Size":null})", R"({"Tag":1})", R"({"Name":"x","Tag":"1"})",
                             R"({"Name":"x","Tag":1,"Size":[1]})", R"({"Name":"x","Tag":1,"Size":[1,2,3]})",
                             R"({"Name":"x","Tag":1,"Size":{"width":1,"height":2}})",
                             R"({"Name":"x","Tag":1,"Size":["1","2"]})", R"([])", "{"}) {
        EXPECT_THROW(decode(text), JsonSerializationError) << text;
    }
}

TEST(ViewerDisplayResolutionTests, SharedConstants) {
    EXPECT_EQ(&ViewerDisplayResolution::automatic(), &ViewerDisplayResolution::automatic());
    const auto& sizes = ViewerDisplayResolution::supportedResolutions();
    ASSERT_EQ(sizes.size(), 7u);
    EXPECT_EQ(sizes.front(), (ViewerSize{800, 600}));
    EXPECT_EQ(sizes.back(), (ViewerSize{4096, 2160}));
    // Compares addresses: the default window size is the second entry of the list itself, so
    // reordering the list or inserting before it changes the default.
    EXPECT_EQ(&ViewerDisplayResolution::defaultWindowContentSize(), &sizes[1]);
    EXPECT_EQ(ViewerDisplayResolution::defaultWindowContentSize(), (ViewerSize{1024, 768}));
}

TEST(ViewerDisplayResolutionTests, SizeTextKeepsOneFractionalDigitAtLeast) {
    EXPECT_EQ((ViewerSize{0, 0}).description(), "(0.0, 0.0)");
    // Whole numbers gain ".0", while 720.25 keeps both of its digits, so the text is not rounded
    // to one place.
    EXPECT_EQ((ViewerSize{1280.5, 720.25}).description(), "(1280.5, 720.25)");
}

} // namespace
} // namespace skyloom
