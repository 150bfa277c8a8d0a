/*
 * Checks the controller of the notification popup against a mocked viewer and notification
 * manager: first the popup's window and the box of cards inside it, then the questions it puts to
 * the user. Cards travel from the manager through the controller into the box, which is not made
 * until the popup needs it, so each test configures the popup before it shows or reloads anything.
 * A question returns at once and reports to a callback: the answer of a clicked button waits for
 * the event loop, while closing or replacing an open question answers on the spot.
 */
#include "Windows/PopupWindowController.h"

#include "Notifications/NotificationBoxViewController.h"
#include "Notifications/NotificationBoxViewControllerFactory.h"
#include "Notifications/NotificationCardView.h"
#include "Notifications/ViewerUtility.h"

#include "MirelClientViewerLib/Support/ManualCountdownTimerFactory.h"
#include "MirelClientViewerLib/Support/MockMirelViewerDelegate.h"
#include "MirelClientViewerLib/Support/MockNotificationManager.h"
#include "MirelClientViewerLib/Support/MockViewerManager.h"
#include "TestSupport/CapturedLog.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <QWindow>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace skyloom {
namespace {

using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::ReturnArg;

// Holds a popup together with its mocks. The popup is handed the viewer as a weak pointer, so the
// shared pointer here is what keeps the mock alive during a test.
struct PopupFixture {
    std::shared_ptr<NiceMock<MockViewerManager>> viewer = std::make_shared<NiceMock<MockViewerManager>>();
    std::shared_ptr<NiceMock<MockNotificationManager>> manager = std::make_shared<NiceMock<MockNotificationManager>>();
    std::shared_ptr<PopupWindowController> popup = std::make_shared<PopupWindowController>();

    // Without a viewer the popup gets an empty weak pointer, while the mock stays in the fixture,
    // so a test can still check that nothing calls it.
    void configure(bool withViewer) {
        popup->configure(withViewer ? std::weak_ptr<IViewerManager>(viewer) : std::weak_ptr<IViewerManager>(), manager,
                         std::make_shared<NotificationBoxViewControllerFactory>(
                             std::make_shared<ManualCountdownTimerFactory>(), std::make_shared<ViewerUtility>()));
    }

    // Null as long as the popup has not made its box, which lets a test see when that happens.
    NotificationBoxViewController* box() const {
        return qobject_cast<NotificationBoxViewController*>(
            popup->getWindow()->findChild<NotificationBoxViewController*>());
    }

    // Answers the open question with the button at the index, or with Escape for -1; the answer comes on a later
    // turn of the loop.
    void answerWith(int button) {
        auto* alert = popup->confirmAlert();
        // A failed ASSERT leaves only this helper; the calling test runs on and then finds its
        // answer missing.
        ASSERT_NE(alert, nullptr);
        ASSERT_TRUE(alert->isVisible());
        if (button < 0) {
            QTest::keyClick(alert, Qt::Key_Escape);
        } else {
            alert->buttons().at(button)->click();
        }
        // Delivers the queued answer now, so the caller can check what was heard as soon as this
        // returns.
        QCoreApplication::sendPostedEvents();
    }
};

TEST(PopupWindowControllerTests, ShowingAttachesToTheStreamingWindowAndReportsTheCardsSeen) {
    PopupFixture f;
    f.configure(true);
    // The viewer, and so the popup, is made at every start: the box's widgets wait until the popup is needed, also
    // when a new session's start clears the cards.
    f.popup->removeAllNotifications();
    EXPECT_EQ(f.box(), nullptr);
    QWidget streamingWindow;
    EXPECT_CALL(*f.viewer, getStreamingWindow()).WillRepeatedly(Return(&streamingWindow));
    EXPECT_CALL(*f.viewer, centerOnStreamingWindow(f.popup->getWindow(), false));
    EXPECT_CALL(*f.manager, onNotificationShown());
    f.popup->show();
    EXPECT_NE(f.box(), nullptr);
    EXPECT_EQ(f.popup->getWindow()->windowHandle()->transientParent(), streamingWindow.windowHandle());
    EXPECT_TRUE(f.popup->getWindow()->windowFlags() & Qt::FramelessWindowHint);
}

TEST(PopupWindowControllerTests, WithoutAViewerThePopupStaysUnattachedButTheCardsCountAsSeen) {
    PopupFixture f;
    f.configure(false);
    EXPECT_CALL(*f.viewer, centerOnStreamingWindow(_, _)).Times(0);
    // The cards count as seen because the popup is shown, whether or not there is a window to
    // attach to.
    EXPECT_CALL(*f.manager, onNotificationShown());
    f.popup->show();
    EXPECT_EQ(f.popup->getWindow()->parentWidget(), nullptr);
}

TEST(PopupWindowControllerTests, WithoutABoxFactoryThereIsNoBoxAndUpdatesGoNowhere) {
    // Stands before the fixture, so it captures from before the popup exists until after it is
    // destroyed.
    test::CapturedLog log;
    PopupFixture f;
    f.popup->configure(f.viewer, f.manager, nullptr);
    EXPECT_EQ(f.box(), nullptr);
    // With no box to pass them to, both calls must return normally instead of reaching through a
    // null pointer.
    f.popup->reloadNotifications();
    f.popup->updateNotificationProgress("a", 5);
    EXPECT_THAT(log.text(), ::testing::HasSubstr("NotificationBoxViewControllerFactory is not set"));
}

TEST(PopupWindowControllerTests, CardChangesReachTheBox) {
    PopupFixture f;
    f.configure(true);
    NotificationCard card;
    card.id = "a";
    card.title = "File download";
    card.category = NotificationCategory::progress;
    // WillOnce allows a single read of the cards: the reload takes it, so the progress update
    // below has to change the existing card view and not fetch the list again.
    EXPECT_CALL(*f.manager, getAllNotificationCards()).WillOnce(Return(std::vector<NotificationCard>{card}));
    f.popup->reloadNotifications();
    f.popup->updateNotificationProgress("a", 42.6);
    ASSERT_EQ(f.box()->cardViews().size(), 1u);
    // The fraction must survive the way to the card: a conversion to a whole number would give 42
    // or 43 here.
    EXPECT_EQ(f.box()->cardViews().front()->progressValue(), 42.6);
    // Set before the removal, since taking a card away must also tell the manager to drop the job
    // with the same id.
    EXPECT_CALL(*f.manager, removeJob("a"));
    f.popup->removeNotification("a");
    EXPECT_TRUE(f.box()->cardViews().empty());
}

TEST(PopupWindowControllerTests, OnlyTheFirstButtonConfirmsAndEveryQuestionShowsItsOwnText) {
    PopupFixture f;
    f.configure(true);
    auto delegate = std::make_shared<NiceMock<MockMirelViewerDelegate>>();
    ON_CALL(*f.viewer, mirelViewerDelegate()).WillByDefault(Return(delegate));
    // The untranslated label goes in twice, as the text to translate and as its default. Returning
    // French words proves that the buttons show the delegate's result and not the default.
    EXPECT_CALL(*delegate, onTranslationRequest(ViewerTranslateType::label, "Yes", "Yes"))
        .WillRepeatedly(Return("Oui"));
    EXPECT_CALL(*delegate, onTranslationRequest(ViewerTranslateType::label, "Cancel", "Cancel"))
        .WillRepeatedly(Return("Annuler"));
    std::vector<bool> answers;
    const auto hear = [&](bool confirmed) {
        answers.push_back(confirmed);
    };

    f.popup->showConfirmAlert("End Session", "End your session?", hear);
    EXPECT_EQ(f.popup->confirmAlert()->text(), "End your session?");
    EXPECT_EQ(f.popup->confirmAlert()->icon(), QMessageBox::Warning) << "a question about losing work, not an error";
    ASSERT_EQ(f.popup->confirmAlert()->buttons().size(), 2);
    EXPECT_EQ(f.popup->confirmAlert()->buttons().at(0)->text(), "Oui");
    EXPECT_EQ(f.popup->confirmAlert()->buttons().at(1)->text(), "Annuler");
    f.answerWith(0);

    f.popup->showConfirmAlert("End Session", "Really end it?", hear);
    EXPECT_EQ(f.popup->confirmAlert()->text(), "Really end it?");
    // Still two buttons on the second question: those of the first one must not pile up.
    EXPECT_EQ(f.popup->confirmAlert()->buttons().size(), 2);
    f.answerWith(1);

    f.popup->showConfirmAlert("End Session", "End your session?", hear);
    f.answerWith(-1);
    // The first button gives true; the second button and Escape both give false, so dismissing a
    // question never counts as a yes.
    EXPECT_EQ(answers, (std::vector<bool>{true, false, false}));
}

// The question is window-modal over the streaming window and returns at once: no event loop of its own runs inside
// the menu or the close that asked it. Its answer comes on a later turn of the loop, outside the button's event.
TEST(PopupWindowControllerTests, AQuestionBlocksOnlyTheStreamingWindowAndAnswersOnALaterTurn) {
    PopupFixture f;
    f.configure(true);
    QWidget streamingWindow;
    streamingWindow.show();
    ON_CALL(*f.viewer, getStreamingWindow()).WillByDefault(Return(&streamingWindow));
    // Empty until the callback runs, which keeps "not answered yet" apart from every possible
    // choice.
    std::optional<ViewerLeaveSessionChoice> heard;
    f.popup->askLeaveSession({"Quit", "End session", "Disconnect"}, "Leave?",
                             [&](ViewerLeaveSessionChoice choice) { heard = choice; });
    auto* question = f.popup->confirmAlert();
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->isVisible());
    EXPECT_EQ(question->windowModality(), Qt::WindowModal);
    EXPECT_EQ(question->windowHandle()->transientParent(), streamingWindow.windowHandle());
    // The default button is the one Return presses, so a hasty Return disconnects and does not end
    // the session.
    EXPECT_EQ(question->defaultButton()->text(), "Disconnect");

    // Looks the button up by its text, so the test does not depend on the order in which the box
    // lists its buttons.
    for (auto* button : question->buttons()) {
        if (button->text() == "End session") {
            button->click();
        }
    }
    EXPECT_FALSE(heard) << "not inside the button's event";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(heard, ViewerLeaveSessionChoice::endSession);
    EXPECT_FALSE(question->isVisible());
}

// Whoever ends the session closes its question: the caller hears that no session is left, or no. A later question
// refuses an open one; an answer given stands, also when another question comes before it runs.
TEST(PopupWindowControllerTests, AQuestionEndsOnceWhenClosedWithItsSessionOrReplaced) {
    PopupFixture f;
    f.configure(true);
    std::vector<std::string> heard;
    const auto hearLeave = [&](ViewerLeaveSessionChoice choice) {
        heard.push_back(choice == ViewerLeaveSessionChoice::noSession ? "noSession"
                        : choice == ViewerLeaveSessionChoice::cancel  ? "cancel"
                                                                      : "other");
    };
    const auto hearConfirm = [&](bool yes) {
        heard.push_back(yes ? "yes" : "no");
    };

    f.popup->askLeaveSession({"", "End session", "Disconnect"}, "Leave?", hearLeave);
    f.popup->closeQuestion();
    EXPECT_FALSE(f.popup->confirmAlert()->isVisible());
    f.popup->showConfirmAlert("End Session", "End?", hearConfirm);
    f.popup->closeQuestion();
    // Nothing is open any more, so this second close must not call the callback again: the list
    // below has two entries for three closes.
    f.popup->closeQuestion();
    // No events were processed in between, so closing answers inside the call itself, unlike a
    // button. The same close reads as noSession to a leave question and as no to a confirmation.
    EXPECT_EQ(heard, (std::vector<std::string>{"noSession", "no"}));

    heard.clear();
    f.popup->showConfirmAlert("End Session", "End?", hearConfirm);
    f.popup->confirmAlert()->buttons().at(0)->click();
    // The yes is still queued when this question takes the place of the first one. It must arrive
    // once, at its own callback, and not be turned into a no by the replacement.
    f.popup->askLeaveSession({"", "End session", "Disconnect"}, "Leave?", hearLeave);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(heard, (std::vector<std::string>{"yes"}));
    EXPECT_TRUE(f.popup->confirmAlert()->isVisible()) << "the earlier yes does not answer the later question";
    // This time the open question has no answer yet, so replacing it refuses it at once. The leave
    // callback hears cancel here and not noSession, because the session has not ended.
    f.popup->showConfirmAlert("End Session", "End?", hearConfirm);
    EXPECT_EQ(heard, (std::vector<std::string>{"yes", "cancel"})) << "the open leave question was refused";
    f.answerWith(0);
    EXPECT_EQ(heard, (std::vector<std::string>{"yes", "cancel", "yes"}));
}

} // namespace
} // namespace skyloom
