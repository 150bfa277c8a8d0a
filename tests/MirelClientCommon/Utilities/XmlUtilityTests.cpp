/*
 * Exercises XmlUtility with SampleModel in both directions: encoding to text and back, decoding
 * hand-written documents, reading from files, and reporting errors. A document has a Container
 * root around one dict, in which each key element is followed by its value element. Failed
 * encoding and decoding surface as XmlSerializationError with a kind, while a missing file
 * surfaces as filesystem_error.
 */
#include "Utilities/XmlUtility.h"

#include "TestSupport/TemporaryFolder.h"
#include "MirelClientCommon/Utilities/SampleModel.h"

#include <gtest/gtest.h>

#include <limits>

namespace skyloom {
namespace {

using test::SampleModel;

TEST(XmlUtilityTests, RoundTripsUnderTheContainerRoot) {
    SampleModel sample;
    // These markup characters must be escaped on the way out and restored on the way in, or the
    // name comparison below fails.
    sample.name = "a <b> & c";
    sample.port = 443;
    sample.tags = std::vector<std::string>{"x", "y"};

    const auto xml = XmlUtility::shared().encodeToString(sample);
    EXPECT_NE(xml.find("<Container>"), std::string::npos) << xml;
    const auto decoded = XmlUtility::shared().decodeFromString<SampleModel>(xml);
    EXPECT_EQ(decoded.name, sample.name);
    EXPECT_EQ(decoded.port, sample.port);
    EXPECT_EQ(decoded.tags, sample.tags);
    EXPECT_FALSE(decoded.flag);
}

TEST(XmlUtilityTests, DecodingTrimsWhiteSpaceAroundValues) {
    // Keys are trimmed as well as values, so " name " still finds its field. Only the outer white
    // space goes: the space between x and y stays.
    const auto decoded =
        XmlUtility::shared().decode<SampleModel>("<Container><dict><key> name </key><string>\n  x y \n</string>"
                                                 "<key>port</key><integer> 8 </integer></dict></Container>");
    EXPECT_EQ(decoded.name, "x y");
    EXPECT_EQ(decoded.port, 8);
}

TEST(XmlUtilityTests, FailuresCarryTheirDescriptions) {
    SampleModel notFinite;
    notFinite.ratio = std::numeric_limits<double>::quiet_NaN();
    try {
        (void)XmlUtility::shared().encode(notFinite);
        // Reached only if encode returns normally; without it the test would pass, since the
        // checks in the catch block would just be skipped.
        ADD_FAILURE() << "NaN encoded";
    } catch (const XmlSerializationError& error) {
        EXPECT_EQ(error.kind(), XmlSerializationError::Kind::EncodeFailed);
        EXPECT_STREQ(error.what(), "Encoding <SampleModel.description.failed!> as XML data failed");
    }

    // In order: a wrong root, a Container that is not closed, text where port needs an integer,
    // and two dicts under one root.
    for (const char* bad : {"<Other><dict/></Other>", "<Container><dict><key>port</key><string>1</string></dict>",
                            "<Container><dict><key>port</key><string>1</string></dict></Container>",
                            "<Container><dict/><dict/></Container>"}) {
        try {
            (void)XmlUtility::shared().decode<SampleModel>(bad);
            ADD_FAILURE() << "decoded: " << bad;
        } catch (const XmlSerializationError& error) {
            EXPECT_EQ(error.kind(), XmlSerializationError::Kind::DecodeFailed) << bad;
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test that leaves the rest of the message open.
            EXPECT_EQ(std::string(error.what()).rfind("Decoding from XML data failed: ", 0), 0u) << bad;
        }
    }
}

TEST(XmlUtilityTests, DecodeFromFileGivesNoValueForAnEmptyContainer) {
    test::TemporaryFolder folder;
    test::writeFile(folder.file("empty.xml"), "<Container/>");
    EXPECT_FALSE(XmlUtility::shared().decodeFromFile<SampleModel>(folder.file("empty.xml")).has_value());
    EXPECT_THROW((void)XmlUtility::shared().decodeFromFile<SampleModel>(folder.file("missing.xml")),
                 std::filesystem::filesystem_error);
}

} // namespace
} // namespace skyloom
