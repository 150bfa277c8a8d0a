#include "Windows/StockDialog.h"

#include "Threading/ApplicationLoopEnd.h"
#include "TestSupport/WaitUntil.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace skyloom {
namespace {

// What the toolkit's own dialogs do: a click inside them runs a loop of their own (a question, a menu, a drag), and
// when that loop returns their code goes on with the dialog. What it found then is written down outside the dialog.
struct AfterTheLoop {
    bool returned = false;
    bool dialogStood = false;
    std::optional<QMessageBox::StandardButton> question;
    bool menuChoseNothing = false;
};

// The loops a click into the dialog runs.
enum class Loop {
    question, // the question a file dialog asks before it deletes a file; only "No" keeps the file
    menu,     // a context menu
    drag,     // a drag, which shows no window and runs until the button is released
};

class ToolkitLikeDialog : public QDialog {
public:
    ToolkitLikeDialog(QWidget* parent, AfterTheLoop& after) : QDialog(parent), fAfter(after) {
        auto* layout = new QVBoxLayout(this);
        fButton = new QPushButton("Delete", this);
        layout->addWidget(fButton);
        connect(fButton, &QPushButton::clicked, this, [this] { runLoop(); });
    }

    // Clicks the dialog's button, as a user does: the loop runs inside that click.
    void clickToRun(Loop loop) {
        fLoop = loop;
        QTest::mouseClick(fButton, Qt::LeftButton);
    }

    // The user lets go of the mouse button: a drag's loop returns.
    void releaseTheButton() {
        if (fDragLoop != nullptr) {
            fDragLoop->quit();
        }
    }

private:
    void runLoop() {
        const QPointer<QDialog> self(this);
        switch (fLoop) {
        case Loop::question:
            fAfter.question = QMessageBox::warning(this, "Delete", "Are you sure you want to delete 'report.txt'?",
                                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            break;
        case Loop::menu: {
            QMenu menu(this);
            menu.addAction("Delete");
            fAfter.menuChoseNothing = menu.exec(geometry().center()) == nullptr;
            break;
        }
        case Loop::drag: {
            QEventLoop loop;
            fDragLoop = &loop;
            loop.exec();
            fDragLoop = nullptr;
            break;
        }
        }
        fAfter.returned = true;
        fAfter.dialogStood = !self.isNull();
    }

    AfterTheLoop& fAfter;
    QPushButton* fButton = nullptr;
    Loop fLoop = Loop::question;
    QEventLoop* fDragLoop = nullptr;
};

struct Opened {
    QPointer<QWidget> window;
    QPointer<ToolkitLikeDialog> dialog;
    std::vector<int> answers;
};

// A window with a dialog opened over it here, answering into `opened`; whether the dialog shows.
bool openOver(Opened& opened, AfterTheLoop& after) {
    opened.window = new QWidget;
    opened.window->show();
    opened.dialog = new ToolkitLikeDialog(opened.window, after);
    StockDialog::open(opened.dialog, [&opened](int result) { opened.answers.push_back(result); });
    return test::waitUntil([&] { return opened.dialog->isVisible(); });
}

// As a tool button's menu opens it: inside the menu's own loop, which has returned by the time the user clicks into
// the dialog.
bool openFromAMenu(Opened& opened, AfterTheLoop& after) {
    QMenu menu;
    QAction* upload = menu.addAction("Upload");
    bool shown = false;
    QObject::connect(upload, &QAction::triggered, [&] { shown = openOver(opened, after); });
    QTimer::singleShot(0, &menu, [&] {
        upload->trigger();
        menu.close();
    });
    menu.exec(QPoint(0, 0));
    return shown;
}

// Runs `whileInside` once the dialog's own loop is under way, as the rest of the client's loop turns.
void runWhileInside(Opened& opened, Loop loop, std::function<void()> whileInside) {
    QTimer::singleShot(0, [&opened, loop, whileInside] {
        const QWidget* inner = nullptr;
        if (loop == Loop::menu) {
            inner = QApplication::activePopupWidget();
        } else if (loop == Loop::question) {
            inner = QApplication::activeModalWidget();
        }
        if (loop != Loop::drag && (inner == nullptr || inner == opened.dialog)) {
            runWhileInside(opened, loop, whileInside);
            return;
        }
        whileInside();
    });
}

// A drag is not ended by the client: it waits for the user's release, which comes here after several of the dialog's
// looks, with nothing gone meanwhile.
void releaseAfterSeveralLooks(Opened& opened, bool& stoodWhileHeld) {
    QTimer::singleShot(4 * StockDialog::kLoopCheckIntervalMs, [&opened, &stoodWhileHeld] {
        stoodWhileHeld = opened.dialog && opened.window && opened.answers.empty();
        opened.dialog->releaseTheButton();
    });
}

// Newer releases of the toolkit post one deferred delete an object at most: a deleteLater() called again after the
// first one was delivered, and held back by a filter, is ignored. This filter lets through only the first deferred
// delete of each object, as those releases would post it. Made after the dialog was opened, it is called before the
// dialog's filter and sees each deferred delete posted.
class OneDeferredDeleteAnObject : public QObject {
public:
    OneDeferredDeleteAnObject() { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::DeferredDelete) {
            return false;
        }
        const bool again = std::find(fDelivered.begin(), fDelivered.end(), watched) != fDelivered.end();
        fDelivered.emplace_back(watched);
        return again;
    }

private:
    std::vector<QPointer<QObject>> fDelivered;
};

// While a loop of the dialog's runs, whatever the client asks (closing the dialog, letting go of its window) takes
// nothing from under it: the window the toolkit opened closes as its own close does (a question says "No", a menu
// chooses nothing), a drag is waited for, the loop returns into a dialog that stands, and only then is the dialog
// answered as rejected, once, and deleted, and the window after it. A dialog opened from a menu's loop counts its
// loops from where the user's click came, whether or not its loop shows a window. The window that was held back goes
// without a second deferred delete, which newer releases of the toolkit would not post.
TEST(StockDialogTest, NothingGoesWhileALoopOfTheDialogRunsAndItsAnswerIsRejected) {
    const struct {
        const char* name;
        Loop loop;
        bool closeDialog;
        bool letWindowGo;
        bool openedFromAMenu = false;
    } table[] = {
        {"the session ends: the dialog is closed", Loop::question, true, false},
        {"the window under it is let go", Loop::question, false, true},
        {"both, as a session's end does", Loop::question, true, true},
        {"a menu of the dialog's is open", Loop::menu, true, true},
        {"a drag in the dialog is held", Loop::drag, true, true},
        {"the dialog was opened from a menu's loop", Loop::question, false, true, true},
        {"a drag is held in a dialog opened from a menu's loop", Loop::drag, true, true, true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        AfterTheLoop after;
        Opened opened;
        ASSERT_TRUE(row.openedFromAMenu ? openFromAMenu(opened, after) : openOver(opened, after));
        const OneDeferredDeleteAnObject asNewerReleases;
        bool stoodWhileHeld = true;
        runWhileInside(opened, row.loop, [&] {
            if (row.letWindowGo) {
                opened.window->hide();
                opened.window->deleteLater();
            }
            if (row.closeDialog) {
                StockDialog::close(opened.dialog);
            }
            if (row.loop == Loop::drag) {
                releaseAfterSeveralLooks(opened, stoodWhileHeld);
            }
        });
        opened.dialog->clickToRun(row.loop);

        ASSERT_TRUE(after.returned);
        EXPECT_TRUE(stoodWhileHeld) << "the drag's dialog or window went, or was answered, while it was held";
        EXPECT_TRUE(after.dialogStood) << "the dialog was deleted under its own loop";
        if (row.loop == Loop::menu) {
            EXPECT_TRUE(after.menuChoseNothing);
        } else if (row.loop == Loop::question) {
            EXPECT_EQ(after.question, QMessageBox::No);
        }
        EXPECT_EQ(StockDialog::keptCount(), 1U);
        EXPECT_FALSE(opened.window.isNull()) << "the window went while the loop ran";
        EXPECT_TRUE(opened.answers.empty()) << "answered before the loop returned";
        EXPECT_TRUE(test::waitUntil([&] { return StockDialog::keptCount() == 0; }));
        EXPECT_TRUE(opened.dialog.isNull());
        EXPECT_EQ(opened.answers, std::vector<int>{QDialog::Rejected});
        if (row.letWindowGo) {
            EXPECT_TRUE(test::waitUntil([&] { return opened.window.isNull(); })) << "the window that was let go stays";
        } else {
            EXPECT_FALSE(opened.window.isNull());
            delete opened.window.data();
        }
    }
}

// With no loop of its own running, a dialog goes as any window does: answered by the user, it is answered at once and
// deleted on a later turn; closed, or taken along by its window, it is answered as rejected at once.
TEST(StockDialogTest, WithoutALoopOfItsOwnTheDialogAnswersAtOnce) {
    const struct {
        const char* name;
        std::function<void(Opened&)> end;
        int answer;
    } table[] = {
        {"accepted by the user", [](Opened& o) { o.dialog->accept(); }, QDialog::Accepted},
        {"rejected by the user", [](Opened& o) { o.dialog->reject(); }, QDialog::Rejected},
        {"closed", [](Opened& o) { StockDialog::close(o.dialog); }, QDialog::Rejected},
        {"its window deleted later",
         [](Opened& o) {
             o.window->deleteLater();
             QTest::qWait(0);
         },
         QDialog::Rejected},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        AfterTheLoop after;
        Opened opened;
        ASSERT_TRUE(openOver(opened, after));
        EXPECT_EQ(opened.dialog->windowModality(), Qt::WindowModal);

        row.end(opened);
        EXPECT_EQ(opened.answers, std::vector<int>{row.answer});
        EXPECT_TRUE(test::waitUntil([&] { return StockDialog::keptCount() == 0; }));
        EXPECT_TRUE(opened.dialog.isNull());
        EXPECT_EQ(opened.answers.size(), 1U);
        delete opened.window.data();
    }
}

// The toolkit asks its question application-modal; over a stock dialog it blocks only what the dialog blocks: a key
// typed at another window of the client (the session beside the file browser) reaches it. The window under the dialog
// stays blocked, which shows that the keys typed here go through the toolkit's blocking.
TEST(StockDialogTest, AQuestionOfTheToolkitsBlocksNoMoreThanItsDialog) {
    AfterTheLoop after;
    Opened opened;
    ASSERT_TRUE(openOver(opened, after));
    auto* underTheDialog = new QLineEdit(opened.window);
    underTheDialog->setFocus();
    QLineEdit session;
    session.show();
    session.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&session));
    runWhileInside(opened, Loop::question, [&] {
        QTest::keyClick(session.windowHandle(), Qt::Key_A);
        QTest::keyClick(opened.window->windowHandle(), Qt::Key_B);
        QApplication::activeModalWidget()->close();
    });
    opened.dialog->clickToRun(Loop::question);

    EXPECT_EQ(session.text(), "a") << "the session did not get its key";
    EXPECT_EQ(underTheDialog->text(), "") << "keys typed here reach blocked windows too: the check above is void";
    StockDialog::close(opened.dialog);
    EXPECT_TRUE(test::waitUntil([&] { return StockDialog::keptCount() == 0; }));
    delete opened.window.data();
}

// The toolkit tells of the quit from inside exit(), in whatever loop called it (here the question's), or once the
// application's loop has returned. Told inside, the quit closes the question as the user's escape would ("No"), the
// question's loop returns into a dialog and a window that stand, and only the end of the application's loop lets them
// go. A second dialog, which its user closed while the question of the first one was open, goes by that end at the
// latest. Each dialog is answered as rejected, once, and what was let go is destroyed without reading a dialog as one
// once its destruction has begun (the sanitizers' build tells).
TEST(StockDialogTest, TheQuitLetsGoOfNothingBeforeTheApplicationsLoopHasReturned) {
    const auto tellQuit = [] {
        ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    };
    const struct {
        const char* name;
        bool insideTheLoop;
        bool secondDialog;
    } table[] = {
        {"told from inside the question's loop", true, false},
        {"told once the application's loop returned", false, false},
        {"told from inside the question's loop, with a second dialog its user closed", true, true},
        {"told once the application's loop returned, with a second dialog its user closed", false, true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        AfterTheLoop after;
        AfterTheLoop afterTheSecond;
        Opened opened;
        Opened second;
        // The application's loop, in which the client opens its dialogs and the user clicks.
        QEventLoop application;
        QTimer::singleShot(0, [&] {
            const auto leave = qScopeGuard([&] { application.exit(); });
            ASSERT_TRUE(openOver(opened, after));
            if (row.secondDialog) {
                ASSERT_TRUE(openOver(second, afterTheSecond));
            }
            runWhileInside(opened, Loop::question, [&] {
                for (const auto* letGo : {&opened, &second}) {
                    if (letGo->window) {
                        letGo->window->hide();
                        letGo->window->deleteLater();
                    }
                }
                if (second.dialog) {
                    second.dialog->reject();
                }
                if (row.insideTheLoop) {
                    tellQuit();
                } else {
                    QApplication::activeModalWidget()->close();
                }
            });
            opened.dialog->clickToRun(Loop::question);
        });
        application.exec();
        if (!row.insideTheLoop) {
            tellQuit();
        }

        ASSERT_TRUE(after.returned);
        EXPECT_TRUE(after.dialogStood) << "the dialog was deleted under its own loop";
        EXPECT_EQ(after.question, QMessageBox::No);
        if (row.insideTheLoop) {
            EXPECT_TRUE(opened.answers.empty()) << "answered inside the question's loop";
            EXPECT_FALSE(opened.dialog.isNull()) << "the dialog went before the application's loop returned";
            EXPECT_FALSE(opened.window.isNull()) << "the window went before the application's loop returned";
        }

        ApplicationLoopEnd::reach();
        EXPECT_EQ(StockDialog::keptCount(), 0U);
        for (const auto* gone : {&opened, &second}) {
            EXPECT_TRUE(gone->dialog.isNull());
            EXPECT_TRUE(gone->window.isNull());
        }
        EXPECT_EQ(opened.answers, std::vector<int>{QDialog::Rejected});
        EXPECT_EQ(second.answers, row.secondDialog ? std::vector<int>{QDialog::Rejected} : std::vector<int>{});
    }
}

} // namespace
} // namespace skyloom
