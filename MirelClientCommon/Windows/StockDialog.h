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
// and its print-to-file chooser and questions, a file dialog's message boxes, overwrite and delete questions, its
// context menu, and a drag in its lists, which shows no window at all. Whatever the loop turns meanwhile (a session
// that drops or ends, a reconnect, a quit, a signal) may close the dialog or let go of the window it stands over; when
// the loop returns, the toolkit's code goes on with the dialog, what it reads (its printer, its model) and its window.
// So nothing of a dialog opened here is destroyed before every loop that runs inside it has returned:
// - close() ends those loops at once, innermost first, each the way its own close answers (a question by its escape
//   button, so "No"; a menu with nothing chosen; a drag cancelled); the dialog itself is closed unanswered once they
//   have returned.
// - A window that the dialog stands over and that its owner lets go with deleteLater() meanwhile is kept, and deleted
//   once the dialog has gone (unless another dialog over it still runs a loop: that one keeps it then); the dialog is
//   closed as by close().
// - The dialog is deleted here, once it has closed and no loop that it runs is left; its answer runs first, once.
// The application's quit closes the dialog as close() does. Once the application's loop has returned, no loop is left:
// a dialog not answered yet is answered as rejected, and the dialog and whatever is kept go.
//
// A window the toolkit opens inside the dialog (a question, Printer Properties) blocks no more than the dialog does:
// the session beside it keeps its keyboard.
//
// Every loop inside the dialog is one of the toolkit's own widgets: the application draws its dialogs itself on every
// desktop (SkyloomApplication), never through a desktop's theme, whose dialogs run loops of their own that the
// toolkit does not see (GLib's, under the toolkit's dispatcher) or stand outside the dialog's widgets.
//
// A loop of the dialog's runs from inside an event that the toolkit delivers to the dialog or to a widget of it (a
// click, a key, a mouse move, a timer), and the thread's loop level is above the level that event came at until that
// loop has returned. So every event is looked at: one delivered into the dialog marks its level, one delivered at a
// lower level tells that every loop above it has returned.
//
// Main thread only.
class StockDialog : public QObject {
    Q_OBJECT

public:
    // The dialog's result, QDialog::Accepted or QDialog::Rejected.
    using Answer = std::function<void(int result)>;

    // How often a dialog whose loops have not all returned is looked at again.
    static constexpr int kLoopCheckIntervalMs = 50;

    // Opens the dialog window-modal over its parent's window, or the window it stands over (TransientParent),
    // application-modal over none, and takes it over: it is deleted here, never on its close. `answer` runs once with
    // its result, Rejected for a dialog closed by close(), by its window's going or by the quit; what `answer` holds
    // is let go only after the dialog was deleted, so that the dialog may read it to its end.
    static void open(QDialog* dialog, Answer answer);
    // Closes the dialog unanswered, as said above; nothing for a dialog that was not opened here or has gone.
    static void close(QDialog* dialog);
    // Dialogs opened here that are not let go yet.
    static std::size_t keptCount();

    ~StockDialog() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where the dialog is on its way out. Each stage waits for the dialog's loops to return before the next.
    enum class Stage {
        open,     // shown, its user deciding
        closing,  // to be closed unanswered
        finished, // closed with fResult, not answered yet
        answered, // to be deleted
        left,     // deleted with what it kept; this object goes on a later turn
    };

    StockDialog(QDialog* dialog, Answer answer);

    static StockDialog* of(const QDialog* dialog);
    // The dialog while it is one: nothing once its destruction has gone past the dialog's own part.
    QDialog* dialog() const;
    void noteDelivery(const QObject* receiver);
    void blockNoMoreThanTheDialog(QObject* shown) const;
    // Whether a loop that the dialog runs has not returned yet.
    bool loopRuns() const;
    // Whether the window is one of the dialog's parents, whose deferred deletes are watched.
    bool watches(const QObject* window) const;
    // Holds back the deferred delete of a window the dialog stands over while a loop of the dialog runs.
    bool keepsBack(QWidget* window);
    // Deletes a window that was kept, unless another dialog over it keeps it while a loop of that one runs.
    static void release(QWidget* window);
    void onFinished(int result);
    void onDialogDestroyed();
    void closeUnanswered();
    // Ends the loops the toolkit runs inside the dialog: its drag, its menus, then its windows, innermost first.
    void endLoopsInside() const;
    void answerOnce(int result);
    // Moves the dialog on to its next stage once its loops have returned, or looks again later.
    void settle();
    void letGo();

    // Held as an object, never read as a dialog but through dialog(): a filter of the application's sees the events of
    // the dialog's destruction.
    QPointer<QObject> fDialog;
    Answer fAnswer;
    Stage fStage = Stage::open;
    int fResult = 0;
    // The lowest loop level an event was delivered into the dialog at, as long as no event came at a lower one since.
    std::optional<int> fDeliveredAt;
    // The dialog's parents, whose deferred deletes are watched.
    std::vector<QPointer<QWidget>> fWatched;
    // Parents let go of while a loop of the dialog ran.
    std::vector<QPointer<QWidget>> fKept;
    QTimer fNextLook;
};

} // namespace skyloom
