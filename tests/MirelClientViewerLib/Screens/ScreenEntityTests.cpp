/*
 * Covers the screen entity as a value: how rotation is derived from a frame, how the entity passes
 * through JSON, and how copies and comparisons behave. JSON is central, since cloning and the
 * description both depend on it and fail when a value can't be written. The last test covers the
 * shared empty entity, which must be the same object for each thread that asks.
 */
#include "Screens/ScreenEntity.h"

#include <gtest/gtest.h>

#include <thread>

namespace skyloom {
namespace {

// Rotation is a plain number here so that tests can pass values the enum lacks. A brace list whose
// pairs all start with a string becomes a JSON object, and the others become arrays, so the frame
// is written as [[-1920, 0], [1920, 1080]], origin first and then size.
nlohmann::json entityJson(int rotation) {
    return {{"screenName", "Left"},
            {"screenFrame", {{-1920.0, 0.0}, {1920.0, 1080.0}}},
            {"screenIsPrimary", false},
            {"screenRotation", rotation},
            {"screenScalingFactor", 2.0}};
}

TEST(ScreenEntityTests, RotationFollowsTheFrameShape) {
    // Only a frame taller than it is wide gives 90 degrees. A square and an empty frame both stay
    // at 0, so shape alone never yields 180 here.
    const std::vector<std::pair<ViewerRect, ScreenRotation>> cases{
        {{0, 0, 1080, 1920}, ScreenRotation::Degree90},
        {{0, 0, 1920, 1080}, ScreenRotation::Degree0},
        {{0, 0, 1200, 1200}, ScreenRotation::Degree0},
        {{}, ScreenRotation::Degree0},
    };
    for (const auto& [frame, rotation] : cases) {
        EXPECT_EQ(screenRotationForFrame(frame), rotation) << frame.width << "x" << frame.height;
    }
}

TEST(ScreenEntityTests, JsonRoundTripAndRejectedValues) {
    const ScreenEntity entity("Left", {-1920, 0, 1920, 1080}, false, ScreenRotation::Degree0, 2.0);
    EXPECT_EQ(nlohmann::json(entity), entityJson(0));

    // The stored number 2 decodes to 180 degrees although the wide frame would suggest 0, so
    // decoding keeps the stored rotation and doesn't derive it from the shape.
    const auto degree180 = JsonUtility::shared().decodeFromString<ScreenEntity>(entityJson(2).dump());
    EXPECT_EQ(degree180.screenRotation, ScreenRotation::Degree180);
    EXPECT_TRUE(degree180.hasSameFrame(entity));
    EXPECT_EQ(degree180.screenScalingFactor, 2.0);

    auto missingKey = entityJson(0);
    missingKey.erase("screenIsPrimary");
    auto shortFrame = entityJson(0);
    shortFrame["screenFrame"] = {{0.0, 0.0}, {1920.0}};
    auto textScale = entityJson(0);
    textScale["screenScalingFactor"] = "2";
    // Rejected are rotation numbers outside the enum, a missing key, a size with one number
    // instead of two, and a scale given as text, which is not converted. All must surface as the
    // same error type.
    for (const auto& bad : {entityJson(4), entityJson(-1), missingKey, shortFrame, textScale}) {
        EXPECT_THROW(JsonUtility::shared().decodeFromString<ScreenEntity>(bad.dump()), JsonSerializationError)
            << bad.dump();
    }
}

TEST(ScreenEntityTests, CloneIsSeparateAndDescriptionIsTheJson) {
    ScreenEntity entity("Built-in", {0, 0, 1920, 1080}, true, ScreenRotation::Degree0, 2.0);
    auto copy = entity.clone();
    // Moving the origin keeps the size, and the original entity must not move with its copy.
    copy.setOrigin(-1920, 0);
    EXPECT_EQ(copy.screenFrame, (ViewerRect{-1920, 0, 1920, 1080}));
    EXPECT_EQ(entity.screenFrame, (ViewerRect{0, 0, 1920, 1080}));
    // Parsing both sides keeps the check independent of spacing and key order.
    EXPECT_EQ(nlohmann::json::parse(entity.description()), nlohmann::json(entity));

    // A value JSON cannot carry: the description says so, and a copy fails
    // (its error message asks for that same description).
    entity.screenScalingFactor = std::numeric_limits<double>::infinity();
    EXPECT_EQ(entity.description(), "<description.failed!>");
    EXPECT_THROW(entity.clone(), JsonSerializationError);
}

TEST(ScreenEntityTests, SameFrameComparesOnlyTheFrame) {
    const ScreenEntity left("A", {0, 0, 1920, 1080}, true, ScreenRotation::Degree0, 1.0);
    // Name, primary flag, rotation and scale all differ here, yet the frames count as the same.
    EXPECT_TRUE(left.hasSameFrame(ScreenEntity("B", {0, 0, 1920, 1080}, false, ScreenRotation::Degree90, 2.0)));
    // One unit of height, or of x in the next check, is enough to make frames differ.
    EXPECT_FALSE(left.hasSameFrame(ScreenEntity("A", {0, 0, 1920, 1081}, true, ScreenRotation::Degree0, 1.0)));
    EXPECT_FALSE(left.hasSameFrame(ScreenEntity("A", {1, 0, 1920, 1080}, true, ScreenRotation::Degree0, 1.0)));
}

TEST(ScreenEntityTests, EmptyIsOneSharedInstanceEvenAcrossThreads) {
    const ScreenEntity* fromWorker = nullptr;
    // The worker and the main thread may both make the first call at the same time, and must still
    // get one instance.
    std::thread worker([&fromWorker] { fromWorker = ScreenEntity::empty().get(); });
    const auto& empty = ScreenEntity::empty();
    // Joining first makes the worker's write visible; reading the pointer earlier would be a data
    // race.
    worker.join();
    EXPECT_EQ(fromWorker, empty.get());
    EXPECT_EQ(ScreenEntity::empty(), empty);
    EXPECT_EQ(empty->getName(), "Empty");
    EXPECT_EQ(empty->screenFrame, ViewerRect{});
    EXPECT_FALSE(empty->screenIsPrimary);
    EXPECT_EQ(empty->screenRotation, ScreenRotation::Degree0);
    EXPECT_EQ(empty->screenScalingFactor, 1.0);
}

} // namespace
} // namespace skyloom
