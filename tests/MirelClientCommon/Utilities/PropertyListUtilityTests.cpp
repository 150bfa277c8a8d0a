#include "Utilities/PropertyListUtility.h"

#include "TestSupport/TemporaryFolder.h"
#include "MirelClientCommon/Utilities/SampleModel.h"

#include <gtest/gtest.h>

#include <limits>

namespace skyloom {
namespace {

using test::SampleModel;

SampleModel fullSample() {
    SampleModel sample;
    sample.name = "  spaced <&> name  ";
    sample.flag = false;
    sample.port = 8443;
    sample.ratio = 0.25;
    sample.tags = std::vector<std::string>{"a", "", "c"};
    return sample;
}

void expectSameFields(const SampleModel& actual, const SampleModel& expected) {
    EXPECT_EQ(actual.name, expected.name);
    EXPECT_EQ(actual.flag, expected.flag);
    EXPECT_EQ(actual.port, expected.port);
    EXPECT_EQ(actual.ratio, expected.ratio);
    EXPECT_EQ(actual.tags, expected.tags);
}

TEST(PropertyListUtilityTests, SaveAndLoadRoundTripInTheDocumentsFolder) {
    test::TemporaryFolder documents;
    const PropertyListUtility store(documents.path(), documents.path().string() + "/no-bundle/");

    EXPECT_EQ(store.url("Settings"), documents.file("Settings.plist"));
    EXPECT_FALSE(store.exists("Settings"));
    EXPECT_FALSE(store.load<SampleModel>("Settings").has_value());

    ASSERT_TRUE(store.save(fullSample(), "Settings"));
    EXPECT_TRUE(store.exists("Settings"));
    expectSameFields(*store.load<SampleModel>("Settings"), fullSample());

    SampleModel changed;
    changed.port = 1;
    ASSERT_TRUE(store.save(changed, "Settings"));
    expectSameFields(*store.load<SampleModel>("Settings"), changed);
}

TEST(PropertyListUtilityTests, SaveReportsTheRealOutcome) {
    test::TemporaryFolder folder;
    const PropertyListUtility missingFolder(folder.file("absent"));
    EXPECT_FALSE(missingFolder.save(fullSample(), "Settings"));
    EXPECT_FALSE(missingFolder.exists("Settings"));

    const PropertyListUtility store(folder.path());
    SampleModel notFinite;
    notFinite.ratio = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(store.save(notFinite, "Settings"));
    EXPECT_FALSE(store.exists("Settings"));

    // A value that cannot be written leaves the stored file as it was.
    ASSERT_TRUE(store.save(fullSample(), "Settings"));
    EXPECT_FALSE(store.save(notFinite, "Settings"));
    expectSameFields(*store.load<SampleModel>("Settings"), fullSample());
}

TEST(PropertyListUtilityTests, LoadSeedsAMissingFileFromTheBundle) {
    test::TemporaryFolder documents;
    test::TemporaryFolder bundle;
    test::writeFile(bundle.file("Seed.plist"), R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>name</key>
	<string>seeded</string>
	<key>tags</key>
	<array><string>x</string></array>
	<key>flag</key>
	<true/>
	<key>port</key>
	<integer>80</integer>
</dict>
</plist>
)");
    test::writeFile(bundle.file("Broken.plist"), "<plist><dict><key>name</key></dict></plist>");
    const PropertyListUtility store(documents.path(), bundle.path().string() + "/");

    const auto loaded = store.load<SampleModel>("Seed");
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->name, "seeded");
    EXPECT_EQ(loaded->tags, std::vector<std::string>{"x"});
    EXPECT_EQ(loaded->flag, true);
    EXPECT_EQ(loaded->port, 80);
    EXPECT_TRUE(store.exists("Seed"));

    EXPECT_FALSE(store.load<SampleModel>("Broken").has_value());
    EXPECT_FALSE(store.copyFromBundle("Absent"));
}

} // namespace
} // namespace skyloom
