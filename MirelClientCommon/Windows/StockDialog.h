#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class QDialog;
class QWidget;

namespace skyloom {

// Opens the toolkit's own dialogs (the print dialog, the file dialogs) and lets them go: the one way the client opens
// and closes them.
//
// Those dialogs still run event loops of their own inside their events: the print dialog's Printer Properties window
// and its print-to-file chooser and questions, a file dialog's message boxes, overwrite and delete questions and its
// context menu. Whatever the loop turns meanwhile (a session that drops or ends, a reconnect, a quit, a signal) may
// close the dialog or let go of the window it stands over; when the loop returns, the toolkit's code goes on with the
// dialog, what it reads (its printer, its model) and its window. So nothing of a dialog opened here is destroyed
// before every loop that runs inside it has returned:
// - close() closes the windows the toolkit opened over the dialog at once, innermost first, each the way its own close
//   answers (a question by its escape button, so "No"; a menu with nothing chosen); the dialog itself is closed
//   unanswered once their loops have returned.
// - A window that the dialog stands over and that its owner lets go with deleteLater() meanwhile is kept and deleted
//   after the dialog; the dialog is closed as by close().
// - The dialog is deleted here, once it has closed and no loop that it runs is left; its answer runs first, once.
// Once the application's event loop has ended, no loop is left either: a dialog not answered yet is answered as
// rejected, and whatever is kept still is deleted.
//
// A dialog's loops are told by the thread's loop level: a level above the one its windows show at (the box, the
// Properties window, the menu show before their loop runs) means one of its loops has not returned. The client runs
// no loop of its own inside another, so such a loop is the toolkit's: a dialog chosen from a menu of a tool button
// opens inside that menu's loop, which has returned by the time the dialog's own windows show.
//
// Main thread only.
class StockDialog : public QObject {
    Q_OBJECT

public:
    // The dialog's result, QDialog::Accepted or QDialog::Rejected.
    using Answer = std::function<void(int result)>;

    // How often a dialog whose loops have not all returned is looked at again.
    static constexpr int kLoopCheckIntervalMs = 50;

    // Opens the dialog window-modal over its parent's window (application-modal without a parent) and takes it over:
    // it is deleted here, never on its close. `answer` runs once with its result, Rejected for a dialog closed by
    // close(), by its window's going or by the end of the application's loop; what `answer` holds is let go only after
    // the dialog was deleted, so that the dialog may read it to its end.
    static void open(QDialog* dialog, Answer answer);
    // Closes the dialog unanswered, as said above; nothing for a dialog that was not opened here or has closed.
    static void close(QDialog* dialog);
    // Dialogs opened here that are not deleted yet.
    static std::size_t keptCount();

    ~StockDialog() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    StockDialog(QDialog* dialog, Answer answer);

    static StockDialog* of(const QDialog* dialog);
    // Whether a loop that the dialog runs has not returned yet.
    bool loopRuns() const;
    void onFinished(int result);
    void onDialogDestroyed();
    void closeUnanswered();
    // Closes the shown windows the toolkit opened over the dialog, innermost first.
    void closeWindowsOver() const;
    void answerOnce(int result);
    // Deletes the dialog and the windows kept for it, once it has closed and its loops have returned.
    void settle();
    // Deletes a kept window, or hands it to another dialog that stands over it and still runs a loop.
    void letGoOf(QWidget* window);
    // Stops watching the windows the dialog stands over, and leaves.
    void leave();
    static void letAllGo();

    QPointer<QDialog> fDialog;
    Answer fAnswer;
    // The loop level that the dialog's own loops run above: the level it opened at, or the lower one that a window
    // of its own showed at.
    int fLoopsAbove;
    bool fClosing = false;
    bool fAnswered = false;
    // The result of a dialog that finished while one of its loops had not returned: it is answered once they have.
    std::optional<int> fPendingResult;
    bool fFinished = false;
    // Set once the dialog and what it kept were let go; this object goes on a later turn.
    bool fLeft = false;
    // The dialog's parents, whose deferred deletes are watched.
    std::vector<QPointer<QWidget>> fWatched;
    // Parents let go of while a loop of the dialog ran.
    std::vector<QPointer<QWidget>> fKept;
    QTimer fNextLook;
};

} // namespace skyloom
