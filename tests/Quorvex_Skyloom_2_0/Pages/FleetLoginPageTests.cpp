/*
 * Drives the fleet login form against a mocked client manager and checks what the user sees for
 * each outcome of a sign-in. By default a logon passes through a real data channel service to a
 * test agent that accepts one user and password, while single tests replace the answer or hold it
 * back. The logon runs away from the test's thread, so a test presses the button and then waits
 * until the form no longer reports a pending logon. Only after that are the form's fields, the log
 * and the recorded calls examined.
 */
#include "Pages/FleetLoginViewController.h"

#include "DataChannel/QuaselDataChannelService.h"
#include "Errors/ApplicationError.h"
#include "Localization/TranslationErrorMessages.h"
#include "Localization/TranslationLabels.h"
#include "Quorvex_Skyloom_2_0/Navigation/NavigationTestDoubles.h"
#include "Quorvex_Skyloom_2_0/Windows/AgentChannel.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/WaitUntil.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>

namespace skyloom {
namespace {

using testing::_;
using testing::InvokeWithoutArgs;

// The agent channel is set up with this pair, so a logon with "wrong password" is refused by the
// agent itself.
constexpr const char* kUser = "ana";
constexpr const char* kPassword = "Fleet-pw 7";

class FleetLoginPageTest : public testing::Test {
protected:
    FleetLoginPageTest() {
        fDataChannel->configure(
            std::make_shared<test::AgentChannel>(test::AgentChannel::accepting(kUser, kPassword), *fDataChannel), {});
        // These are defaults, not expectations. They answer logons in tests that set no action of
        // their own, and they survive VerifyAndClearExpectations, which removes expectations only.
        ON_CALL(*fWith.clientManager, logon(_, _, _))
            .WillByDefault(
                [this](const std::string& username, const std::string& password, const std::string& transitionText) {
                    {
                        // The form calls logon from another thread than the one that runs the
                        // test, so the list needs the lock.
                        std::lock_guard lock(fMutex);
                        fTransitionTexts.push_back(transitionText);
                    }
                    return test::logonThrough(*fDataChannel, username, password);
                });
        ON_CALL(*fWith.clientManager, getLocalizedErrorMessage(_)).WillByDefault(test::localizedErrorMessage);
    }

    // A new form for the signed-in user, shown as its own window.
    std::shared_ptr<FleetLoginViewController> openForm(const std::optional<std::string>& userName = kUser) {
        // With std::nullopt nobody is signed in, and the context has no user name when the form is
        // opened.
        if (userName) {
            test::signIn(*fWith.context, userName);
        }
        auto form = std::make_shared<FleetLoginViewController>(fWith.clientManager, fWith.context);
        form->setNavParams({NavParam("userLoginType", UserLoginType::Smartcard)});
        form->view()->show();
        return form;
    }

    // Types the password, presses the button and waits for the outcome. It returns the result of
    // the wait, which callers assert so that they do not check a form whose logon is still
    // running. The wait relies on the pending flag being up when onLoginPressed returns, or it
    // would end at once.
    static bool logIn(FleetLoginViewController& form, const std::string& password) {
        form.passwordField()->setText(QString::fromStdString(password));
        form.onLoginPressed();
        return test::waitUntil([&form] { return !form.isLogonPending(); });
    }

    static std::string errorText(TranslationErrorMessages key) { return key.localized(); }

    // The next logon is held until the returned promise is set, then refused.
    std::promise<void> holdNextLogonThenRefuse() {
        std::promise<void> release;
        // The expectation allows exactly one logon, so a second one fails the test. The future is
        // turned into a shared one because a mock action must be copyable.
        EXPECT_CALL(*fWith.clientManager, logon(_, _, _))
            .WillOnce([released = release.get_future().share()](auto&&...) {
                // Blocks the thread that runs the logon, not the test. Should a test end early and
                // destroy the promise unset, the wait still ends, as a broken promise makes the
                // future ready.
                released.wait();
                return std::optional(test::refusedLogon("LogonFailed", std::nullopt));
            });
        return release;
    }

    test::CapturedLog fLog;
    std::shared_ptr<test::RecordingMetricService> fMetrics = test::RecordingMetricService::bind();
    test::PageCollaborators fWith;
    std::shared_ptr<QuaselDataChannelService> fDataChannel = std::make_shared<QuaselDataChannelService>();
    // Guards fTransitionTexts, which the logon thread appends to.
    std::mutex fMutex;
    std::vector<std::string> fTransitionTexts;
};

TEST_F(FleetLoginPageTest, ThePasswordFormNamesTheUserAndAnAcceptedLogonClosesIt) {
    auto form = openForm();
    EXPECT_EQ(form->usernameTextField()->text().toStdString(),
              TranslationLabels(TranslationLabels::FleetLoginMessage).localized() + kUser);
    // The form was opened with Smartcard as its parameter, yet it ends up as a password form with
    // the smart card part hidden.
    EXPECT_EQ(form->userLoginType(), UserLoginType::Password);
    EXPECT_TRUE(form->passwordContainer()->isVisible());
    EXPECT_FALSE(form->smartCardContainer()->isVisible());
    EXPECT_FALSE(form->errorField()->isVisible());

    EXPECT_CALL(*fWith.clientManager, showTransitionView(_)).Times(0);
    ASSERT_TRUE(logIn(*form, kPassword));
    EXPECT_FALSE(form->isVisible());
    // The label gets a blank before the user name here, while the message in the user name field
    // above is joined without one. The comparison with a list of one also proves that a single
    // logon was sent.
    EXPECT_EQ(fTransitionTexts,
              std::vector<std::string>{TranslationLabels(TranslationLabels::TransitionTextConnectingAs).localized() +
                                       " " + kUser});
    EXPECT_NE(fLog.text().find("LogonMessage received and authenticated successfully, closing modal window"),
              std::string::npos);
}

TEST_F(FleetLoginPageTest, ClosingTheFormWithoutALogonCancelsIt) {
    auto form = openForm();
    EXPECT_CALL(*fWith.clientManager, cancelLogon()).Times(1);
    form->onClosedByUser();
    // Settles the one expected cancel now, so that the second form starts with no expectation left
    // over.
    testing::Mock::VerifyAndClearExpectations(fWith.clientManager.get());

    auto accepted = openForm();
    ASSERT_TRUE(logIn(*accepted, kPassword));
    // After an accepted logon, closing the form is the normal end, and cancelling would undo the
    // sign-in that has just succeeded.
    EXPECT_CALL(*fWith.clientManager, cancelLogon()).Times(0);
    accepted->onClosedByUser();
}

TEST_F(FleetLoginPageTest, EachRefusalShowsItsReasonAndLetsTheUserTryAgain) {
    // A null answer means that the agent decides. The log is not cleared between cases, so each
    // logged text has to differ from those of the cases before it to prove anything.
    struct Case {
        const char* name;
        std::function<std::optional<quasel::LogonResultMessage>()> answer;
        std::string shown;
        const char* logged;
    };
    // What is shown and what is logged can differ. "Throttled" is not a known code, so its message
    // is dropped for the unknown error text. Without a code the user sees the general text, and
    // "Account locked" reaches only the log.
    const Case cases[] = {
        {"agent refuses", nullptr, "The user name or password is not correct.",
         "Error while logging in as an user - ana with error: The user name or password is not correct."},
        {"unknown code", [] { return test::refusedLogon("Throttled", "Too many attempts"); },
         errorText(TranslationErrorMessages::UnknownErrorOccured), "with error: An unknown error occurred."},
        {"no code", [] { return test::refusedLogon(std::nullopt, "Account locked"); },
         errorText(TranslationErrorMessages::UnexpectedErrorOccured), "with error: Account locked"},
        {"no error part",
         [] {
             // Success is set to false but no error is attached, so the log has neither code nor
             // message to name and says "N/A".
             quasel::LogonResultMessage result;
             result.__set_success(false);
             return result;
         },
         errorText(TranslationErrorMessages::UnexpectedErrorOccured), "with error: N/A"},
        {"empty result", [] { return std::nullopt; },
         errorText(TranslationErrorMessages::UnexpectedValidationErrorOccured), "LogonRequestResult: Response is nil"},
    };
    for (const auto& testCase : cases) {
        auto form = openForm();
        if (testCase.answer) {
            EXPECT_CALL(*fWith.clientManager, logon(_, _, _)).WillOnce(InvokeWithoutArgs(testCase.answer));
        }
        // A refusal must bring the transition view back with the login message, exactly once per
        // case.
        EXPECT_CALL(*fWith.clientManager,
                    showTransitionView(TranslationLabels(TranslationLabels::FleetLoginTransitionMessage).localized()));
        ASSERT_TRUE(logIn(*form, "wrong password")) << testCase.name;
        EXPECT_EQ(form->errorField()->text().toStdString(), testCase.shown) << testCase.name;
        EXPECT_TRUE(form->errorField()->isVisible()) << testCase.name;
        // The rejected password is cleared while the form stays open and the button works again,
        // so the user can type a new one.
        EXPECT_TRUE(form->passwordField()->text().isEmpty()) << testCase.name;
        EXPECT_TRUE(form->loginButton()->isEnabled()) << testCase.name;
        EXPECT_TRUE(form->isVisible()) << testCase.name;
        EXPECT_NE(fLog.text().find(testCase.logged), std::string::npos) << testCase.name;
        // Checks the calls of this case before the next one begins, so a missing call is reported
        // where it belongs.
        testing::Mock::VerifyAndClearExpectations(fWith.clientManager.get());
    }
}

TEST_F(FleetLoginPageTest, WithoutAUserNameNoLogonIsSent) {
    auto form = openForm(std::nullopt);
    EXPECT_CALL(*fWith.clientManager, logon(_, _, _)).Times(0);
    // The attempt still has to end, or the form would stay locked although nothing was sent.
    ASSERT_TRUE(logIn(*form, kPassword));
    // rfind with position 0 matches only at the start, so the field must begin with this text but
    // may go on after it.
    EXPECT_EQ(form->errorField()->text().toStdString().rfind(
                  errorText(TranslationErrorMessages::UnexpectedValidationErrorOccured), 0),
              0u);
    EXPECT_TRUE(form->passwordField()->text().isEmpty());
    EXPECT_TRUE(form->loginButton()->isEnabled());
    const auto log = fLog.text();
    EXPECT_NE(log.find("UserName is nil"), std::string::npos);
    EXPECT_NE(log.find("Encountered an unexpected error when logging in as nil"), std::string::npos);
}

TEST_F(FleetLoginPageTest, ReturnDuringALogonStartsNoSecondOne) {
    auto form = openForm();
    auto release = holdNextLogonThenRefuse();
    form->passwordField()->setText("first");
    form->onLoginPressed();
    EXPECT_FALSE(form->loginButton()->isEnabled());
    // Both ways to submit, the Return key in the field and the button's handler, are tried while
    // the first logon is held. Neither may reach the client manager.
    emit form->passwordField()->returnPressed();
    form->onLoginPressed();
    release.set_value();
    EXPECT_TRUE(test::waitUntil([&form] { return !form->isLogonPending(); }));
    EXPECT_TRUE(form->loginButton()->isEnabled());
}

// The user closes the form while its sign-in is under way, which gives the session window back; the instance then
// refuses the sign-in. The session window must stay uncovered, and the refusal is said in an alert.
TEST_F(FleetLoginPageTest, ARefusalAfterTheFormWasClosedIsToldWithoutCoveringTheSession) {
    // Records each alert as "title | message". The callback is ignored, so nothing that would
    // follow the user's confirmation runs.
    class AlertRecorder : public test::FakeClientWindowManager {
    public:
        std::vector<std::string> alerts;
        void showAlert(const std::string& title, const std::string& message, std::function<void()>) override {
            alerts.push_back(title + " | " + message);
        }
    };
    const auto windows = std::make_shared<AlertRecorder>();
    ON_CALL(*fWith.clientManager, skyloomClientWindowManager()).WillByDefault(testing::Return(windows));
    auto form = openForm();
    auto release = holdNextLogonThenRefuse();
    // Exactly one cancel is allowed, although the window is closed and the close handler is called
    // as well.
    EXPECT_CALL(*fWith.clientManager, cancelLogon());
    EXPECT_CALL(*fWith.clientManager, showTransitionView(_)).Times(0);
    form->passwordField()->setText("wrong password");
    form->onLoginPressed();
    form->window()->close();
    form->onClosedByUser();

    // The refusal is let through only now, after the form is gone, which is the order under test.
    release.set_value();
    ASSERT_TRUE(test::waitUntil([&form] { return !form->isLogonPending(); }));
    // Exactly one alert is expected. Its message is looked up under a key that ends in the
    // refusal's code, "LogonFailed".
    EXPECT_EQ(windows->alerts, std::vector<std::string>{
                                   TranslationLabels::localize("SignInFailedTitle", "") + " | " +
                                   TranslationErrorMessages::localize("QuaselDataChannelErrorCode_LogonFailed", "")});
    EXPECT_FALSE(form->isVisible());
}

TEST_F(FleetLoginPageTest, OnlyASingleParameterSetsTheLoginType) {
    FleetLoginViewController form(fWith.clientManager, fWith.context);
    // Two parameters are refused as a whole, even though the first alone would be valid.
    form.setNavParams({NavParam("userLoginType", UserLoginType::Smartcard), NavParam("x", 1)});
    EXPECT_EQ(form.userLoginType(), std::nullopt);
    EXPECT_NE(fLog.text().find("Error while setting the login parameters"), std::string::npos);
    // The parameter's name is not checked. Being the only one and holding a UserLoginType is
    // enough.
    form.setNavParams({NavParam("anything", UserLoginType::PasswordAndSmartcard)});
    EXPECT_EQ(form.userLoginType(), UserLoginType::PasswordAndSmartcard);
    // A string is not converted to a login type, and the type set just before is dropped, not
    // kept.
    form.setNavParams({NavParam("userLoginType", std::string("Password"))});
    EXPECT_EQ(form.userLoginType(), std::nullopt);
}

} // namespace
} // namespace skyloom
