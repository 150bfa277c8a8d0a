/*
 * Checks how the orchestrator handles logon and switch requests to the simulated agent, and the
 * notices the agent sends back. Notices travel from the fake viewer through the orchestrator and
 * end as calls on the viewer or the client manager, as a change of the user control state, or just
 * as a log line. The logon state links the two directions: a successful logon() moves it to
 * LoggingIn, and a logon result completes the logon only from there. Viewer calls are compared as
 * exact lists, so the tests clear that log after their set-up and settle before reading it.
 */
#include "OrchestratorFixture.h"
#include "OrchestratorTestData.h"

#include "Localization/TranslationErrorMessages.h"
#include "Localization/TranslationLabels.h"
#include "QuaselInstanceAgentNotices.h"

#include <gmock/gmock.h>

#include <vector>

namespace skyloom {
namespace {

using Notices = simulator::QuaselInstanceAgentNotices;
using test::OrchestratorTest;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// A session whose viewer has started, so the data channel runs to the agent.
class OrchestratorNoticeTest : public OrchestratorTest {
public:
    // The start runs the onStart hook, which configures the data channel, so requests get real
    // answers from the agent. The viewer's log is cleared last, so the tests see only the calls
    // they cause themselves.
    OrchestratorNoticeTest() {
        startWithClientManager();
        start(std::nullopt);
        fViewer->log.clear();
    }

    // Settles after delivering, because the effects of a notice on windows and overlays run on the
    // main thread. A test that delivers in another way has to settle itself.
    void deliver(const quasel::ServerMessage& message) {
        fViewer->deliverNotice(message);
        settle();
    }
};

// ---- Requests --------------------------------------------------------------------------------

TEST_F(OrchestratorNoticeTest, OnlyASuccessfulLogonMovesTheUserToLoggingInAndNoPasswordIsLogged) {
    // A refused logon is a normal answer with success set to false, not an exception. The state
    // stays LoggedOut, so a logon result arriving afterwards would not count as an answer to this
    // client.
    const auto refused = fOrchestrator->logon("alice", "wrong-Pa55word");
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->success);
    EXPECT_EQ(refused->error.message, "The user name or password is not correct");
    EXPECT_EQ(fOrchestrator->userControlState(), UserControlState::LoggedOut);

    const auto accepted = fOrchestrator->logon("alice", "s3cret-Pa55word");
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(accepted->success);
    EXPECT_EQ(fOrchestrator->userControlState(), UserControlState::LoggingIn);

    // Searches the text of all log files, not just logText(), for both the refused and the
    // accepted password.
    const auto log = fLog.allFilesText();
    EXPECT_THAT(log, Not(HasSubstr("s3cret-Pa55word")));
    EXPECT_THAT(log, Not(HasSubstr("wrong-Pa55word")));
}

TEST_F(OrchestratorNoticeTest, SwitchRequestsReachTheAgentWithTheirValues) {
    // The answer to the window switch is not looked at; the message that reached the viewer is.
    // For the user switch it is the other way round, and the agent's answer is checked.
    fOrchestrator->switchWindow(4711, "app-9");
    const auto switched = fOrchestrator->switchUser();

    const auto windows = fViewer->sentOfType(quasel::ClientMessageType::SwitchWindow);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].switchWindowReq.windowHandle, 4711);
    EXPECT_EQ(windows[0].switchWindowReq.applicationId, "app-9");
    ASSERT_TRUE(switched);
    EXPECT_TRUE(switched->success);
}

TEST_F(OrchestratorNoticeTest, TheToolbarsSwitchUserButtonSendsTheRequestAndLogsTheAnswer) {
    // The callback returns nothing, so the answer can be seen only in the log. settle() waits for
    // the request to finish before the log is read.
    fOrchestrator->onSwitchUserTriggered();
    settle();

    EXPECT_EQ(fViewer->sentOfType(quasel::ClientMessageType::SwitchUser).size(), 1u);
    EXPECT_THAT(logText(), HasSubstr("Switch User message successfully sent to DataChannel"));
}

TEST_F(OrchestratorNoticeTest, RequestsFailOnceTheViewerStopped) {
    // Once the viewer has stopped, a request throws instead of returning an answer, so callers
    // have to handle both an exception and a refusal. The type of the exception is left open here.
    fOrchestrator->onViewerStopped();
    EXPECT_ANY_THROW(fOrchestrator->logon("alice", "s3cret-Pa55word"));
    EXPECT_ANY_THROW(fOrchestrator->switchUser());
}

// ---- The logon form and the logon result -----------------------------------------------------------

TEST_F(OrchestratorNoticeTest, TheLogonFormOpensTheLogonWindowWithItsTypeAndUsers) {
    for (const auto& testCase : test::logonFormCases()) {
        SCOPED_TRACE(testCase.window);
        // A new client manager for each case keeps a logon window logged by an earlier case from
        // satisfying the check. It has to be handed to the orchestrator again, which would
        // otherwise go on using the previous one.
        fClientManager = std::make_shared<test::FakeClientManager>();
        fClientManager->imageBuilder = testCase.imageBuilder;
        startWithClientManager();
        fViewer->log.clear();
        // Puts the state to Streaming, so the LoggedOut checked below is the work of the form. The
        // log was cleared before this call, so the exact list also shows that the streaming start
        // itself makes no viewer call.
        fOrchestrator->onStreamingStarted();

        deliver(Notices::logonForm(testCase.password, testCase.smartCard, testCase.users));

        EXPECT_TRUE(fClientManager->log.contains(testCase.window)) << "shown on the main thread";
        EXPECT_THAT(
            fViewer->log.calls(),
            ElementsAre("toolbar(disabled)",
                        "transition(shown, " + TranslationLabels::localize(testCase.transitionKey) + ", no progress)"));
        EXPECT_EQ(fOrchestrator->userControlState(), UserControlState::LoggedOut);
    }
    EXPECT_THAT(logText(), HasSubstr("Received requestDisplayLogonFormMessage with no logon type enabled, using "
                                     "password logon as default"));
}

TEST_F(OrchestratorNoticeTest, TheLogonResultMovesOnOnlyTheLogonThisClientAskedFor) {
    struct Case {
        const char* name;
        UserControlState before;
        quasel::ServerMessage result;
        UserControlState after;
        std::vector<std::string> viewerCalls;
        std::string logLine;
    };
    // A result counts only while a logon of this client is waiting. From LoggingIn, success
    // enables the toolbar, hides the overlay and moves to Streaming; from LoggedOut the same
    // notice is just logged. A failure changes neither state nor viewer, and a missing reason is
    // logged as nil.
    const std::vector<Case> cases{
        {"answer to our logon",
         UserControlState::LoggingIn,
         Notices::logonResult(true),
         UserControlState::Streaming,
         {"toolbar(enabled)", "transition(hidden, , no progress)"},
         "LogonResult received successfully"},
        {"unasked success",
         UserControlState::LoggedOut,
         Notices::logonResult(true),
         UserControlState::LoggedOut,
         {},
         "LogonResult received successfully without having a corresponding logonRequest"},
        {"failure with a reason",
         UserControlState::LoggingIn,
         Notices::logonResult(false, "Account locked"),
         UserControlState::LoggingIn,
         {},
         "Error when calling Logon. LogonResult error: Account locked"},
        {"failure without a reason",
         UserControlState::LoggingIn,
         Notices::logonResult(false),
         UserControlState::LoggingIn,
         {},
         "Error when calling Logon. LogonResult error: nil"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The state is reached through real calls. The first case ends in Streaming, so the second
        // has to stop streaming to get back to LoggedOut, and the later ones log on again.
        if (testCase.before == UserControlState::LoggingIn) {
            ASSERT_TRUE(fOrchestrator->logon("alice", "s3cret-Pa55word")->success);
        } else {
            fOrchestrator->onStreamingStopped(false, false);
        }
        fViewer->log.clear();

        deliver(testCase.result);

        EXPECT_EQ(fOrchestrator->userControlState(), testCase.after);
        EXPECT_EQ(fViewer->log.calls(), testCase.viewerCalls);
        EXPECT_THAT(logText(), HasSubstr(testCase.logLine));
    }
}

TEST_F(OrchestratorNoticeTest, TheAgentsOwnLogonFormAndResultCompleteAFleetLogon) {
    // Uses the agent's own notices instead of built ones. The offered user, alice, is the logon
    // name from the fixture's agent settings.
    fViewer->deliverAgentNotice("logonForm");
    settle();
    ASSERT_TRUE(fClientManager->log.contains("window.showLogonWindow(Password, [alice])"));

    // The logon has to succeed before the result is delivered; otherwise the result would count as
    // unasked and the state would not reach Streaming.
    ASSERT_TRUE(fOrchestrator->logon("alice", "s3cret-Pa55word")->success);
    fViewer->deliverAgentNotice("logonResult");
    settle();

    EXPECT_EQ(fOrchestrator->userControlState(), UserControlState::Streaming);
    EXPECT_EQ(fViewer->log.calls().back(), "transition(hidden, , no progress)");
}

// The form put up the overlay and disabled the toolbar; closing it instead of logging on gives the window back.
TEST_F(OrchestratorNoticeTest, ClosingTheLogonFormGivesTheStreamingWindowBack) {
    fOrchestrator->onStreamingStarted();
    fViewer->deliverAgentNotice("logonForm");
    settle();
    ASSERT_TRUE(fClientManager->log.contains("window.showLogonWindow(Password, [alice])"));
    ASSERT_EQ(fViewer->log.calls().back(),
              "transition(shown, " + TranslationLabels::localize("FleetLoginTransitionMessage") + ", no progress)");
    // Removes the calls that put up the overlay, so the list below holds only what cancelling
    // does.
    fViewer->log.clear();

    fOrchestrator->cancelLogon();

    // Cancelling hides the overlay first and enables the toolbar second, the reverse of a
    // successful logon. Both calls are made before cancelLogon returns, as nothing settles in
    // between.
    EXPECT_THAT(fViewer->log.calls(), ElementsAre("transition(hidden, , no progress)", "toolbar(enabled)"));
}

// ---- Status notices ----------------------------------------------------------------------------------

TEST_F(OrchestratorNoticeTest, StatusNoticesShowTheirTransitionOrCardAndLog) {
    const auto title = TranslationLabels::localize("ElasticFleetErrorDialogTitle");
    struct Case {
        const char* name;
        quasel::ServerMessage notice;
        std::vector<std::string> viewerCalls;
        std::string logLine;
    };
    // Pending states put up an overlay with progress, while success makes no viewer call, so it
    // does not take that overlay down itself. With several app blocks the first one decides:
    // "office" is preparing, and the failed "later" brings no card. A failed block shows a card
    // only if it gives a reason, and a timed out one shows a card naming the block.
    const std::vector<Case> cases{
        {"profile pending",
         Notices::userProfileLoadStatus(quasel::UserProfileLoadStatus::Pending),
         {"transition(shown, " + TranslationLabels::localize("UserProfilePersistenceSpinnerMessage") + ", progress)"},
         "MirelViewerOrchestrator: Handle user profile load pending."},
        {"profile loaded",
         Notices::userProfileLoadStatus(quasel::UserProfileLoadStatus::Success),
         {},
         "MirelViewerOrchestrator: Handle user profile load success."},
        {"profile failed",
         Notices::userProfileLoadStatus(quasel::UserProfileLoadStatus::Failed),
         {},
         "MirelViewerOrchestrator: Handle user profile load failed with status 2"},
        {"profile timed out",
         Notices::userProfileLoadStatus(quasel::UserProfileLoadStatus::TimedOut),
         {},
         "MirelViewerOrchestrator: Handle user profile load failed with status 3"},
        {"hook pending",
         Notices::lifecycleHookStatus(quasel::LifecycleHookStatus::Pending),
         {"transition(shown, " + TranslationLabels::localize("LifecycleHookSpinnerMessage") + ", progress)"},
         "MirelViewerOrchestrator: Handle Lifecycle hook load pending."},
        {"hook done",
         Notices::lifecycleHookStatus(quasel::LifecycleHookStatus::Success),
         {},
         "MirelViewerOrchestrator: Handle Lifecycle hook load success."},
        {"hook failed",
         Notices::lifecycleHookStatus(quasel::LifecycleHookStatus::Failed),
         {},
         "MirelViewerOrchestrator: Handle Lifecycle hook load failed with status 2"},
        {"apps preparing",
         Notices::appBlockStatus({Notices::appBlock("office", quasel::AppBlockStatus::PreparingApplications),
                                  Notices::appBlock("later", quasel::AppBlockStatus::Failed, "ignored")}),
         {"transition(shown, " + TranslationLabels::localize("ElasticFleetPreparingApps") + ", progress)"},
         "App block status: PreparingApplications"},
        {"apps connecting",
         Notices::appBlockStatus({Notices::appBlock("office", quasel::AppBlockStatus::Connecting)}),
         {"transition(shown, " + TranslationLabels::localize("ElasticFleetConnecting") + ", progress)"},
         "App block status: Connecting"},
        {"apps failed with a reason",
         Notices::appBlockStatus({Notices::appBlock("office", quasel::AppBlockStatus::Failed, "Disk full")}),
         {"card(" + title + " | Disk full)"},
         "MirelViewerOrchestrator: AppBlockDeployment failed with the following error: Disk full"},
        {"apps failed without a reason",
         Notices::appBlockStatus({Notices::appBlock("office", quasel::AppBlockStatus::Failed)}),
         {},
         "MirelViewerOrchestrator: AppBlockDeployment failed."},
        {"apps timed out",
         Notices::appBlockStatus({Notices::appBlock("office", quasel::AppBlockStatus::TimedOut)}),
         {"card(" + title + " | " +
          TranslationErrorMessages::localize("ElasticFleetAppDeploymentTimeout", "ElasticFleetAppDeploymentTimeout") +
          "\n\nAffected AppBlock: office)"},
         "MirelViewerOrchestrator: AppBlockDeployment timed out."},
        {"no deployment details",
         Notices::appBlockStatus({}),
         {},
         "MirelViewerOrchestratorL: notifyAppBlockStatus received with empty deploymentDetails"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        fViewer->log.clear();

        deliver(testCase.notice);

        // The whole list is compared, so an empty one means that the notice must not touch the
        // viewer at all.
        EXPECT_EQ(fViewer->log.calls(), testCase.viewerCalls) << "each on the main thread";
        EXPECT_THAT(logText(), HasSubstr(testCase.logLine));
    }
}

TEST_F(OrchestratorNoticeTest, ProfileAndHookNoticesAreSkippedForImageBuilders) {
    // Set after the constructor handed this client manager to the orchestrator. It still takes
    // effect because both refer to the same object and the kind of session is looked at when the
    // notice arrives.
    fClientManager->imageBuilder = true;
    deliver(Notices::userProfileLoadStatus(quasel::UserProfileLoadStatus::Pending));
    deliver(Notices::lifecycleHookStatus(quasel::LifecycleHookStatus::Pending));

    EXPECT_THAT(fViewer->log.calls(), IsEmpty());
    const auto log = logText();
    EXPECT_THAT(log, HasSubstr("MirelViewerOrchestrator: Skipping NotifyUserProfileLoadStatus message for "
                               "ImageBuilder and AppBlockBuilder."));
    EXPECT_THAT(log, HasSubstr("MirelViewerOrchestrator: Skipping NotifyLifecycleHookStatus message for "
                               "ImageBuilder and AppBlockBuilder."));
}

TEST_F(OrchestratorNoticeTest, NoticesOfOtherTypesChannelsOrWithoutAClientManagerChangeNothing) {
    // A notice of a type the orchestrator does not handle is logged as unknown and goes no
    // further.
    fViewer->deliverAgentNotice("message");
    settle();
    EXPECT_THAT(logText(), HasSubstr("MirelViewerOrchestrator received ServerMessage(type: unknown) message"));

    // The content is a valid logon form, which would open the logon window on the data channel.
    // Only the different channel name keeps it from being read.
    fViewer->deliver({"other", "Channel"},
                     simulator::QuaselThriftCodec::encode(Notices::logonForm(true, false, std::nullopt)).toStdString());
    settle();
    EXPECT_THAT(fClientManager->log.calls(), IsEmpty()) << "only the data channel's own messages are read";

    // With the client manager removed, even a valid form on the right channel is dropped: no
    // window opens, and the viewer gets neither overlay nor disabled toolbar, which nobody could
    // then take back.
    fOrchestrator->setSkyloomClientManager(nullptr);
    deliver(Notices::logonForm(true, false, std::nullopt));
    EXPECT_THAT(fClientManager->log.calls(), IsEmpty());
    EXPECT_THAT(fViewer->log.calls(), IsEmpty());
    EXPECT_THAT(logText(), HasSubstr("skyloomClientManager is nil in MirelViewerOrchestrator"));
}

TEST_F(OrchestratorNoticeTest, ANoticeWithoutItsPartIsReportedAsEmpty) {
    quasel::ServerMessage message;
    // Sets the type but not the form that belongs to it. The type alone must not be taken as proof
    // that the part is there.
    message.__set_messageType(quasel::ServerMessageType::RequestDisplayLogonForm);
    // Handed straight to the handler, so neither the viewer's delivery nor the decoding of the
    // message takes part.
    fOrchestrator->handleNotificationMessage(message);
    settle();

    EXPECT_THAT(fClientManager->log.calls(), IsEmpty());
    EXPECT_THAT(logText(), HasSubstr("requestDisplayLogonFormMessage returned empty"));
}

} // namespace
} // namespace skyloom
