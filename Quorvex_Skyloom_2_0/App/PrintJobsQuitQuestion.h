#pragma once

#include <QPointer>

#include <chrono>
#include <functional>

class QMessageBox;

namespace skyloom {

// What a quit of the user's asks while print jobs are under way, which the quit would lose: "Quit anyway" or
// "Cancel", Cancel being the default. It opens window-modal over the window the user quit from (application-modal
// when none is active) and answers when the user does, or closes by itself once the jobs have ended, the quit then
// going on.
//
// Main thread only.
class PrintJobsQuitQuestion {
public:
    // How often the open question looks whether the jobs have ended.
    static constexpr std::chrono::milliseconds kJobsLookInterval{200};

    PrintJobsQuitQuestion() = default;
    ~PrintJobsQuitQuestion();
    PrintJobsQuitQuestion(const PrintJobsQuitQuestion&) = delete;
    PrintJobsQuitQuestion& operator=(const PrintJobsQuitQuestion&) = delete;

    // Opens the question; quit runs once the user chose to quit anyway, inside the button's event, or once the jobs
    // have ended.
    void ask(std::function<void()> quit);
    bool isOpen() const;
    // Closes the open question without an answer: a quit that asks nobody took its place.
    void close();

private:
    QPointer<QMessageBox> fQuestion;
};

} // namespace skyloom
