#include "Windows/WindowModalQuestion.h"

#include "TestSupport/WaitUntil.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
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

// A question withdrawn by its asker closes without running its answer, which the asker gets to run with its own
// meaning; withdrawing when none is open hands back nothing.
TEST(WindowModalQuestionTest, AWithdrawnQuestionClosesAndHandsItsAnswerBackUnrun) {
    WindowModalQuestion question(450);
    question.box().addButton("OK", QMessageBox::AcceptRole);
    int ran = 0;
    question.open(nullptr, [&](const Ending&) { ++ran; });

    auto answer = question.withdraw();

    EXPECT_TRUE(answer);
    EXPECT_FALSE(question.isOpen());
    EXPECT_FALSE(question.box().isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(question.withdraw());
}

} // namespace
} // namespace skyloom
