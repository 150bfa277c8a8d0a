#pragma once

#include "Windows/WindowModalQuestion.h"

#include <functional>

class QAbstractButton;
class QWidget;

namespace skyloom {

// What a quit of the user's asks while print jobs are under way, which the quit would lose: "Quit anyway" or
// "Cancel", Cancel being the default. It stands over a window that outlives the session (the main window, or none),
// so that a session's end never takes the question, and the quit the user asked for, with it. It answers on a later
// turn of the loop when the user does, or closes by itself once the jobs have ended, the quit then going on.
//
// Main thread only.
class PrintJobsQuitQuestion {
public:
    PrintJobsQuitQuestion();
    ~PrintJobsQuitQuestion();
    PrintJobsQuitQuestion(const PrintJobsQuitQuestion&) = delete;
    PrintJobsQuitQuestion& operator=(const PrintJobsQuitQuestion&) = delete;

    // Opens the question over `over`'s window (none: over no window); `quit` runs once the user chose to quit anyway,
    // or once the jobs have ended.
    void ask(QWidget* over, std::function<void()> quit);
    bool isOpen() const { return fQuestion.isOpen(); }
    // Withdraws the open question without an answer: a quit that asks nobody took its place.
    void close();

private:
    void onAnswered(const WindowModalQuestion::Ending& ending);
    void onJobsEnded();

    WindowModalQuestion fQuestion;
    QAbstractButton* fQuitAnyway = nullptr;
    std::function<void()> fQuit;
};

} // namespace skyloom
