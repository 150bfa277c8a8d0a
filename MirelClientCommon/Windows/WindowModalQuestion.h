#pragma once

#include <functional>
#include <memory>

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace skyloom {

// A question that blocks only the window it is asked over, kept for the life of its asker and asked again and again.
// Its answer runs on the next turn of the loop after the question ends, outside the button's event, which the
// answer's acting may end (closing the window the question belongs to, or the session's windows). An asker whose
// subject ended withdraws the question: it closes without running the answer, which the asker is handed to run with
// its own meaning, or not at all. An answer already chosen but not run yet is withdrawn alike: the subject may have
// ended between the user's click and the turn the answer was to run on.
// Main thread only.
class WindowModalQuestion {
public:
    // How the question ended: the button the user chose (null when it was closed without one), or closed since what
    // it asked about ended.
    struct Ending {
        QAbstractButton* chosen = nullptr;
        bool subjectEnded = false;
    };
    using Answer = std::function<void(const Ending&)>;

    // The message's text is kept at least `minimumTextWidth` wide, so a short question does not make a narrow box.
    explicit WindowModalQuestion(int minimumTextWidth);
    ~WindowModalQuestion();
    WindowModalQuestion(const WindowModalQuestion&) = delete;
    WindowModalQuestion& operator=(const WindowModalQuestion&) = delete;

    QMessageBox& box() const { return *fBox; }
    // True from open until the question ends or is withdrawn.
    bool isOpen() const { return static_cast<bool>(fAnswer); }

    // Opens the box window-modal over `over`'s window (none: over no window) and keeps the answer until it ends.
    void open(QWidget* over, Answer answer);
    // The desktop keeps the box above `over`'s window and gives it a dialog's frame; none: it stands over no window.
    // A box already up stays where it is, and blocks the window it now stands over.
    void attachTo(QWidget* over);
    // Closes the open question, or stops the answer that waits for its turn, without running the answer, which is
    // returned; empty when no answer was left to run.
    Answer withdraw();

private:
    void onFinished();

    std::unique_ptr<QMessageBox> fBox;
    // The open question's answer, taken when the question ends.
    Answer fAnswer;
    // The answer of the question that ended, until it runs on its turn; emptied when withdrawn first.
    std::weak_ptr<Answer> fQueued;
};

} // namespace skyloom
