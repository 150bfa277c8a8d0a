#pragma once

#include <QObject>

#include <csignal>
#include <memory>

class QSocketNotifier;

namespace skyloom {

// Turns the signals that ask a desktop application to end (SIGTERM, as a
// desktop sends at logout; SIGINT from a terminal; SIGHUP when the terminal
// goes away) into a request on the main thread. The handler only writes the
// signal's number to a pipe, which the main thread's event loop reads to emit
// terminationRequested, and gives every watched signal its default action
// back: the first signal begins an orderly quit, and a second one ends the
// process at once, even when the main thread hangs and never reads the pipe.
// A signal that was ignored when the watcher was made (nohup ignores SIGHUP, a
// shell's background job SIGINT) stays ignored.
//
// Main thread only, one watcher at a time; destroying it brings back the
// signals' earlier handling, unless it was told to hold them until the exit.
class TerminationSignalWatcher : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignalWatcher(QObject* parent = nullptr);
    ~TerminationSignalWatcher() override;

    // False when the pipe or a handler could not be set up: the signals then
    // keep their earlier handling.
    bool isWatching() const { return fWatching; }

    // The event loop has ended and nobody reads the signals any more, but the process still tears down. From the
    // watcher's end until the process exits, the first of the signals it watches does nothing and a second one ends
    // the process at once, instead of the earlier handling coming back: a default action would end the process by
    // the signal in the middle of its teardown. A signal that came already keeps its default action.
    void holdUntilExit() { fHoldUntilExit = true; }

    Q_SIGNAL void terminationRequested(int signalNumber);

private:
    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

    static void onSignal(int signalNumber);
    static void onSignalInTeardown(int signalNumber);
    void onReadable();
    void restore();

    int fPipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> fNotifier;
    struct sigaction fPrevious[std::size(kSignals)] = {};
    bool fTaken[std::size(kSignals)] = {};
    bool fWatching = false;
    bool fHoldUntilExit = false;
};

} // namespace skyloom
