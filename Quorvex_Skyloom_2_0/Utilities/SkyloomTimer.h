#pragma once

#include "Utilities/ISkyloomTimer.h"

#include "Logging/LogManager.h"

#include <QPointer>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace skyloom {

// A QTimer on the main thread behind the timer interface. It may be made,
// invalidated and dropped on any thread: the QTimer itself is only started,
// stopped and deleted on the main thread, and a tick that was already queued
// when `invalidate()` ran does not reach the block.
//
// A QTimer counts in 32-bit milliseconds, so an interval longer than about 24
// days (a session reminder weeks ahead, a health-check interval the portal
// hands over) would wrap to a short one. Such an interval is waited out in
// legs no longer than one QTimer run can be, and the block runs only after the
// last leg; the leg state is touched on the main thread only.
class SkyloomTimer : public ISkyloomTimer, public std::enable_shared_from_this<SkyloomTimer> {
public:
    static constexpr std::int64_t qtimerLongestRunMs = std::numeric_limits<int>::max();

    SkyloomTimer(LoggerPtr logger, std::string name, std::int64_t longestRunMs = qtimerLongestRunMs);
    ~SkyloomTimer() override;
    SkyloomTimer(const SkyloomTimer&) = delete;
    SkyloomTimer& operator=(const SkyloomTimer&) = delete;

    // Starts the QTimer on the main thread; called once, by the factory.
    void schedule(double interval, bool repeats, std::function<void(ISkyloomTimer&)> block);

    bool invalidate() override;

    const std::string& name() const { return fName; }

private:
    // After a leg of a long interval: true when another leg was started
    // instead of the interval being over. Main thread.
    bool startsAnotherLeg();
    void startLeg();

    LoggerPtr logger;
    std::string fName;
    const std::int64_t fLongestRunMs;
    QPointer<QTimer> timer;
    std::atomic<bool> fInvalidated = false;
    bool fRepeats = false;
    std::int64_t fIntervalMs = 0;
    // What is left of the interval, and the leg that runs now.
    std::int64_t fLeftMs = 0;
    std::int64_t fLegMs = 0;
};

} // namespace skyloom
