#pragma once

#include <QObject>

#include <csignal>
#include <memory>

class QSocketNotifier;

namespace skyloom {

// Turns the signals that ask a desktop application to end (SIGTERM, as a
// desktop sends at logout; SIGINT from a terminal; SIGHUP when the terminal
// goes away) into a request on the main thread. The handler itself only
// writes the signal's number to a pipe, which is all a signal handler may
// safely do; the main thread's event loop reads it and emits
// terminationRequested.
//
// Main thread only, one watcher at a time; destroying it brings back the
// signals' earlier handling.
class TerminationSignalWatcher : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignalWatcher(QObject* parent = nullptr);
    ~TerminationSignalWatcher() override;

    // False when the pipe or a handler could not be set up: the signals then
    // keep their earlier handling.
    bool isWatching() const { return fWatching; }

    Q_SIGNAL void terminationRequested(int signalNumber);

private:
    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

    static void onSignal(int signalNumber);
    void onReadable();
    void restore();

    int fPipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> fNotifier;
    struct sigaction fPrevious[std::size(kSignals)] = {};
    bool fWatching = false;
};

} // namespace skyloom
