/*
 * Runs a block after an interval, once or repeatedly, by driving a QTimer that lives on the main
 * thread. Scheduling picks between QTimer's own repetition and a chain of single-shot legs; each
 * timeout then decides whether the interval is over.
 */
#include "Utilities/SkyloomTimer.h"

#include "Threading/MainThread.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace skyloom {

namespace {

// Whole milliseconds, never negative; an interval beyond what 64 bits count
// waits as long as they do.
std::int64_t skyloomTimerMilliseconds(double seconds) {
    const double milliseconds = std::round(seconds * 1000.0);
    // Written as a negation so that NaN also ends up as 0.
    if (!(milliseconds > 0.0)) {
        return 0;
    }
    constexpr auto longest = std::numeric_limits<std::int64_t>::max();
    // The limit rounds up to 2^63 as a double, so >= keeps the cast within range.
    return milliseconds >= static_cast<double>(longest) ? longest : static_cast<std::int64_t>(milliseconds);
}

} // namespace

SkyloomTimer::SkyloomTimer(LoggerPtr logger, std::string name, std::int64_t longestRunMs)
    : logger(std::move(logger)), fName(std::move(name)), fLongestRunMs(std::max<std::int64_t>(longestRunMs, 1)) {}

SkyloomTimer::~SkyloomTimer() {
    if (timer) {
        // deleteLater stops it on its own thread; a tick already queued finds the timer gone.
        timer->deleteLater();
    }
}

// The object must already be held by a shared_ptr; otherwise the weak reference below is empty and
// the block never runs.
void SkyloomTimer::schedule(double interval, bool repeats, std::function<void(ISkyloomTimer&)> block) {
    fRepeats = repeats;
    fIntervalMs = skyloomTimerMilliseconds(interval);
    fLeftMs = fIntervalMs;
    fLegMs = std::min(fIntervalMs, fLongestRunMs);
    auto* qtimer = new QTimer;
    qtimer->setTimerType(Qt::PreciseTimer);
    // Legs are started one by one.
    qtimer->setSingleShot(!repeats || fIntervalMs > fLongestRunMs);
    qtimer->setInterval(std::chrono::milliseconds(fLegMs));
    // A strong reference here would keep the timer alive after its owner dropped it.
    std::weak_ptr<SkyloomTimer> weakSelf = weak_from_this();
    QObject::connect(qtimer, &QTimer::timeout, qtimer, [weakSelf, block = std::move(block)] {
        const auto self = weakSelf.lock();
        if (self && !self->fInvalidated && !self->startsAnotherLeg()) {
            block(*self);
        }
    });
    if (!isMainThread()) {
        qtimer->moveToThread(QCoreApplication::instance()->thread());
    }
    timer = qtimer;
    // Direct on the main thread, queued to it from another one.
    QMetaObject::invokeMethod(qtimer, qOverload<>(&QTimer::start), Qt::AutoConnection);
}

bool SkyloomTimer::startsAnotherLeg() {
    if (fIntervalMs <= fLongestRunMs) {
        return false;
    }
    // With a limit of 1000 ms, an interval of 2500 runs legs of 1000, 1000 and 500; the block runs
    // when nothing is left.
    fLeftMs -= fLegMs;
    if (fLeftMs > 0) {
        startLeg();
        return true;
    }
    // The next round starts before the block runs, so the block can still invalidate it.
    if (fRepeats) {
        fLeftMs = fIntervalMs;
        startLeg();
    }
    return false;
}

void SkyloomTimer::startLeg() {
    fLegMs = std::min(fLeftMs, fLongestRunMs);
    if (timer) {
        timer->start(std::chrono::milliseconds(fLegMs));
    }
}

bool SkyloomTimer::invalidate() {
    if (!timer) {
        return false;
    }
    // Set before the stop, which may only be queued, so a tick in between is dropped.
    fInvalidated = true;
    QMetaObject::invokeMethod(timer, &QTimer::stop, Qt::AutoConnection);
    LOG_INFO(logger, "Timer[{}] invalidated", fName);
    return true;
}

} // namespace skyloom
