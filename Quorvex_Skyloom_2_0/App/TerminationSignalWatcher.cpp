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

} // namespace

TerminationSignalWatcher::TerminationSignalWatcher(QObject* parent) : QObject(parent) {
    if (gWriteEnd != -1 || pipe2(fPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    fNotifier = std::make_unique<QSocketNotifier>(fPipe[0], QSocketNotifier::Read);
    connect(fNotifier.get(), &QSocketNotifier::activated, this, &TerminationSignalWatcher::onReadable);
    gWriteEnd = fPipe[1];
    struct sigaction action = {};
    action.sa_handler = &TerminationSignalWatcher::onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    fWatching = true;
    std::size_t taken = 0;
    for (std::size_t index = 0; index < std::size(kSignals) && fWatching; ++index) {
        fWatching = sigaction(kSignals[index], nullptr, &fPrevious[index]) == 0;
        if (!fWatching || fPrevious[index].sa_handler == SIG_IGN) {
            continue;
        }
        gTaken[taken++] = kSignals[index];
        fTaken[index] = sigaction(kSignals[index], &action, nullptr) == 0;
        fWatching = fTaken[index];
    }
    if (!fWatching) {
        restore();
    }
}

TerminationSignalWatcher::~TerminationSignalWatcher() {
    restore();
}

void TerminationSignalWatcher::restore() {
    if (fPipe[0] == -1) {
        return;
    }
    for (std::size_t index = 0; index < std::size(kSignals); ++index) {
        if (std::exchange(fTaken[index], false)) {
            sigaction(kSignals[index], &fPrevious[index], nullptr);
        }
    }
    for (auto& taken : gTaken) {
        taken = 0;
    }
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
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (const auto taken : gTaken) {
        if (taken != 0) {
            sigaction(taken, &byDefault, nullptr);
        }
    }
    const auto number = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds requests enough.
    [[maybe_unused]] const auto written = write(gWriteEnd, &number, 1);
    errno = savedErrno;
}

void TerminationSignalWatcher::onReadable() {
    unsigned char numbers[16];
    ssize_t count = 0;
    while ((count = read(fPipe[0], numbers, sizeof numbers)) > 0) {
        for (ssize_t index = 0; index < count; ++index) {
            emit terminationRequested(numbers[index]);
        }
    }
}

} // namespace skyloom
