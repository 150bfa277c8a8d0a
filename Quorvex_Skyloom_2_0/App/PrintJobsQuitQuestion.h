#pragma once

#include "Windows/WindowModalQuestion.h"

#include <QObject>

#include <functional>

class QAbstractButton;
class QWidget;

namespace skyloom {

// What a quit of the user's asks while print jobs are under way, which the quit would lose: "Quit anyway" or
// "Cancel", Cancel being the default. It stands over a window that outlives the session (the main window while the
// user sees it, or none), so that a session's end never takes the question, and the quit the user asked for, with it.
// While it waits it stays in front of the client's windows: when the main window comes back (the session ended, the
// user restored it) the question stands over it, and a second quit brings it forward wherever it stood. It answers on
// a later turn of the loop when the user does, or closes by itself once the jobs have ended, the quit then going on.
//
// Main thread only.
class PrintJobsQuitQuestion : public QObject {
public:
    PrintJobsQuitQuestion();
    ~PrintJobsQuitQuestion() override;
    PrintJobsQuitQuestion(const PrintJobsQuitQuestion&) = delete;
    PrintJobsQuitQuestion& operator=(const PrintJobsQuitQuestion&) = delete;

    // Opens the question over the window `windowInSight` names now (none: over no window), and over the one it names
    // later as windows come back; `quit` runs once the user chose to quit anyway, or once the jobs have ended.
    void ask(std::function<QWidget*()> windowInSight, std::function<void()> quit);
    bool isOpen() const { return fQuestion.isOpen(); }
    // The open question comes in front of the client's windows, over the window in sight now.
    void bringForward();
    // Withdraws the open question without an answer: a quit that asks nobody took its place.
    void close();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onAnswered(const WindowModalQuestion::Ending& ending);
    void onJobsEnded();
    // Stops following the client's windows.
    void stopFollowing();
    // Stands over the window in sight when one came back since.
    void followWindowInSight();

    WindowModalQuestion fQuestion;
    QAbstractButton* fQuitAnyway = nullptr;
    std::function<void()> fQuit;
    std::function<QWidget*()> fWindowInSight;
    bool fFollowQueued = false;
};

} // namespace skyloom
