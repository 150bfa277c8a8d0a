/*
 * Checks the About window through its controller: the version line, the three agreement links, and
 * the button for third-party notices. Every controller is asked for its window before its labels,
 * text or buttons are used, an order new tests should keep. A link travels from the text through
 * UIUtility to a recording opener, and the button's click travels through the client manager to a
 * fake window manager, so no browser or second window is opened.
 */
#include "Windows/AboutAppWindowController.h"

#include "Constants/K.h"
#include "Quorvex_Skyloom_2_0/Windows/WindowTestDoubles.h"
#include "Quorvex_Skyloom_2_0/Utilities/RecordingUrlOpener.h"
#include "TestSupport/CapturedLog.h"
#include "Utilities/UIUtility.h"
#include "Windows/AddressNotice.h"

#include <QMessageBox>
#include <QTest>

#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace skyloom {
namespace {

using testing::Return;

// Every anchor of the document: its href and the text it covers.
std::vector<std::pair<std::string, std::string>> anchors(const QTextDocument& document) {
    std::vector<std::pair<std::string, std::string>> found;
    for (auto block = document.begin(); block.isValid(); block = block.next()) {
        // A fragment is a run of text in one format, so a link formatted in two ways would be
        // reported twice and fail the exact comparison in the test of the links.
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const auto format = fragment.fragment().charFormat();
            if (format.isAnchor()) {
                found.emplace_back(format.anchorHref().toStdString(), fragment.fragment().text().toStdString());
            }
        }
    }
    return found;
}

// The build version is appended as it stands: an empty one leaves "Version " with its trailing
// space, and a leading space gives two in a row. Accessible names must equal the visible texts, so
// a screen reader gets the same words.
TEST(AboutAppWindowTests, VersionLineIsVersionAndTheBuildVersionAlsoWhenEmpty) {
    const std::pair<std::string, std::string> cases[] = {
        {"2.0.0", "Version 2.0.0"}, {"", "Version "}, {" 2.1 beta", "Version  2.1 beta"}};
    for (const auto& [buildVersion, expected] : cases) {
        AboutAppWindowController controller(nullptr, buildVersion);
        ASSERT_NE(controller.getWindow(), nullptr);
        EXPECT_EQ(controller.appVersion(), expected);
        EXPECT_EQ(controller.lblVersion()->text().toStdString(), expected);
        EXPECT_EQ(controller.lblVersion()->accessibleName(), controller.lblVersion()->text());
        EXPECT_EQ(controller.lblCopyright()->accessibleName(), controller.lblCopyright()->text());
        EXPECT_EQ(controller.btnThirdPartyNotices()->accessibleName(), controller.btnThirdPartyNotices()->text());
    }
}

// The links are anchors of their own phrases, not positions in a text that
// could change under them.
TEST(AboutAppWindowTests, TheThreeLinksCoverExactlyTheirPhrasesAndPointAtTheFixedPages) {
    AboutAppWindowController controller(nullptr, "2.0.0");
    controller.getWindow();
    const auto* text = controller.eulaText();
    EXPECT_TRUE(text->isReadOnly());
    const std::vector<std::pair<std::string, std::string>> expected{
        {K::customerAgreementUrl()->toString().toStdString(), "the Customer Agreement"},
        {K::serviceTermsUrl()->toString().toStdString(), "the Service Terms"},
        {K::privacyUrl()->toString().toStdString(), "the Privacy Notice"},
    };
    // Compares the whole list, so an additional link, a different order or a phrase one character
    // too long fails as well.
    EXPECT_EQ(anchors(*text->document()), expected);
    for (const auto& [href, phrase] : expected) {
        EXPECT_EQ(href.rfind("https://", 0), 0U) << href;
    }
}

// An agreement link goes through the client's opener: with no browser to take it, the user is given the address
// to copy rather than nothing at all.
TEST(AboutAppWindowTests, AnAgreementLinkNoBrowserTookShowsItsAddressToCopy) {
    // The current notice is shared across the process, so one left by an earlier test could be
    // mistaken for the answer to this click.
    if (auto* earlier = AddressNotice::current()) {
        earlier->close();
    }
    auto opener = std::make_shared<test::RecordingUrlOpener>();
    opener->accepts = false;
    AboutAppWindowController controller(nullptr, "2.0.0");
    controller.setUIUtility(std::make_shared<UIUtility>(opener, "/nonexistent/UserDefaults.ini"));
    controller.getWindow()->show();
    auto* text = controller.eulaText();
    // Follows the link by keyboard: Tab selects the first anchor of the text browser, the Customer
    // Agreement, and Return activates it. The window is shown beforehand so that the text can take
    // the focus.
    text->setFocus();
    QTest::keyClick(text, Qt::Key_Tab);
    QTest::keyClick(text, Qt::Key_Return);

    // Fully encoded, the form in which the opener and the notice are expected to carry the
    // address.
    const auto agreement = K::customerAgreementUrl()->toString(QUrl::FullyEncoded).toStdString();
    EXPECT_EQ(opener->opened, std::vector<std::string>{agreement});
    auto* notice = AddressNotice::current();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->text().contains(QString::fromStdString(agreement))) << notice->text().toStdString();
    notice->close();
}

TEST(AboutAppWindowTests, NoticesButtonAsksTheWindowManagerAndLeavesTheAboutWindowOpen) {
    test::CapturedLog log;
    auto windowManager = std::make_shared<test::FakeClientWindowManager>();
    auto clientManager = std::make_shared<testing::NiceMock<test::MockClientManager>>();
    // The nice mock keeps quiet about calls without an expectation; only the way to the window
    // manager is set up.
    ON_CALL(*clientManager, skyloomClientWindowManager()).WillByDefault(Return(windowManager));

    AboutAppWindowController controller(clientManager, "2.0.0");
    controller.getWindow()->show();
    controller.btnThirdPartyNotices()->click();
    EXPECT_TRUE(controller.getWindow()->isVisible());
    EXPECT_EQ(windowManager->thirdPartyNoticesShown, 1);

    // Without a client manager the click has nobody to ask, and the expected outcome is a log line
    // rather than a crash.
    AboutAppWindowController unconfigured(nullptr, "2.0.0");
    unconfigured.getWindow();
    unconfigured.btnThirdPartyNotices()->click();
    EXPECT_NE(log.text().find("Skyloom Client Manager is nil."), std::string::npos);
}

} // namespace
} // namespace skyloom
