/*
 * Drives the switch-user window through its real widgets and checks input rules, tab changes,
 * button states, messages and the handling of logon attempts. A logon goes from the controller to
 * a mock client manager, which passes it to a real data channel service that talks to a scripted
 * agent. Attempts run in the background, so a test starts one, waits until it is no longer pending
 * and then reads the widgets. The list of users is given anew at each opening, and a test that
 * needs an agent's answer connects the agent before it starts the logon.
 */
#include "Windows/SwitchUserWindowController.h"

#include "DataChannel/QuaselDataChannelService.h"
#include "Errors/ApplicationError.h"
#include "Json/JsonConverterService.h"
#include "Quorvex_Skyloom_2_0/Windows/AgentChannel.h"
#include "Quorvex_Skyloom_2_0/Windows/WindowTestDoubles.h"
#include "Settings/SkyloomSettingsService.h"
#include "Settings/SkyloomUserSettingCategoryProvider.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/TemporaryFolder.h"
#include "TestSupport/ToolTipText.h"
#include "TestSupport/WaitUntil.h"
#include "Utilities/UserDefaults.h"

#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace skyloom {
namespace {

using testing::_;
using testing::NiceMock;

// The two passwords are distinctive strings, so a search of the log for either one cannot match
// ordinary log text.
constexpr const char* kLocalPassword = "Pw-0426-stored";
constexpr const char* kDirectoryPassword = "s3cret dir pass";

class SwitchUserWindowTest : public testing::Test {
protected:
    SwitchUserWindowTest() {
        // Written to the same file that the controller's settings service is given below, so the
        // local logon finds this password as a stored setting.
        UserDefaults(fStoreFile).setValue("ImageBuilderLocalUserPassword", kLocalPassword);
        // The mock ignores the third argument, the text for the transition, and passes name and
        // password through the data channel, so success or failure comes from the agent and not
        // from a canned result.
        ON_CALL(*fClientManager, logon(_, _, _))
            .WillByDefault([this](const std::string& username, const std::string& password, const std::string&) {
                return test::logonThrough(*fDataChannel, username, password);
            });
        ON_CALL(*fClientManager, getLocalizedErrorMessage(_)).WillByDefault(test::localizedErrorMessage);
    }

    // The agent accepts exactly this logon.
    void connectAgent(const std::string& username, const std::string& password) {
        fDataChannel->configure(
            std::make_shared<test::AgentChannel>(test::AgentChannel::accepting(username, password), *fDataChannel), {});
    }

    // Users are configured before the window is shown, and each call replaces the list, so a test
    // can open the window repeatedly with different users.
    void open(std::vector<std::string> users) {
        fController.configure(fClientManager, std::move(users));
        fController.show();
    }

    // Returns what the wait reports, so callers assert it: the widgets are worth reading only
    // after the attempt has ended.
    bool finished() {
        return test::waitUntil([this] { return !fController.isAttemptPending(); });
    }

    test::CapturedLog fLog;
    std::shared_ptr<test::RecordingMetricService> fMetrics = test::RecordingMetricService::bind();
    test::TemporaryFolder fFolder;
    // The folder must be declared before this path and the path before the controller, because
    // each is initialised from the one above it.
    std::filesystem::path fStoreFile = fFolder.file("UserDefaults.ini");
    std::shared_ptr<QuaselDataChannelService> fDataChannel = std::make_shared<QuaselDataChannelService>();
    std::shared_ptr<NiceMock<test::MockClientManager>> fClientManager =
        std::make_shared<NiceMock<test::MockClientManager>>();
    SwitchUserWindowController fController{std::make_shared<SkyloomSettingsService>(
        std::make_shared<JsonConverterService>(), std::make_shared<SkyloomUserSettingCategoryProvider>(), fStoreFile)};
};

// Backslash and @ both separate, empty pieces are dropped, and exactly two pieces must remain.
// CORP\alice gives CORP and alice, and a doubled backslash gives the same two. CORP\alice@x gives
// three and \alice gives one, so both are refused. A password of blanks alone is refused, but
// blanks around or inside other characters are accepted.
TEST_F(SwitchUserWindowTest, DirectoryNamesSplitIntoExactlyADomainAndAUser) {
    open({});
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"CORP\\alice", "pw", true},    {"alice@corp.example", "pw", true},
        {"CORP\\\\alice", "pw", true},  {"alice", "pw", false},
        {"CORP\\alice@x", "pw", false}, {"\\alice", "pw", false},
        {"CORP\\", "pw", false},        {"", "pw", false},
        {"CORP\\alice", "   ", false},  {"CORP\\alice", "", false},
        {"CORP\\alice", " p w ", true},
    };
    for (const auto& [name, password, valid] : cases) {
        fController.directoryUserUsername()->setText(name);
        fController.directoryUserPasswordField()->setText(password);
        EXPECT_EQ(fController.isDirectoryUserInputValid(), valid) << name << " / '" << password << "'";
    }
}

TEST_F(SwitchUserWindowTest, ASegmentChosenByKeyboardOrMouseShowsItsTab) {
    open({"Administrator"});
    auto* segments = fController.segmentedControl();
    // The control needs the focus before it is sent keys, as it would have when a user moves
    // through it with the keyboard.
    segments->setFocus();

    QTest::keyClick(segments, Qt::Key_Right);
    EXPECT_EQ(segments->currentIndex(), 1);
    EXPECT_EQ(fController.tabView()->currentIndex(), 1) << "the directory segment chosen with the keyboard";
    QTest::keyClick(segments, Qt::Key_Left);
    EXPECT_EQ(fController.tabView()->currentIndex(), 0);

    // tabRect is in the control's own coordinates, which is also what mouseClick expects, so the
    // click lands in the middle of the second segment.
    QTest::mouseClick(segments, Qt::LeftButton, {}, segments->tabRect(1).center());
    EXPECT_EQ(fController.tabView()->currentIndex(), 1);
    // Closing from the second tab has to reset both the segment and the tab view, so that the next
    // showing starts on the local users.
    fController.closeWindow();
    EXPECT_EQ(segments->currentIndex(), 0);
    EXPECT_EQ(fController.tabView()->currentIndex(), 0);
}

TEST_F(SwitchUserWindowTest, LocalButtonsFollowTheUserListOfEachShowing) {
    struct Case {
        std::vector<std::string> users;
        bool admin, test, templateUser;
    };
    const Case cases[] = {
        {{"ImageBuilderAdmin", "DefaultProfileUser"}, true, false, true},
        {{}, false, false, false},
        {{"imagebuilderadmin", ".\\ImageBuilderAdmin", "ImageBuilderTest"}, false, true, false},
    };
    for (const auto& testCase : cases) {
        open(testCase.users);
        EXPECT_EQ(fController.adminUserButton()->isEnabled(), testCase.admin);
        EXPECT_EQ(fController.testUserButton()->isEnabled(), testCase.test);
        EXPECT_EQ(fController.defaultUserButton()->isEnabled(), testCase.templateUser);
        const std::pair<QLabel*, std::pair<bool, QString>> rows[] = {
            {fController.lblAdminDescription(), {testCase.admin, "Administrator"}},
            {fController.lblTestDescription(), {testCase.test, "Test user"}},
            {fController.lblTemplateDescription(), {testCase.templateUser, "Template user"}},
        };
        for (const auto& [label, expected] : rows) {
            const auto notOffered = expected.second + " is not offered by this instance.";
            // Compares two truths: the description ends with the note, on a line of its own,
            // exactly when the user is not offered. For the first list this holds for the test
            // user alone.
            EXPECT_EQ(label->text().endsWith("\n" + notOffered), !expected.first) << label->text().toStdString();
        }
        fController.closeWindow();
    }
}

TEST_F(SwitchUserWindowTest, LocalLogonSendsThePrefixedUserWithTheStoredPasswordAndClosesOnSuccess) {
    connectAgent(".\\ImageBuilderAdmin", kLocalPassword);
    open({"ImageBuilderAdmin", "ImageBuilderTest"});
    // An expectation without an action of its own still runs the fixture's default, so the logon
    // really reaches the agent, and it must happen exactly once.
    EXPECT_CALL(*fClientManager, logon(".\\ImageBuilderAdmin", kLocalPassword, "Connecting as Administrator"));
    fController.adminUserButton()->click();
    // The click returns while the attempt is still under way, so the disabled login button can be
    // observed before the wait.
    EXPECT_TRUE(fController.isAttemptPending());
    EXPECT_FALSE(fController.loginButton()->isEnabled()) << "no directory attempt alongside";
    ASSERT_TRUE(finished());
    EXPECT_FALSE(fController.getWindow()->isVisible());
    EXPECT_EQ(fController.tabView()->currentIndex(), 0);
    EXPECT_TRUE(fController.adminUserButton()->isEnabled());
    EXPECT_TRUE(fController.loginButton()->isEnabled());
    // The stored password must not reach the log, even on a successful logon.
    EXPECT_EQ(fLog.text().find(kLocalPassword), std::string::npos);
}

TEST_F(SwitchUserWindowTest, ARefusedDirectoryLogonShowsTheCodesTextAndClearsOnlyThePassword) {
    // The agent knows this user with a different password, so the name is well formed and the
    // refusal comes from the agent, not from the input check.
    connectAgent("CORP\\alice", "another password");
    open({});
    fController.onSegmentChanged(1);
    EXPECT_CALL(*fClientManager, showTransitionView("Switching user…"));
    QTest::keyClicks(fController.directoryUserUsername(), "CORP\\alice");
    QTest::keyClicks(fController.directoryUserPasswordField(), kDirectoryPassword);
    QTest::keyClick(fController.directoryUserPasswordField(), Qt::Key_Return);
    // The second Return must not start another attempt: the expectation above allows the
    // transition view exactly once.
    QTest::keyClick(fController.directoryUserPasswordField(), Qt::Key_Return);
    ASSERT_TRUE(finished());
    // isVisibleTo asks whether the field would show within its window, independent of whether the
    // window itself is on screen.
    EXPECT_TRUE(fController.directoryUserErrorField()->isVisibleTo(fController.getWindow()));
    EXPECT_EQ(fController.directoryUserErrorField()->text(), "The user name or password is not correct.");
    EXPECT_TRUE(fController.directoryUserPasswordField()->text().isEmpty());
    EXPECT_EQ(fController.directoryUserUsername()->text(), "CORP\\alice");
    EXPECT_TRUE(fController.getWindow()->isVisible());
    const auto log = fLog.text();
    EXPECT_NE(log.find("Error while logging in as an ImageBuilder user - Directory with error code: LogonFailed"),
              std::string::npos);
    // Neither the password typed nor the one the agent accepts may appear in the log; the error
    // code may.
    EXPECT_EQ(log.find(kDirectoryPassword), std::string::npos);
    EXPECT_EQ(log.find("another password"), std::string::npos);
}

TEST_F(SwitchUserWindowTest, ResultsAndErrorsBecomeTheTabsMessage) {
    open({"ImageBuilderAdmin"});
    const auto failure = test::refusedLogon;
    quasel::LogonResultMessage success;
    success.__set_success(true);
    // The successful result carries an error object on purpose: the success flag has to win, and
    // the message has to stay empty.
    success.__set_error(quasel::MessageError());
    struct Case {
        const char* name;
        UserType userType;
        std::optional<quasel::LogonResultMessage> result;
        const char* shown;
    };
    // The agent's code is turned into a specific text only for directory users. A local user with
    // the same LogonFailed code gets the general text, and a missing result has a text of its own.
    const Case cases[] = {
        {"directory code with a text", UserType::Directory, failure("LogonFailed", "no"),
         "The user name or password is not correct."},
        {"directory code without a text", UserType::Directory, failure("NoSuchCode", std::nullopt),
         "An unknown error occurred."},
        {"local user with a code", UserType::Administrator, failure("LogonFailed", "no"),
         "An unexpected error occurred. Try again."},
        {"directory without a code", UserType::Directory, failure(std::nullopt, "no"),
         "An unexpected error occurred. Try again."},
        {"no result", UserType::Test, std::nullopt, "An unexpected validation error occurred."},
        {"success", UserType::Directory, success, ""},
    };
    for (const auto& testCase : cases) {
        // Both fields and their tooltips are emptied before each case, so a message left by the
        // previous one cannot make the next pass.
        for (auto* field : {fController.directoryUserErrorField(), fController.localUserErrorField()}) {
            field->clear();
            field->setToolTip({});
        }
        fController.showErrorAndEmitMetric(testCase.userType, testCase.result);
        // The directory user has its own error field; the other user types in these cases share
        // the field on the local tab.
        const auto* field = testCase.userType == UserType::Directory ? fController.directoryUserErrorField()
                                                                     : fController.localUserErrorField();
        EXPECT_EQ(field->text().toStdString(), testCase.shown) << testCase.name;
        // The tooltip has to repeat the message, and after a success both are empty.
        EXPECT_EQ(test::toolTipAsShown(field->toolTip()), field->text()) << testCase.name;
    }
    // For a local user the log gives the agent's message, here "no", where the directory case logs
    // the error code.
    EXPECT_NE(fLog.text().find("Error while logging in as an ImageBuilder user - Administrator with error: no"),
              std::string::npos);
}

TEST_F(SwitchUserWindowTest, AChannelFailureShowsTheGeneralTextAndRestoresTheButtons) {
    open({"ImageBuilderTest"});
    // No agent was connected in this test, so the logon fails in the data channel itself and not
    // by an agent's refusal.
    fController.testUserButton()->click();
    ASSERT_TRUE(finished());
    EXPECT_EQ(fController.localUserErrorField()->text(), "An unexpected error occurred. Try again.")
        << "an unconfigured channel is no application error";
    EXPECT_TRUE(fController.testUserButton()->isEnabled());
    // Restoring the buttons goes by the user list and does not simply enable them all: the
    // administrator was not in the list, so that button stays disabled.
    EXPECT_FALSE(fController.adminUserButton()->isEnabled());
    EXPECT_TRUE(fController.getWindow()->isVisible());
}

TEST_F(SwitchUserWindowTest, ALocalAndADirectoryAttemptNeverOverlap) {
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    int calls = 0;
    // A later ON_CALL takes precedence over the fixture's. This one holds the logon until
    // released, which keeps the first attempt pending for as long as the test needs.
    ON_CALL(*fClientManager, logon(_, _, _))
        .WillByDefault([&](const std::string&, const std::string&,
                           const std::string&) -> std::optional<quasel::LogonResultMessage> {
            std::unique_lock lock(mutex);
            ++calls;
            // The predicate makes the wait hold on a spurious wake-up and return at once if the
            // release came first. The logon has to run on a thread other than the test's, or the
            // click below would block here for good.
            released.wait(lock, [&] { return release; });
            return std::nullopt;
        });
    open({"ImageBuilderAdmin"});
    fController.directoryUserUsername()->setText("CORP\\alice");
    fController.directoryUserPasswordField()->setText("pw");
    fController.adminUserButton()->click();
    // A valid name and password are already filled in, so it is the pending attempt that stops the
    // login call and the Return key from starting a directory logon.
    fController.onLoginPressed();
    QTest::keyClick(fController.directoryUserPasswordField(), Qt::Key_Return);
    fController.onSegmentChanged(0);
    EXPECT_FALSE(fController.adminUserButton()->isEnabled()) << "a segment change keeps the pending attempt's state";
    {
        // The flag is changed under the mutex the waiting logon uses, so the notification cannot
        // slip in between its check and its wait.
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    ASSERT_TRUE(finished());
    // The count is read after the attempt has ended, when the logon has returned; a second logon
    // through either path would have made it 2.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(fController.directoryUserPasswordField()->text(), "pw") << "the directory logon never started";
}

} // namespace
} // namespace skyloom
