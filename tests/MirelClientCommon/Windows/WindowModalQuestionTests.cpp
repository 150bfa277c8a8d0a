#include "Windows/WindowModalQuestion.h"

#include "TestSupport/WaitUntil.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace skyloom {
namespace {

using Ending = WindowModalQuestion::Ending;

// The answer runs on a later turn of the loop, never inside the button's event that ended the question, and it runs
// once; it hears the button chosen, or none when the box was closed without one.
TEST(WindowModalQuestionTest, TheAnswerRunsOnceOnTheNextTurnWithTheButtonChosen) {
    QWidget over;
    over.show();
    WindowModalQuestion question(450);
    auto* yes = question.box().addButton("Yes", QMessageBox::AcceptRole);
    question.box().addButton("No", QMessageBox::RejectRole);
    struct Case {
        const char* name;
        QAbstractButton* pressed;
    };
    for (const auto& c : {Case{"a button", yes}, Case{"closed without one", nullptr}}) {
        std::vector<Ending> answers;
        question.open(&over, [&](const Ending& ending) { answers.push_back(ending); });
        ASSERT_TRUE(question.box().isVisible()) << c.name;
        EXPECT_EQ(question.box().windowModality(), Qt::WindowModal) << c.name;
        EXPECT_EQ(question.box().windowHandle()->transientParent(), over.windowHandle()) << c.name;
        if (c.pressed) {
            c.pressed->click();
        } else {
            question.box().reject();
        }
        EXPECT_TRUE(answers.empty()) << c.name << ": the answer ran inside the question's end";
        EXPECT_FALSE(question.isOpen()) << c.name;
        ASSERT_TRUE(test::waitUntil([&] { return !answers.empty(); })) << c.name;
        QCoreApplication::processEvents();
        ASSERT_EQ(answers.size(), 1U) << c.name;
        EXPECT_EQ(answers.front().chosen, c.pressed) << c.name;
        EXPECT_FALSE(answers.front().subjectEnded) << c.name;
    }
}

// Runs the loop until everything queued so far has run.
void runQueued() {
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    ASSERT_TRUE(test::waitUntil([&] { return turned; }));
}

// A question withdrawn by its asker runs no answer, whether it still waited for the user or the user's click was
// waiting for its turn to run: the asker gets the answer to run with its own meaning (its subject ended between the
// click and that turn). Withdrawing when no answer is left hands back nothing.
TEST(WindowModalQuestionTest, AWithdrawnQuestionHandsItsAnswerBackUnrunWhetherItWaitedOrWasJustAnswered) {
    WindowModalQuestion question(450);
    auto* ok = question.box().addButton("OK", QMessageBox::AcceptRole);
    for (const bool clicked : {false, true}) {
        SCOPED_TRACE(clicked ? "clicked, the answer waiting for its turn" : "waiting for the user");
        int ran = 0;
        question.open(nullptr, [&](const Ending&) { ++ran; });
        if (clicked) {
            ok->click();
        }

        auto answer = question.withdraw();

        EXPECT_TRUE(answer);
        EXPECT_FALSE(question.isOpen());
        EXPECT_FALSE(question.box().isVisible());
        runQueued();
        EXPECT_EQ(ran, 0);
        EXPECT_FALSE(question.withdraw());
    }
}

// Asked over no window, the question stands over none, wherever it stood before; moved while it is up, it stays up.
TEST(WindowModalQuestionTest, AQuestionOverNoWindowStandsOverNoneWhereverItStoodBefore) {
    QWidget over;
    over.show();
    WindowModalQuestion question(450);
    question.box().addButton("OK", QMessageBox::AcceptRole);
    question.open(&over, [](const Ending&) {});
    question.withdraw();

    question.open(nullptr, [](const Ending&) {});
    EXPECT_EQ(question.box().windowHandle()->transientParent(), nullptr);
    question.attachTo(&over);
    EXPECT_EQ(question.box().windowHandle()->transientParent(), over.windowHandle());
    question.attachTo(nullptr);
    EXPECT_EQ(question.box().windowHandle()->transientParent(), nullptr);
    EXPECT_TRUE(question.box().isVisible());
    EXPECT_TRUE(question.isOpen());
    question.withdraw();
}

} // namespace
} // namespace skyloom
