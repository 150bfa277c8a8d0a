/*
 * Checks the text and the view that the notices controller makes from a property list of licences.
 * Two tests set up a list in a temporary folder before they build a controller on a reader for
 * that folder. The last one skips the controller and reads the list that ships with the
 * application.
 */
#include "Windows/ThirdPartyNoticesWindowController.h"

#include "Quorvex_Skyloom_2_0/Windows/LicenceListEntry.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/TemporaryFolder.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace skyloom {
namespace {

using test::licenceListEntry;

// The items go in unescaped, so each one must already be well-formed XML.
void writeList(const test::TemporaryFolder& folder, const std::string& items) {
    test::writeFile(folder.file("allLicenses.plist"),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>" + items +
                        "</array></plist>\n");
}

std::string resources(const test::TemporaryFolder& folder) {
    return folder.path().string() + "/";
}

TEST(ThirdPartyNoticesWindowTests, EntriesInTitleOrderEachFollowedByTheSeparator) {
    test::TemporaryFolder folder;
    // The entries are written out of title order, so simply keeping the order of the list would
    // fail the test.
    writeList(folder, licenceListEntry("zlib", "Z terms") + licenceListEntry("Qt", "Q terms\n  indented") +
                          licenceListEntry("qt-extra", "q terms"));
    ThirdPartyNoticesWindowController controller{AcknowledgementsReader(resources(folder))};
    const std::string separator = "---------------------------------------------- \n \n";
    EXPECT_EQ(controller.getAcknowledgementString(), " \n \nQt \n \nQ terms\n  indented" + separator +
                                                         " \n \nqt-extra \n \nq terms" + separator +
                                                         " \n \nzlib \n \nZ terms" + separator)
        << "capitals sort first; licence texts are kept as written";
}

TEST(ThirdPartyNoticesWindowTests, MissingOrMalformedListShowsAnEmptyReadOnlyView) {
    test::CapturedLog log;
    test::TemporaryFolder folder;
    // An empty string means that no file is written. That case must come first, because the folder
    // is shared and a list written by one case is still there for the next.
    const std::pair<const char*, std::string> lists[] = {
        {"no list", ""},
        {"not a property list", "<html/>"},
        {"an entry without a licence", "<?xml version=\"1.0\"?><plist><array><dict><key>title</key>"
                                       "<string>A</string></dict></array></plist>"},
        {"a dictionary at the root", "<?xml version=\"1.0\"?><plist><dict/></plist>"},
    };
    for (const auto& [name, content] : lists) {
        if (!content.empty()) {
            test::writeFile(folder.file("allLicenses.plist"), content);
        }
        ThirdPartyNoticesWindowController controller{AcknowledgementsReader(resources(folder))};
        ASSERT_NE(controller.getWindow(), nullptr);
        EXPECT_EQ(controller.getWindow(), controller.getWindow()) << "one window per controller";
        const auto* view = controller.txtThirdPartyNotices();
        EXPECT_TRUE(view->toPlainText().isEmpty()) << name;
        EXPECT_TRUE(view->isReadOnly()) << name;
        EXPECT_EQ(view->textInteractionFlags(), Qt::NoTextInteraction) << name;
    }
    // Looked up once after the loop, so it shows that at least one of the four cases logged the
    // line.
    EXPECT_NE(log.text().find("Getting all the Acknowledgements for the app."), std::string::npos);
}

TEST(ThirdPartyNoticesWindowTests, ShippedListNamesTheLinkedLibrariesWithTheirLicences) {
    const auto entries = AcknowledgementsReader().read("allLicenses");
    std::vector<std::string> titles;
    for (const auto& acknowledgement : entries) {
        titles.push_back(acknowledgement.title);
        EXPECT_GT(acknowledgement.license.size(), 500U) << acknowledgement.title << " carries its full licence";
        EXPECT_NE(acknowledgement.license.find("opyright"), std::string::npos) << acknowledgement.title;
    }
    // Titles are ordered by character code: "Qt" comes before "fmt" because capitals precede small
    // letters. A library added to the shipped list must be added here too.
    EXPECT_EQ(titles, (std::vector<std::string>{"Apache Thrift", "JSON for Modern C++", "OpenSSL", "Qt", "fmt",
                                                "libcurl", "pugixml", "spdlog"}));
}

} // namespace
} // namespace skyloom
