/*
 * Checks UserDefaults against real INI files in a temporary folder: values read from text written
 * beforehand, changes passing between two objects open on the same path, and the location of the
 * standard file.
 */
#include "Utilities/UserDefaults.h"

#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

// A file as an earlier run left it: INI holds Booleans as the texts true/false.
TEST(UserDefaultsTests, ReadsBooleansAndTextsBackFromTheFile) {
    test::TemporaryFolder folder;
    const auto file = folder.file("UserDefaults.ini");
    test::writeFile(file, "[General]\nOn=true\nOff=false\nName=\"Cam, Front\"\nEmpty=\n");

    UserDefaults store(file);
    EXPECT_EQ(store.boolValue("On"), true);
    EXPECT_EQ(store.boolValue("Off"), false);
    EXPECT_EQ(store.stringValue("Name"), "Cam, Front");
    // A key with nothing after its equals sign is present with empty text, unlike a missing key,
    // which gives nullopt.
    EXPECT_EQ(store.stringValue("Empty"), "");
    EXPECT_TRUE(store.contains("Empty"));
    EXPECT_EQ(store.boolValue("Missing"), std::nullopt);
    EXPECT_EQ(store.stringValue("Missing"), std::nullopt);
}

TEST(UserDefaultsTests, InstancesOnOneFileShareChangesAtOnce) {
    test::TemporaryFolder folder;
    const auto file = folder.file("UserDefaults.ini");
    UserDefaults writer(file);
    UserDefaults reader(file);
    writer.setValue("Flag", true);
    // Nothing is saved or reloaded between the write and this read, so the reader must see the
    // change without any call of its own.
    EXPECT_EQ(reader.boolValue("Flag"), true);
    writer.removeValue("Flag");
    EXPECT_FALSE(reader.contains("Flag"));
}

TEST(UserDefaultsTests, StandardFileIsInTheApplicationConfigFolder) {
    const auto file = UserDefaults::standardFile();
    EXPECT_EQ(file.filename(), "UserDefaults.ini");
    EXPECT_EQ(file.parent_path().filename(), "SkyloomTests");
}

} // namespace
} // namespace skyloom
