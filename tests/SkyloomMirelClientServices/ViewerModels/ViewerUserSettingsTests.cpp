/*
 * Checks the record holding all viewer settings, and the streaming mode parser. Decoding the
 * record needs each of its keys with the right type and ignores unknown ones. The streaming mode
 * is plain text in the record, and the separate parser turns text into a mode or reports no match.
 */
#include "ViewerModels/ViewerDisplayStreamingMode.h"
#include "ViewerModels/ViewerUserSettings.h"

#include "Utilities/JsonUtility.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

// Shared by the round trip and the strictness test. The latter derives its broken inputs from
// these eight keys, so a new required field has to be added here to be covered.
const char* const fullSettings = R"({
    "RememberAVSettingsForEachSession": true, "MicrophoneEnabled": true, "WebcamEnabled": false,
    "LastActiveWebcamName": "Front Camera",
    "DisplayResolution": {"Name": "1280 x 720", "Tag": 3, "Size": [1280, 720]},
    "DisplayStreamingMode": "BestResponsiveness",
    "KeyboardOptionKeyAsAltKeySetting": false, "KeyboardCommandKeyAsControlKeySetting": true})";

TEST(ViewerUserSettingsTests, FreshRecordHasTheDocumentedValues) {
    const ViewerUserSettings settings;
    EXPECT_FALSE(settings.RememberAVSettingsForEachSession);
    EXPECT_FALSE(settings.MicrophoneEnabled);
    EXPECT_FALSE(settings.WebcamEnabled);
    EXPECT_EQ(settings.LastActiveWebcamName, "");
    EXPECT_TRUE(settings.DisplayResolution.isAutomatic());
    EXPECT_EQ(settings.DisplayResolution.name(), "Adapt automatically");
    // Empty here, not "BestQuality": a fresh record names no mode, and the parser test below shows
    // that empty text matches none.
    EXPECT_EQ(settings.DisplayStreamingMode, "");
    EXPECT_FALSE(settings.KeyboardOptionKeyAsAltKeySetting);
    EXPECT_FALSE(settings.KeyboardCommandKeyAsControlKeySetting);
}

TEST(ViewerUserSettingsTests, RoundTripsThroughJson) {
    const auto& json = JsonUtility::shared();
    const auto settings = json.decodeFromString<ViewerUserSettings>(fullSettings);
    // Decoded twice with one encoding between, so a field that the encoder dropped would make the
    // second decode throw.
    const auto again = json.decodeFromString<ViewerUserSettings>(json.encodeToString(settings));
    EXPECT_TRUE(again.RememberAVSettingsForEachSession);
    EXPECT_TRUE(again.MicrophoneEnabled);
    EXPECT_FALSE(again.WebcamEnabled);
    EXPECT_EQ(again.LastActiveWebcamName, "Front Camera");
    EXPECT_EQ(again.DisplayResolution.tag(), 3);
    EXPECT_EQ(again.DisplayResolution.size(), (ViewerSize{1280, 720}));
    EXPECT_EQ(again.DisplayStreamingMode, "BestResponsiveness");
    EXPECT_FALSE(again.KeyboardOptionKeyAsAltKeySetting);
    EXPECT_TRUE(again.KeyboardCommandKeyAsControlKeySetting);
}

TEST(ViewerUserSettingsTests, EveryKeyIsRequiredAndTyped) {
    const auto complete = nlohmann::json::parse(fullSettings);
    // Each of the eight keys is broken in two ways, giving 16 decodes that must fail. Every change
    // is made on a fresh copy, so exactly one thing is wrong at a time and the object being
    // iterated stays intact.
    for (const auto& [key, value] : complete.items()) {
        auto missing = complete;
        missing.erase(key);
        EXPECT_THROW(JsonUtility::shared().decodeFromString<ViewerUserSettings>(missing.dump()), JsonSerializationError)
            << "without " << key;
        auto mistyped = complete;
        // The replacement must differ in type from the original: text becomes the number 1, while
        // the booleans and the resolution object become the text "1".
        mistyped[key] = value.is_string() ? nlohmann::json(1) : nlohmann::json("1");
        EXPECT_THROW(JsonUtility::shared().decodeFromString<ViewerUserSettings>(mistyped.dump()),
                     JsonSerializationError)
            << "mistyped " << key;
    }
    auto extra = complete;
    extra["Unknown"] = 1;
    EXPECT_NO_THROW(JsonUtility::shared().decodeFromString<ViewerUserSettings>(extra.dump()));
}

TEST(ViewerUserSettingsTests, StreamingModeMatchesRawValuesExactly) {
    EXPECT_EQ(parseViewerDisplayStreamingMode("BestQuality"), ViewerDisplayStreamingMode::BestQuality);
    EXPECT_EQ(parseViewerDisplayStreamingMode("BestResponsiveness"), ViewerDisplayStreamingMode::BestResponsiveness);
    // Matching is exact: different case, a trailing space or empty text gives no mode rather than
    // a default.
    for (const auto* text : {"bestquality", "BESTQUALITY", "BestQuality ", ""}) {
        EXPECT_FALSE(parseViewerDisplayStreamingMode(text)) << text;
    }
}

} // namespace
} // namespace skyloom
