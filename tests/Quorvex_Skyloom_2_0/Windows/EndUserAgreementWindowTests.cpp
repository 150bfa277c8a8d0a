/*
 * Drives the licence agreement window through its real widgets and checks what comes out: the HTML
 * put together from a template and a licence list, the two stored choices, the request to
 * terminate and the links handed to the browser. The fixture gives a test its own folder for the
 * input files and the settings store. A test writes its files first, then makes the controller,
 * and calls window() or show() before it uses a control. Choices are read back from the store
 * file, not from the controller, so a choice that was merely remembered does not pass.
 */
#include "Windows/EndUserAgreementWindowController.h"

#include "Json/JsonConverterService.h"
#include "Localization/LocalizationUtility.h"
#include "Settings/SkyloomSettingsService.h"
#include "Settings/SkyloomUserSettingCategoryProvider.h"
#include "Quorvex_Skyloom_2_0/Windows/LicenceListEntry.h"
#include "Quorvex_Skyloom_2_0/Utilities/RecordingUrlOpener.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/ScopedConfigHome.h"
#include "TestSupport/TemporaryFolder.h"
#include "Utilities/UIUtility.h"
#include "Utilities/UserDefaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

namespace skyloom {
namespace {

using test::licenceListEntry;

// Four spaces, 46 dashes, then two line ends with a space before each, 54 characters in all. The
// assembled page is compared as a whole string, so the trailing blanks count.
const std::string kSeparator = "    " + std::string(46, '-') + " \n \n";

// What one licence adds to the template.
std::string expectedEntry(const std::string& title, const std::string& licence) {
    // Both arguments go in unchanged, so the caller passes them already escaped for HTML. The
    // entry begins by closing a div it never opened: the one the template leaves open, or the one
    // left open by the entry before. That is why the templates in these tests end with an open
    // div.
    return "    </div><div class=\"\"><strong>" + title +
           "</strong></div><div class=\"\">\n    </div><div class=\"\">" + licence + "</div><div class=\"\">\n" +
           kSeparator;
}

// Controllers made in one test share the folder, the store and the counter, so a loop over cases
// has to reset them itself.
class EndUserAgreementWindowTest : public testing::Test {
protected:
    // The text lands under the file name the controller looks for in its resource folder. The file
    // stays until the test ends, so a second controller reads the same template.
    void writeTemplate(const std::string& text) { test::writeFile(fFolder.file("EULA.html"), text); }
    // The items are raw XML and must be escaped by the caller. An empty string gives a well-formed
    // list without licences, and a second call replaces the first list.
    void writeLicences(const std::string& items) {
        test::writeFile(fFolder.file("allLicenses.plist"),
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>" + items +
                            "</array></plist>\n");
    }

    // Quit is given a counter in place of a real termination, so it can be clicked without ending
    // the test's application. The callback captures the fixture, so the controller must not
    // outlive the test.
    std::unique_ptr<EndUserAgreementWindowController> makeController(const std::string& version = "2.0.0") {
        auto controller = std::make_unique<EndUserAgreementWindowController>(
            EndUserAgreementWindowController::Resources{fFolder.path().string() + "/", version, [this] {
                                                            ++fTerminations;
                                                        }});
        controller->configure(nullptr, fUiUtility, fSettings);
        return controller;
    }

    // An empty result means that the key was never written, which the tests keep apart from a
    // stored false. A new UserDefaults is opened for each call so that it reads the file as it is
    // now.
    std::optional<bool> stored(const std::string& key) const { return UserDefaults(fStoreFile).boolValue(key); }

    test::CapturedLog fLog;
    test::TemporaryFolder fFolder;
    // Members are initialised in the order they are declared: the folder has to stay above this
    // path, and the path and the opener above the services built from them.
    std::filesystem::path fStoreFile = fFolder.file("UserDefaults.ini");
    std::shared_ptr<test::RecordingUrlOpener> fOpener = std::make_shared<test::RecordingUrlOpener>();
    std::shared_ptr<UIUtility> fUiUtility = std::make_shared<UIUtility>(fOpener, fStoreFile);
    std::shared_ptr<SkyloomSettingsService> fSettings = std::make_shared<SkyloomSettingsService>(
        std::make_shared<JsonConverterService>(), std::make_shared<SkyloomUserSettingCategoryProvider>(), fStoreFile);
    int fTerminations = 0;
};

// The list holds B, a, C and the page shows a, B, C. Sorting by character code would put the
// lower-case title last, since capitals come first in ASCII.
TEST_F(EndUserAgreementWindowTest, TemplateGetsTheVersionAndTheEscapedLicencesInCaseInsensitiveOrder) {
    writeTemplate("<html><body><p>{SkyloomClientVersion}</p><p>{SkyloomClientVersion}</p><div>");
    // Reading the list undoes its XML escaping, so the first title becomes a plain ampersand and
    // angle brackets, which have to be escaped again for HTML. The quotes stand bare in the list
    // and come out as entities, which shows that the text is not just copied through.
    writeLicences(licenceListEntry("B", "b terms") +
                  licenceListEntry("a &amp; &lt;b&gt;", "a {SkyloomClientVersion} &lt;a href=\"x\"&gt;") +
                  licenceListEntry("C", "line one\nline two"));
    // Both placeholders in the template are replaced but the one in the licence is not, so the
    // version must be filled in without touching the licence texts.
    EXPECT_EQ(makeController("2.0.1")->assembleEulaFile(),
              "<html><body><p>Version 2.0.1</p><p>Version 2.0.1</p><div>" +
                  expectedEntry("a &amp; &lt;b&gt;", "a {SkyloomClientVersion} &lt;a href=&quot;x&quot;&gt;") +
                  expectedEntry("B", "b terms") + expectedEntry("C", "line one\nline two") + "</body>\n</html>\n")
        << "titles and texts are escaped; a placeholder inside a licence stays";

    // Without licences only the closing tags follow the template, and an empty version still
    // leaves the word and its space.
    writeLicences("");
    EXPECT_EQ(makeController("")->assembleEulaFile(),
              "<html><body><p>Version </p><p>Version </p><div></body>\n</html>\n");
}

// Neither the template nor the licence list is written here, so the folder is empty when the page
// is assembled.
TEST_F(EndUserAgreementWindowTest, MissingTemplateShowsAnExplanationAndTheWindowStillWorks) {
    auto controller = makeController();
    const auto html = controller->assembleEulaFile();
    EXPECT_NE(html, "nil");
    EXPECT_NE(html.find("could not be loaded"), std::string::npos) << html;
    controller->window();
    controller->acceptButton()->click();
    EXPECT_EQ(stored("EndUserAgreementAccepted"), true);
    EXPECT_NE(fLog.text().find("EULA header does not exist"), std::string::npos);
}

TEST_F(EndUserAgreementWindowTest, CheckBoxAndButtonSequencesStoreTheirChoices) {
    writeTemplate("<html><body><div>");
    struct Case {
        const char* name;
        // Clicks on a box that starts checked, so an odd number leaves it off: 3 clicks give off,
        // on, off and a stored false.
        int switches;
        bool accept;
        std::optional<bool> accepted;
        std::optional<bool> upload;
    };
    // Accept writes both keys, so an untouched box is stored as true. Quit writes neither: after
    // one click and Quit the upload key holds the false from the click itself, and without a click
    // both keys stay absent.
    const Case cases[] = {
        {"accept untouched", 0, true, true, true},
        {"off, on, off, accept", 3, true, true, false},
        {"off, quit", 1, false, std::nullopt, false},
        {"quit untouched", 0, false, std::nullopt, std::nullopt},
    };
    for (const auto& testCase : cases) {
        // A value left by the case before would hide a missing write or look like a wrong one: the
        // second case stores an acceptance, and the third expects none.
        std::filesystem::remove(fStoreFile);
        fTerminations = 0;
        auto controller = makeController();
        controller->window();
        EXPECT_TRUE(controller->checkboxClientLogging()->isChecked()) << testCase.name;
        for (int i = 0; i < testCase.switches; ++i) {
            controller->checkboxClientLogging()->click();
            // An empty optional never equals a bool, so this fails as well when the click stored
            // nothing.
            EXPECT_EQ(stored("ClientLogUploadEnabled"), controller->checkboxClientLogging()->isChecked())
                << testCase.name << ": each switch is stored at once";
        }
        (testCase.accept ? controller->acceptButton() : controller->quitButton())->click();
        EXPECT_EQ(stored("EndUserAgreementAccepted"), testCase.accepted) << testCase.name;
        EXPECT_EQ(stored("ClientLogUploadEnabled"), testCase.upload) << testCase.name;
        EXPECT_EQ(fTerminations, testCase.accept ? 0 : 1) << testCase.name;
    }
    // The log is read once after the loop, so it shows that a quit was logged, not which case
    // logged it.
    EXPECT_NE(fLog.text().find("Application Quit requested by user in the EULA window"), std::string::npos);
}

// The window is application-modal but runs no event loop of its own: show returns at once, and the acceptance goes on
// from the loop's next turn, outside the button's event.
TEST_F(EndUserAgreementWindowTest, ShowReturnsAtOnceAndTheAcceptanceGoesOnLater) {
    writeTemplate("<html><body><div>");
    auto controller = makeController();
    int accepted = 0;
    controller->show([&] { ++accepted; });
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_TRUE(controller->window()->isModal());
    // QWidget::close returns false when the window refuses its close event.
    EXPECT_FALSE(controller->window()->close()) << "the title bar cannot dismiss the agreement";
    controller->acceptButton()->click();
    EXPECT_FALSE(controller->window()->isVisible());
    EXPECT_EQ(stored("EndUserAgreementAccepted"), true);
    EXPECT_EQ(accepted, 0);
    // No event loop runs in this test, so the queued acceptance is delivered by hand. Without this
    // call the counter would stay at 0.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(accepted, 1);
}

// The sentence that tells the user which button to choose names the buttons in their own language.
TEST_F(EndUserAgreementWindowTest, TheChoiceSentenceNamesTheButtonsInTheChosenLanguage) {
    test::ScopedConfigHome configHome;
    ASSERT_TRUE(LocalizationUtility::setLanguage("fr"));
    writeTemplate("<html><body><p>{AgreementChoice}</p><div>");
    auto controller = makeController();
    controller->window();
    // The rendered text is searched instead of the HTML, so markup around a button's name cannot
    // split the sentence.
    const auto text = controller->eulaWebView()->toPlainText().toStdString();
    EXPECT_EQ(controller->acceptButton()->text().toStdString(), "Accepter");
    EXPECT_NE(text.find("En choisissant Accepter"), std::string::npos) << text;
    EXPECT_EQ(text.find("{AgreementChoice}"), std::string::npos);
}

// The window is a plain one, without a dialog's default button: Return presses the focused button, else Accept.
TEST_F(EndUserAgreementWindowTest, ReturnPressesTheFocusedButtonElseAccept) {
    writeTemplate("<html><body><div>");
    const struct {
        const char* name;
        Qt::Key key;
        // False puts the focus in the agreement text, which is no button, so the key has to fall
        // through to Accept.
        bool focusOnQuit;
    } cases[] = {
        {"Return in the text", Qt::Key_Return, false},
        {"keypad Enter in the text", Qt::Key_Enter, false},
        {"Return on Quit", Qt::Key_Return, true},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(fStoreFile);
        fTerminations = 0;
        auto controller = makeController();
        auto* window = controller->window();
        window->show();
        // A widget gets the keyboard focus only while its window is the active one, so this comes
        // before setFocus.
        QApplication::setActiveWindow(window);
        // The two controls have different pointer types, and the conditional needs one of them
        // cast to the common base.
        QWidget* focus = c.focusOnQuit ? static_cast<QWidget*>(controller->quitButton()) : controller->eulaWebView();
        focus->setFocus();

        QTest::keyClick(focus, c.key);

        // The two branches meet as an optional bool: Quit leaves the key absent, Accept stores
        // true.
        EXPECT_EQ(stored("EndUserAgreementAccepted"), c.focusOnQuit ? std::nullopt : std::optional(true)) << c.name;
        EXPECT_EQ(fTerminations, c.focusOnQuit ? 1 : 0) << c.name;
        window->hide();
    }
}

// As at start-up: the window shows inside the application's event loop, and Quit uses the controller's own
// termination, which ends that loop; nothing is accepted.
TEST_F(EndUserAgreementWindowTest, QuitInsideTheRunningApplicationEndsItWithoutStoringTheAcceptance) {
    // Made with its default arguments instead of by makeController, whose counter would take the
    // place of the real termination under test.
    EndUserAgreementWindowController controller;
    controller.configure(nullptr, fUiUtility, fSettings);
    bool accepted = false;
    // Queued before exec is called, so it runs as soon as the loop starts. The captured locals
    // stay valid because exec returns before they go out of scope.
    QTimer::singleShot(0, [&controller, &accepted] {
        controller.show([&accepted] { accepted = true; });
        EXPECT_TRUE(controller.window()->isModal());
        controller.quitButton()->click();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // If Quit fails to end the loop, exec would block for ever. After ten seconds this ends it
    // with 99, which the status check tells apart from the 0 of a normal quit.
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(10000);

    const int status = QCoreApplication::exec();

    watchdog.stop();
    EXPECT_EQ(status, 0) << "Quit did not end the application";
    EXPECT_FALSE(accepted);
    EXPECT_EQ(stored("EndUserAgreementAccepted"), std::nullopt);
    EXPECT_NE(fLog.text().find("Application Quit requested by user in the EULA window"), std::string::npos);
    controller.window()->hide();
}

TEST_F(EndUserAgreementWindowTest, OnlyHttpsLinksReachTheBrowserAndTheViewNeverLeavesTheAgreement) {
    writeTemplate("<html><body><p><a href=\"http://plain.example/\">plain</a> "
                  "<a href=\"https://secure.example/terms\">secure</a></p><div>");
    auto controller = makeController();
    controller->window();
    const auto before = controller->eulaWebView()->toHtml();
    // The signal is emitted by hand, as a click on a link would do, so the test needs no mouse
    // position and can also try an address that is not on the page.
    emit controller->eulaWebView()->anchorClicked(QUrl("http://plain.example/"));
    emit controller->eulaWebView()->anchorClicked(QUrl("javascript:alert(1)"));
    emit controller->eulaWebView()->anchorClicked(QUrl("https://secure.example/terms"));
    EXPECT_EQ(fOpener->opened, std::vector<std::string>{"https://secure.example/terms"});
    // With openLinks on, QTextBrowser would load the target of a clicked link itself. Emitting the
    // signal does not go through that step, so the setting is checked on its own.
    EXPECT_FALSE(controller->eulaWebView()->openLinks());
    EXPECT_EQ(controller->eulaWebView()->toHtml(), before);
}

} // namespace
} // namespace skyloom
