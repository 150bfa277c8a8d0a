#include "Windows/StockDialog.h"

#include "TestSupport/WaitUntil.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace skyloom {
namespace {

// What the toolkit's own dialogs do: a click runs a loop of their own (a question, a menu), and when that loop returns
// their code goes on with the dialog. What it found then is written down outside the dialog.
struct AfterTheLoop {
    bool returned = false;
    bool dialogStood = false;
    std::optional<QMessageBox::StandardButton> question;
    bool menuChoseNothing = false;
};

class ToolkitLikeDialog : public QDialog {
public:
    ToolkitLikeDialog(QWidget* parent, AfterTheLoop& after) : QDialog(parent), fAfter(after) {}

    // The question a file dialog asks before it deletes a file; only "No" keeps the file.
    void askInside() {
        const QPointer<QDialog> self(this);
        const auto answer = QMessageBox::warning(this, "Delete", "Are you sure you want to delete 'report.txt'?",
                                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        fAfter.returned = true;
        fAfter.dialogStood = !self.isNull();
        fAfter.question = answer;
    }

    void openMenuInside() {
        const QPointer<QDialog> self(this);
        QMenu menu(this);
        menu.addAction("Delete");
        QAction* chosen = menu.exec(geometry().center());
        fAfter.returned = true;
        fAfter.dialogStood = !self.isNull();
        fAfter.menuChoseNothing = chosen == nullptr;
    }

private:
    AfterTheLoop& fAfter;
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

// As a tool button's menu opens it: inside the menu's own loop, which has returned by the time the user answers.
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

// Runs `whileInside` once the dialog's own loop is under way, then the loop itself, as a click on the dialog does.
void runLoopInside(Opened& opened, bool menu, std::function<void()> whileInside) {
    QTimer::singleShot(0, [&opened, menu, whileInside] {
        const auto* inner = menu ? QApplication::activePopupWidget() : QApplication::activeModalWidget();
        if (inner == nullptr || inner == opened.dialog) {
            runLoopInside(opened, menu, whileInside);
            return;
        }
        whileInside();
    });
}

// While a loop of the dialog's runs, whatever the client asks (closing the dialog, letting go of its window) takes
// nothing from under it: the window the toolkit opened closes as its own close does (a question says "No", a menu
// chooses nothing), the loop returns into a dialog that stands, and only then is the dialog answered as rejected, once,
// and deleted, and the window after it.
TEST(StockDialogTest, NothingGoesWhileALoopOfTheDialogRunsAndItsAnswerIsRejected) {
    const struct {
        const char* name;
        bool menu;
        bool closeDialog;
        bool letWindowGo;
        bool openedFromAMenu = false;
    } table[] = {
        {"the session ends: the dialog is closed", false, true, false},
        {"the window under it is let go", false, false, true},
        {"both, as a session's end does", false, true, true},
        {"a menu of the dialog's is open", true, true, true},
        {"the dialog was opened from a menu's loop", false, false, true, true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        AfterTheLoop after;
        Opened opened;
        ASSERT_TRUE(row.openedFromAMenu ? openFromAMenu(opened, after) : openOver(opened, after));
        runLoopInside(opened, row.menu, [&] {
            if (row.letWindowGo) {
                opened.window->hide();
                opened.window->deleteLater();
            }
            if (row.closeDialog) {
                StockDialog::close(opened.dialog);
            }
        });
        if (row.menu) {
            opened.dialog->openMenuInside();
        } else {
            opened.dialog->askInside();
        }

        ASSERT_TRUE(after.returned);
        EXPECT_TRUE(after.dialogStood) << "the dialog was deleted under its own loop";
        if (row.menu) {
            EXPECT_TRUE(after.menuChoseNothing);
        } else {
            EXPECT_EQ(after.question, QMessageBox::No);
        }
        EXPECT_EQ(StockDialog::keptCount(), 1U);
        EXPECT_FALSE(opened.window.isNull()) << "the window went while the loop ran";
        EXPECT_TRUE(opened.answers.empty()) << "answered before the loop returned";
        EXPECT_TRUE(test::waitUntil([&] { return StockDialog::keptCount() == 0; }));
        EXPECT_TRUE(opened.dialog.isNull());
        EXPECT_EQ(opened.answers, std::vector<int>{QDialog::Rejected});
        if (row.letWindowGo) {
            EXPECT_TRUE(opened.window.isNull()) << "the window that was let go stays";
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

} // namespace
} // namespace skyloom
