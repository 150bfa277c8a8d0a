/*
 * Drives the client option window through its widgets and checks three results: what the window
 * shows, what the store file holds and what the delegate is told. The fixture seeds a saved URL in
 * a temporary store file and gives the controller a settings service on that same file. The last
 * test leaves the fixture out and shows a controller that was never configured.
 */
#include "Pages/ClientOptionWindowController.h"

#include "Core/AppDependencyProvider.h"
#include "Json/JsonConverterService.h"
#include "Pages/IClientOptionWindowDelegate.h"
#include "Quorvex_Skyloom_2_0/Pages/PortalBridgeTestDoubles.h"
#include "Quorvex_Skyloom_2_0/Windows/WindowTestDoubles.h"
#include "Session/ISkyloomSessionService.h"
#include "Settings/SkyloomSettingsService.h"
#include "Settings/SkyloomUserSettingCategoryProvider.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/TemporaryFolder.h"
#include "Utilities/UserDefaults.h"

#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace skyloom {
namespace {

using testing::StrictMock;

class MockClientOptionDelegate : public IClientOptionWindowDelegate {
public:
    MOCK_METHOD(void, onStartUpUrlChanged, (const std::string&, const std::string&), (override));
};

constexpr const char* kSavedUrl = "https://idp.example/start";

class ClientOptionWindowTest : public testing::Test {
protected:
    // Runs after all the fields below are built. The container has to be assembled before the
    // session service is resolved from it, and the saved URL is in the file before any test shows
    // the window.
    ClientOptionWindowTest() {
        fProvider.assembleContainer();
        UserDefaults(fStoreFile).setValue("SavedStartUrl", kSavedUrl);
        fController.configure(std::make_shared<test::FixedClientIdProvider>(), fSettings,
                              fProvider.resolve<ISkyloomSessionService>(), fDelegate);
    }

    // Types the text and leaves the field, as the user does.
    void enter(const std::string& text) {
        // In Qt, setText() doesn't emit editingFinished(), so the signal is raised by hand;
        // without it no verdict would be asked for.
        fController.txtStartupURL()->setText(QString::fromStdString(text));
        emit fController.txtStartupURL()->editingFinished();
    }

    std::optional<std::string> savedUrl() const { return UserDefaults(fStoreFile).stringValue("SavedStartUrl"); }

    test::CapturedLog fLog;
    // Declared ahead of the provider and the controller, so the recording service is bound before
    // either is constructed.
    std::shared_ptr<test::RecordingMetricService> fMetrics = test::RecordingMetricService::bind();
    test::TemporaryFolder fFolder;
    // Field order matters here: the folder must exist before this path is taken from it, and
    // fSettings below is built from the path.
    std::filesystem::path fStoreFile = fFolder.file("UserDefaults.ini");
    AppDependencyProvider fProvider;
    std::shared_ptr<SkyloomSettingsService> fSettings = std::make_shared<SkyloomSettingsService>(
        std::make_shared<JsonConverterService>(), std::make_shared<SkyloomUserSettingCategoryProvider>(), fStoreFile);
    // Strict, so a delegate call without a matching expectation fails the test. That is how the
    // cases with no change prove that nobody was told.
    std::shared_ptr<StrictMock<MockClientOptionDelegate>> fDelegate =
        std::make_shared<StrictMock<MockClientOptionDelegate>>();
    ClientOptionWindowController fController;
};

TEST_F(ClientOptionWindowTest, EachStartUrlGetsItsVerdictAndOnlyAcceptableChangesAreSavedOnClose) {
    struct Case {
        const char* typed;
        const char* verdict;
        const char* colour;
        std::string saved;
        bool told;
    };
    // The third row shows the trimming: the padded text is accepted, but without its spaces it
    // equals the saved URL, so nothing is stored and the delegate stays silent. The fourth is
    // accepted and differs, so closing stores it and reports the old and the new URL.
    const Case cases[] = {
        {"https://portal-beta.skyloom.test/start", "Skyloom URLs are not allowed", "#d70015", kSavedUrl, false},
        {"not a url", "URL is not valid", "#d70015", kSavedUrl, false},
        {"  https://idp.example/start  ", "Startup URL applied successfully", "#1a7f37", kSavedUrl, false},
        {"https://other.example/login", "Startup URL applied successfully", "#1a7f37", "https://other.example/login",
         true},
        {"", "Startup URL applied successfully", "#1a7f37", "", true},
    };
    for (const auto& testCase : cases) {
        // An earlier row may have stored another URL, so each starts again from the same one. This
        // comes before showWindow(), which fills the field from the store.
        UserDefaults(fStoreFile).setValue("SavedStartUrl", kSavedUrl);
        fController.showWindow();
        // The controller is shared by all rows, so this also checks that the previous row's
        // verdict was cleared.
        EXPECT_TRUE(fController.lblStartupUrlMessage()->text().isEmpty()) << testCase.typed;
        EXPECT_EQ(fController.txtStartupURL()->text(), kSavedUrl) << testCase.typed;
        enter(testCase.typed);
        EXPECT_EQ(fController.lblStartupUrlMessage()->text().toStdString(), testCase.verdict) << testCase.typed;
        EXPECT_NE(fController.lblStartupUrlMessage()->styleSheet().indexOf(testCase.colour), -1) << testCase.typed;
        EXPECT_EQ(savedUrl(), kSavedUrl) << "a verdict stores nothing: " << testCase.typed;
        // Set only after the text was entered, so a delegate call made as early as the verdict
        // would fail too.
        if (testCase.told) {
            EXPECT_CALL(*fDelegate, onStartUpUrlChanged(kSavedUrl, testCase.saved));
        }
        fController.btnCloseButton()->click();
        // Checks and drops the expectation now, so a missing call is reported in its own row and
        // nothing carries over to the next.
        testing::Mock::VerifyAndClearExpectations(fDelegate.get());
        EXPECT_FALSE(fController.window()->isVisible()) << testCase.typed;
        EXPECT_EQ(savedUrl(), testCase.saved) << testCase.typed;
    }
}

TEST_F(ClientOptionWindowTest, TurningToAnotherWindowSavesAndClosesAndReopeningShowsTheSavedUrl) {
    fController.showWindow();
    // No editingFinished() follows, so closing the window has to take up the text by itself.
    fController.txtStartupURL()->setText("https://other.example/login");
    EXPECT_CALL(*fDelegate, onStartUpUrlChanged(kSavedUrl, "https://other.example/login"));
    QEvent deactivate(QEvent::WindowDeactivate);
    // sendEvent() delivers before it returns, so the results can be checked at once and no real
    // change of focus is needed.
    QCoreApplication::sendEvent(fController.window(), &deactivate);
    EXPECT_FALSE(fController.window()->isVisible());
    EXPECT_EQ(savedUrl(), "https://other.example/login");

    // Put in while the window is hidden, to prove that showing it reloads the field instead of
    // keeping old text.
    fController.txtStartupURL()->setText("left over");
    fController.showWindow();
    EXPECT_EQ(fController.txtStartupURL()->text(), "https://other.example/login");
    EXPECT_TRUE(fController.lblStartupUrlMessage()->text().isEmpty());
}

TEST_F(ClientOptionWindowTest, ClientIdAndTheUploadSwitchComeFromAndGoToTheStore) {
    UserDefaults(fStoreFile).setValue("ClientLogUploadEnabled", true);
    fController.showWindow();
    EXPECT_EQ(fController.lblClientIdTextField()->text(), "6d1c2c0e-5a4e-4b8e-9a57-0f3b1f1f6a10");
    EXPECT_TRUE(fController.clientLoggingSwitch()->isChecked());
    // Unlike the URL, the switch is stored at the click, without closing the window. Two clicks
    // take it from true to false and back, which covers both directions.
    fController.clientLoggingSwitch()->click();
    EXPECT_EQ(UserDefaults(fStoreFile).boolValue("ClientLogUploadEnabled"), false);
    fController.clientLoggingSwitch()->click();
    EXPECT_EQ(UserDefaults(fStoreFile).boolValue("ClientLogUploadEnabled"), true);
    EXPECT_EQ(fController.clientLoggingSwitch()->accessibleName(), "Automatic log uploader switch");
    EXPECT_EQ(fController.btnCloseButton()->accessibleName(), "Close the client option window button");
}

// A plain TEST, because the fixture's constructor would already have called configure().
TEST(ClientOptionWindowWiringTest, AMissingCollaboratorIsLoggedCountedAndClosesTheWindow) {
    test::CapturedLog log;
    const auto metrics = test::RecordingMetricService::bind();
    ClientOptionWindowController withoutClientId;
    withoutClientId.showWindow();
    EXPECT_FALSE(withoutClientId.window()->isVisible());
    EXPECT_NE(log.text().find("clientIdProvider is nil for the Client Option Window Controller"), std::string::npos);
    const auto outcomes = metrics->outcomes();
    // The loop below would pass on an empty list, so at least one outcome is required first. Their
    // number is left open, but each must be the same failure.
    ASSERT_FALSE(outcomes.empty());
    for (const auto& outcome : outcomes) {
        EXPECT_EQ(outcome, (test::RecordingMetricService::Outcome{"ClientOptionDependencyMissing", false}));
    }
}

} // namespace
} // namespace skyloom
