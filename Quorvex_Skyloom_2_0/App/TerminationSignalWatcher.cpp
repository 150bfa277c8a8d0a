/*
 * Carries termination signals from the handler, which may interrupt any code, to the main thread's
 * event loop through a non-blocking pipe. The constructor installs onSignal, which writes the
 * signal's number; the notifier then calls onReadable, which emits it. Handlers have no object to
 * work on, so they share the file's volatile globals, and these must be filled before a handler
 * that reads them is installed. restore() takes everything down, either to the earlier actions or
 * to a second handler that lasts until the process exits.
 */
#include "App/TerminationSignalWatcher.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace skyloom {

namespace {

// The pipe's writing end as the handler sees it: -1 while no watcher exists.
volatile std::sig_atomic_t gWriteEnd = -1;
// The signals the watcher took over, which the handler gives back their default action; 0 ends the list.
volatile std::sig_atomic_t gTaken[4] = {};
// The signals held until the exit, which the teardown's handler gives back their default action; 0 ends the list.
volatile std::sig_atomic_t gHeldUntilExit[4] = {};

// Runs inside signal handlers. Zero entries are skipped, so a partly filled list is fine; each
// list has one slot more than the three watched signals.
void giveBackDefaultActions(volatile std::sig_atomic_t (&signalNumbers)[4]) {
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (const auto signalNumber : signalNumbers) {
        if (signalNumber != 0) {
            sigaction(signalNumber, &byDefault, nullptr);
        }
    }
}

} // namespace

TerminationSignalWatcher::TerminationSignalWatcher(QObject* parent) : QObject(parent) {
    // A write end other than -1 means another watcher is active. This one then keeps fPipe at -1,
    // so its restore() leaves the other's handlers and globals alone.
    if (gWriteEnd != -1 || pipe2(fPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    fNotifier = std::make_unique<QSocketNotifier>(fPipe[0], QSocketNotifier::Read);
    connect(fNotifier.get(), &QSocketNotifier::activated, this, &TerminationSignalWatcher::onReadable);
    // Set before the first handler goes in, as a signal may arrive right after that and needs
    // somewhere to write.
    gWriteEnd = fPipe[1];
    struct sigaction action = {};
    action.sa_handler = &TerminationSignalWatcher::onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    fWatching = true;
    std::size_t taken = 0;
    for (std::size_t index = 0; index < std::size(kSignals) && fWatching; ++index) {
        // With no new action given, sigaction only reports the current one, which is kept for
        // restore() and shows whether the signal is ignored.
        fWatching = sigaction(kSignals[index], nullptr, &fPrevious[index]) == 0;
        if (!fWatching || fPrevious[index].sa_handler == SIG_IGN) {
            continue;
        }
        // Listed before its handler is installed, so that a signal arriving at once already finds
        // itself in the list and gets its default action back.
        gTaken[taken++] = kSignals[index];
        fTaken[index] = sigaction(kSignals[index], &action, nullptr) == 0;
        fWatching = fTaken[index];
    }
    if (!fWatching) {
        // Puts back just the signals marked in fTaken, so a failure at the second one undoes the
        // first and leaves the third untouched.
        restore();
    }
}

TerminationSignalWatcher::~TerminationSignalWatcher() {
    restore();
}

void TerminationSignalWatcher::restore() {
    // Nothing was set up, or it was already taken down: the destructor comes here again after a
    // constructor that failed halfway.
    if (fPipe[0] == -1) {
        return;
    }
    struct sigaction inTeardown = {};
    inTeardown.sa_handler = &TerminationSignalWatcher::onSignalInTeardown;
    sigemptyset(&inTeardown.sa_mask);
    inTeardown.sa_flags = SA_RESTART;
    std::size_t held = 0;
    for (auto& signalNumber : gHeldUntilExit) {
        signalNumber = 0;
    }
    for (std::size_t index = 0; index < std::size(kSignals); ++index) {
        if (!std::exchange(fTaken[index], false)) {
            continue;
        }
        if (!fHoldUntilExit) {
            sigaction(kSignals[index], &fPrevious[index], nullptr);
            continue;
        }
        struct sigaction now = {};
        // When a signal has already come, onSignal has set the default action. That is left in
        // place, so the next signal ends the process instead of being swallowed as a first one.
        if (sigaction(kSignals[index], nullptr, &now) == 0 && now.sa_handler == &TerminationSignalWatcher::onSignal) {
            gHeldUntilExit[held++] = kSignals[index];
            sigaction(kSignals[index], &inTeardown, nullptr);
        }
    }
    for (auto& taken : gTaken) {
        taken = 0;
    }
    // The handlers that write to the pipe are gone by now, so the global can be cleared. The
    // notifier goes before the descriptors are closed, because it must not watch a closed one.
    gWriteEnd = -1;
    fNotifier.reset();
    close(fPipe[0]);
    close(fPipe[1]);
    fPipe[0] = fPipe[1] = -1;
    fWatching = false;
}

// Only calls that are safe in a signal handler: write and sigaction.
void TerminationSignalWatcher::onSignal(int signalNumber) {
    const int savedErrno = errno;
    // Done before the write, and for the whole list: after a SIGTERM, a following SIGINT also
    // meets its default action and ends the process.
    giveBackDefaultActions(gTaken);
    const auto number = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds requests enough.
    [[maybe_unused]] const auto written = write(gWriteEnd, &number, 1);
    // The interrupted code may be about to look at errno from its own call, so the handler must
    // leave it as it was.
    errno = savedErrno;
}

// Writes nothing, since the pipe is closed by then: the first signal is used up here, and its only
// effect is that the next one ends the process.
void TerminationSignalWatcher::onSignalInTeardown(int /*signalNumber*/) {
    const int savedErrno = errno;
    giveBackDefaultActions(gHeldUntilExit);
    errno = savedErrno;
}

void TerminationSignalWatcher::onReadable() {
    unsigned char numbers[16];
    ssize_t count = 0;
    // Empties the pipe, one emit for each byte. The loop ends when read returns -1 on the empty
    // pipe, which needs O_NONBLOCK; otherwise the main thread would block here.
    while ((count = read(fPipe[0], numbers, sizeof numbers)) > 0) {
        for (ssize_t index = 0; index < count; ++index) {
            emit terminationRequested(numbers[index]);
        }
    }
}

} // namespace skyloom
