/*
 * Checks how version texts are ordered and how an update feed is read and chosen from. Feeds are
 * parsed from text held in the tests, so no network is involved. The chain under test runs from
 * Appcast::parse, which turns XML into items or throws UpdateError, to Appcast::bestUpdate, which
 * picks one item above the running version or returns nothing.
 */
#include "Appcast.h"
#include "Platform/SoftwareUpdate/FeedFixtures.h"
#include "UpdateError.h"
#include "VersionComparator.h"

#include <gtest/gtest.h>

namespace softwareupdate {
namespace {

TEST(VersionComparatorTest, OrdersVersionTexts) {
    struct Case {
        std::string a;
        std::string b;
        int expected;
    };
    // Parts compare as numbers: 2.0.10 is above 2.0.9 because 10 > 9, though plain text order
    // would say the reverse. Missing parts count as zero, so 2.0 equals 2.0.0 and an empty text
    // equals 0, while a suffix such as b2 or -rc1 ranks below the bare version.
    const std::vector<Case> cases = {{"2.0.10", "2.0.9", 1},  {"2.0", "2.0.0", 0},    {"2.1b2", "2.1", -1},
                                     {"2.1b2", "2.1b10", -1}, {"2.1a9", "2.1b1", -1}, {"10.0", "9.9.9", 1},
                                     {"1.0-rc1", "1.0", -1},  {"3", "2.99", 1},       {"", "0", 0},
                                     {"2.0.0", "2.0.1", -1}};
    for (const auto& c : cases) {
        const auto result = VersionComparator::compare(c.a, c.b);
        // Reduces the result to -1, 0 or 1, so compare may return any number of the right sign.
        EXPECT_EQ((result > 0) - (result < 0), c.expected) << c.a << " vs " << c.b;
        // Swapping the arguments must flip the sign, or sorting by this order would be
        // inconsistent.
        const auto reverse = VersionComparator::compare(c.b, c.a);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(AppcastTest, ReadsItemsAndPicksTheNewestAboveTheRunningVersion) {
    // The newest entry stands in the middle, so taking simply the first or the last item would
    // fail.
    const auto items = Appcast::parse(
        skyloom::test::feedOffering({{"2.0.9", "", ""},
                                     {"2.0.10", "https://notes.example/2.0.10.txt", "https://www.example/release"},
                                     {"1.9", "", ""}}));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].releaseNotesURL, "https://notes.example/2.0.10.txt");
    EXPECT_EQ(items[1].infoURL, "https://www.example/release");
    EXPECT_EQ(items[1].displayVersionString, "2.0.10");
    EXPECT_EQ(items[0].releaseNotesURL, std::nullopt);

    EXPECT_EQ(Appcast::bestUpdate(items, "2.0.0")->versionString, "2.0.10");
    // An equal version is no update: only a strictly higher one is offered.
    EXPECT_EQ(Appcast::bestUpdate(items, "2.0.10"), std::nullopt);
    EXPECT_EQ(Appcast::bestUpdate(items, "3.0"), std::nullopt);
}

TEST(AppcastTest, RefusesDocumentsThatAreNotUpdateFeeds) {
    const std::vector<std::string> documents = {
        "<rss><channel><item>",                                                             // not well-formed
        "<html><body>Not found</body></html>",                                              // no channel
        R"(<rss version="2.0"><channel><item><version>9</version></item></channel></rss>)", // no namespace
    };
    for (const auto& document : documents) {
        try {
            Appcast::parse(document);
            // Reached only when parse returns without throwing.
            ADD_FAILURE() << "accepted: " << document;
        } catch (const UpdateError& error) {
            EXPECT_EQ(error.code(), FeedParseError);
        }
    }
}

TEST(AppcastTest, SkipsItemsWithoutAVersionAndReadsTheNamespaceByItsAddress) {
    // The prefix is u here and up in feedOffering, both bound to the same URN. The 9.9 belongs to
    // another namespace, so its item counts as having no version. The spaces around 2.5 must be
    // trimmed.
    const std::string xml = R"(<rss version="2.0" xmlns:other="urn:elsewhere" xmlns:u="urn:skyloom:update"><channel>
        <item><title>no version</title><other:version>9.9</other:version></item>
        <item><u:version> 2.5 </u:version><u:shortVersionString>2.5 (Spring)</u:shortVersionString></item>
        </channel></rss>)";
    const auto items = Appcast::parse(xml);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].versionString, "2.5");
    EXPECT_EQ(items[0].displayVersionString, "2.5 (Spring)");
}

} // namespace
} // namespace softwareupdate
