#include "App/TerminationSignalWatcher.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace skyloom {

namespace {

// The pipe's writing end as the handler sees it: -1 while no watcher exists.
volatile std::sig_atomic_t gWriteEnd = -1;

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
    for (std::size_t index = 0; index < std::size(kSignals); ++index) {
        fWatching = sigaction(kSignals[index], &action, &fPrevious[index]) == 0 && fWatching;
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
        sigaction(kSignals[index], &fPrevious[index], nullptr);
    }
    gWriteEnd = -1;
    fNotifier.reset();
    close(fPipe[0]);
    close(fPipe[1]);
    fPipe[0] = fPipe[1] = -1;
    fWatching = false;
}

void TerminationSignalWatcher::onSignal(int signalNumber) {
    const int savedErrno = errno;
    const auto number = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds requests enough; nothing else may be done here.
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
