/*
 * Follows a piece of feedback from star clicks and typed text to the request that a loopback HTTPS
 * portal receives, then back to the window, the log and the recorded metric. A submission goes on
 * after the click returns, so the tests wait for one of its effects before they read the results.
 * Success clears the entries and hides the window, failure keeps both, and closing the window
 * forgets what was entered. The controller must be configured before it is shown. Tests that need
 * a late answer hold the portal back with a promise until releaseAnswers is called.
 */
#include "Windows/FeedbackWindowController.h"

#include "Core/CurrentUserContext.h"
#include "Errors/ServiceError.h"
#include "Feedback/SkyloomFeedbackService.h"
#include "Gateway/QuaselPortalApiGatewayFactory.h"
#include "Json/JsonConverterService.h"
#include "Quorvex_Skyloom_2_0/Pages/PortalBridgeTestDoubles.h"
#include "Quorvex_Skyloom_2_0/Windows/WindowTestDoubles.h"
#include "SkyloomMirelClientServices/Support/TrustedTestCa.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/LoopbackHttpsServer.h"
#include "TestSupport/WaitUntil.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QTest>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

namespace skyloom {
namespace {

// A row is known by the tag of its first star, and a star by its position from 0 to 4 within the
// row. Position 2 is the third star and stands for a rating of 3.
constexpr int kOverall = FeedbackWindowController::overallRatingStarsFirstTag;
constexpr int kSessionLoad = FeedbackWindowController::sessionLoadRatingStarsFirstTag;

// A feedback service whose send fails with an error of no known kind.
class UnexpectedFailureService : public ISkyloomFeedbackService {
public:
    void sendFeedback(const SendFeedbackRequest&, const std::string&, const CSRFTokenEntity&,
                      const CookiesDict&) override {
        // A plain standard exception, whose text must still reach the log like that of a service
        // error.
        throw std::runtime_error("socket closed");
    }
};

// Fills in what a submission needs. Without the stack name the submission fails its validation
// before a request is sent. The image-builder flag is left unset here, and the request body test
// relies on that.
std::shared_ptr<CurrentUserContext> signedIn(const std::string& apiEndpoint, bool withStackName = true) {
    auto context = std::make_shared<CurrentUserContext>();
    StartCatalogRequestEntity request;
    request.ApiEndpoint = apiEndpoint;
    // The token's value is expected in the request header, and is searched for in the log after
    // failures, where it must not appear.
    request.CSRFToken = CSRFTokenEntity("X-Csrf-Token", "csrf-secret");
    request.Region = "region-a";
    request.UserName = "alice";
    context->updatePortalContext(request, CookiesDict{});
    context->setNimbaraAccountId("123456789012");
    if (withStackName) {
        context->setStackName("DemoStack");
    }
    return context;
}

// Reads the stars as they are drawn, from left to right. While the mouse is over a star this can
// differ from the selected rating.
std::vector<bool> filled(const FeedbackWindowController& controller, int firstTag) {
    std::vector<bool> stars;
    for (int position = 0; position < FeedbackWindowController::totalStarsPerStackView; ++position) {
        stars.push_back(FeedbackWindowController::isFilled(controller.star(firstTag, position)));
    }
    return stars;
}

class FeedbackWindowTest : public testing::Test {
protected:
    // The usual answer is a success with an empty JSON object. Tests that need another one replace
    // it before they submit.
    FeedbackWindowTest() { fPortal.answer(200, "{}"); }

    // Ratings count from 1 and positions from 0: rate(4, 5) clicks position 3 in the first row and
    // position 4 in the second. A rating of 0 would ask for position -1.
    void rate(int overall, int sessionLoad) {
        fController.star(kOverall, overall - 1)->click();
        fController.star(kSessionLoad, sessionLoad - 1)->click();
    }

    // The portal answers with the status only once releaseAnswers is called; a failed assertion must not leave the
    // server's thread waiting for ever, so the end of the test releases them too.
    void holdAnswers(int status) {
        // The future is shared so that the handler can be copied and can answer more than one
        // request. A promise hands out its future only once and throws the second time, so a test
        // may call this only once.
        fPortal.respondWith(
            [released = fRelease.get_future().share(), status](const httplib::Request&, httplib::Response& response) {
                released.wait();
                response.status = status;
                response.set_content("{}", "application/json");
            });
    }
    void releaseAnswers() {
        // Setting a promise twice throws. The flag lets a test release the answers and the
        // destructor call this again.
        if (!fReleased) {
            fReleased = true;
            fRelease.set_value();
        }
    }
    // The body of a destructor runs before the members are destroyed, so a waiting handler is let
    // go while the portal still exists.
    ~FeedbackWindowTest() override { releaseAnswers(); }

    // Rates, sends and closes the window while the portal holds its answer with the status.
    bool submitThenClose(int status) {
        // The hold must be in place before the click, or the portal could answer before the window
        // is closed.
        holdAnswers(status);
        fController.configure(nullptr, fService, signedIn(fPortal.url("/portal/")));
        fController.show();
        rate(4, 4);
        fController.submitButton()->click();
        // Closing before the request has arrived would test something else, so the submission must
        // be under way first. The count of 1 assumes that the test has sent nothing earlier. On a
        // timeout the result is false, and the caller's assertion stops the test.
        const bool sent = test::waitUntil([&] { return fPortal.requests().size() == 1; });
        fController.closeWindow();
        return sent;
    }

    // Declared above the portal and the service, so it is set up before them and removed after
    // them.
    test::TrustedTestCa fTrust;
    std::promise<void> fRelease;
    bool fReleased = false;
    test::CapturedLog fLog;
    std::shared_ptr<test::RecordingMetricService> fMetrics = test::RecordingMetricService::bind();
    test::LoopbackHttpsServer fPortal;
    std::shared_ptr<SkyloomFeedbackService> fService =
        std::make_shared<SkyloomFeedbackService>(std::make_shared<QuaselPortalApiGatewayFactory>(
            std::make_shared<JsonConverterService>(), std::make_shared<test::FixedClientIdProvider>()));
    // Declared last and so destroyed first, while the service, the portal and the metric recorder
    // it works with are still there.
    FeedbackWindowController fController;
};

TEST_F(FeedbackWindowTest, SubmitNeedsBothRatingsAndHoverPreviewsWithoutChangingThem) {
    fController.configure(nullptr, fService, signedIn(fPortal.url("/portal/")));
    fController.show();
    EXPECT_FALSE(fController.submitButton()->isEnabled());
    fController.star(kSessionLoad, 1)->click();
    EXPECT_FALSE(fController.submitButton()->isEnabled()) << "one row rated";
    fController.star(kOverall, 2)->click();
    EXPECT_TRUE(fController.submitButton()->isEnabled());
    EXPECT_EQ(fController.selectedRatingOverall(), 3);
    EXPECT_EQ(fController.selectedRatingSessionLoadTime(), 2);
    EXPECT_EQ(filled(fController, kOverall), (std::vector<bool>{true, true, true, false, false}));
    EXPECT_EQ(filled(fController, kSessionLoad), (std::vector<bool>{true, true, false, false, false}));

    auto* fifth = fController.star(kSessionLoad, 4);
    // Enter and leave events are sent directly, so the result does not depend on where the real
    // mouse is. Hovering over the fifth star fills its whole row although the rating is 2, and
    // leaving it brings the two stars back.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(fifth, &enter);
    EXPECT_EQ(filled(fController, kSessionLoad), std::vector<bool>(5, true));
    EXPECT_EQ(filled(fController, kOverall), (std::vector<bool>{true, true, true, false, false})) << "the other row";
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(fifth, &leave);
    EXPECT_EQ(filled(fController, kSessionLoad), (std::vector<bool>{true, true, false, false, false}));
    EXPECT_EQ(fController.selectedRatingSessionLoadTime(), 2);
}

TEST_F(FeedbackWindowTest, ReturnNeverInsertsALineBreakAndSubmitsOnlyWhenAllowed) {
    fController.configure(nullptr, fService, signedIn(fPortal.url("/portal/")));
    fController.show();
    QTest::keyClicks(fController.feedbackText(), "slow start");
    QTest::keyClick(fController.feedbackText(), Qt::Key_Return);
    // The Return key and the Enter key of the keypad have different codes in Qt, so both are
    // tried.
    QTest::keyClick(fController.feedbackText(), Qt::Key_Enter);
    EXPECT_EQ(fController.feedbackText()->toPlainText(), "slow start");
    EXPECT_TRUE(fPortal.requests().empty()) << "submitting is not allowed yet";

    rate(4, 5);
    QTest::keyClick(fController.feedbackText(), Qt::Key_Return);
    EXPECT_EQ(fController.feedbackText()->toPlainText(), "slow start");
    EXPECT_FALSE(fController.submitButton()->isEnabled()) << "no second submission while one runs";
    // The window hides itself after a success and stays open after a failure, so this waits for
    // the end of a successful submission.
    ASSERT_TRUE(test::waitUntil([&] { return !fController.window()->isVisible(); }));

    const auto requests = fPortal.requests();
    ASSERT_EQ(requests.size(), 1U);
    // The endpoint given to the context ends in /portal/, yet the request goes to /ctrl/feedback:
    // the host is kept and the path is replaced.
    EXPECT_EQ(requests[0].method + " " + requests[0].path, "POST /ctrl/feedback");
    EXPECT_EQ(requests[0].header("X-Csrf-Token"), "csrf-secret");
    const auto body = nlohmann::json::parse(requests[0].body);
    // The two ratings travel apart: the session load rating of 5 is written into the description,
    // and the overall rating of 4 has a field of its own.
    EXPECT_EQ(body.at("description"), "MAC CLIENT FEEDBACK - Session Load Time Rating: 5. Description: slow start");
    EXPECT_EQ(body.at("rating"), 4);
    // Compared as parsed JSON, so the order of the keys and the spacing do not matter.
    EXPECT_EQ(body.at("userMetaData"),
              nlohmann::json::parse(R"({"stackName":"DemoStack","region":"region-a","imageBuilderSession":false,
                  "nimbaraAccountId":"123456789012","userId":"alice","authType":"SIGNED_URL",
                  "appBlockBuilderSession":false})"))
        << "an absent image-builder flag counts as false";
    EXPECT_EQ(fMetrics->outcomes(),
              (std::vector<test::RecordingMetricService::Outcome>{{"UserFeedbackSubmitSuccess", true}}));
    EXPECT_EQ(fController.selectedRatingOverall(), 0);
    EXPECT_TRUE(fController.feedbackText()->toPlainText().isEmpty());
    EXPECT_FALSE(fController.submitButton()->isEnabled());
}

TEST_F(FeedbackWindowTest, FailuresOfEveryKindAreLoggedCountedAndKeepTheEntries) {
    struct Case {
        const char* name;
        std::shared_ptr<CurrentUserContext> context;
        std::shared_ptr<ISkyloomFeedbackService> service;
        int portalStatus;
        // A part of the log text. The doubled backslash stands for a backslash followed by the
        // letter n, so the log is expected to hold the line break in escaped form.
        std::string logged;
        std::size_t requests;
    };
    const Case cases[] = {
        {"no stack name", signedIn(fPortal.url("/portal/"), false), fService, 200,
         "sendFeedbackAsync failed: An unexpected validation error occurred.\\nstackName", 0},
        {"no feedback service", signedIn(fPortal.url("/portal/")), nullptr, 200,
         "sendFeedbackAsync failed: An unexpected validation error occurred.\\nskyloomFeedbackService", 0},
        {"portal refuses", signedIn(fPortal.url("/portal/")), fService, 500, "StatusCode: 500", 1},
        {"unknown failure", signedIn(fPortal.url("/portal/")), std::make_shared<UnexpectedFailureService>(), 200,
         "sendFeedbackAsync failed: socket closed", 0},
    };
    std::size_t errors = 0;
    for (const auto& testCase : cases) {
        fPortal.answer(testCase.portalStatus);
        // The portal keeps the requests of earlier cases, so a case is judged by the difference.
        const auto before = fPortal.requests().size();
        fController.configure(nullptr, testCase.service, testCase.context);
        fController.show();
        rate(2, 3);
        QTest::keyClicks(fController.feedbackText(), "typed");
        fController.submitButton()->click();
        // Outcomes add up over the loop as well: the wait is for 1 outcome in the first case and 4
        // in the last.
        ++errors;
        ASSERT_TRUE(test::waitUntil([&] { return fMetrics->outcomes().size() == errors; })) << testCase.name;
        // Waited for apart from the metric, because a recorded outcome does not show that the
        // window has already been given its button back.
        ASSERT_TRUE(test::waitUntil([&] { return fController.submitButton()->isEnabled(); })) << testCase.name;
        EXPECT_FALSE(fMetrics->outcomes().back().success) << testCase.name;
        EXPECT_EQ(fPortal.requests().size() - before, testCase.requests) << testCase.name;
        EXPECT_TRUE(fController.window()->isVisible()) << testCase.name;
        EXPECT_EQ(fController.selectedRatingOverall(), 2) << testCase.name;
        EXPECT_EQ(fController.feedbackText()->toPlainText(), "typed") << testCase.name;
        EXPECT_NE(fLog.text().find(testCase.logged), std::string::npos) << testCase.name;
        // Closing clears the entries. Otherwise the next case would type after the old text and
        // find "typedtyped".
        fController.closeWindow();
    }
    EXPECT_EQ(fLog.text().find("csrf-secret"), std::string::npos);
}

TEST_F(FeedbackWindowTest, ASubmissionFailingAfterTheWindowClosedLeavesSendDisabled) {
    ASSERT_TRUE(submitThenClose(500));
    releaseAnswers();
    ASSERT_TRUE(test::waitUntil([&] { return fMetrics->outcomes().size() == 1; }));
    // The outcome can be recorded before the window has dealt with it. Running the pending events
    // gives a late change to the button the chance to happen before it is checked.
    QCoreApplication::processEvents();

    fController.show();
    EXPECT_EQ(fController.selectedRatingOverall(), 0);
    EXPECT_FALSE(fController.submitButton()->isEnabled()) << "nothing is rated on the window shown again";
}

TEST_F(FeedbackWindowTest, ALateSuccessLeavesTheWindowShownAgainWithItsNewEntries) {
    ASSERT_TRUE(submitThenClose(200));
    // The first submission is still waiting at this point. Its success would normally clear and
    // hide the window, which would now destroy entries that belong to the next feedback.
    fController.show();
    rate(2, 3);
    fController.feedbackText()->setPlainText(QStringLiteral("Second thoughts"));

    releaseAnswers();
    ASSERT_TRUE(test::waitUntil([&] { return fMetrics->outcomes().size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(fController.window()->isVisible());
    EXPECT_EQ(fController.selectedRatingOverall(), 2);
    EXPECT_EQ(fController.feedbackText()->toPlainText(), QStringLiteral("Second thoughts"));
    // The new ratings of 2 and 3 allow sending again, although an earlier submission ended in the
    // meantime.
    EXPECT_TRUE(fController.submitButton()->isEnabled());
}

TEST_F(FeedbackWindowTest, TurningToAnotherWindowClosesAndForgetsTheEntries) {
    fController.configure(nullptr, fService, signedIn(fPortal.url("/portal/")));
    fController.show();
    EXPECT_FALSE(fController.window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        << "without an orchestrator the window keeps its ordinary level";
    rate(3, 3);
    QTest::keyClicks(fController.feedbackText(), "typed");
    // Sent by hand to stand for the user turning to another window, so the test does not depend on
    // how the desktop moves the focus.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(fController.window(), &deactivate);
    EXPECT_FALSE(fController.window()->isVisible());

    fController.show();
    EXPECT_EQ(filled(fController, kOverall), std::vector<bool>(5, false));
    EXPECT_EQ(filled(fController, kSessionLoad), std::vector<bool>(5, false));
    EXPECT_TRUE(fController.feedbackText()->toPlainText().isEmpty());
    EXPECT_FALSE(fController.submitButton()->isEnabled());
    // Losing the entries this way must not send them, even though both rows were rated.
    EXPECT_TRUE(fPortal.requests().empty());
}

} // namespace
} // namespace skyloom
