#pragma once

#include "Utilities/ISkyloomTimer.h"

#include "Logging/LogManager.h"

#include <QPointer>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace skyloom {

// A QTimer on the main thread behind the timer interface. It may be made,
// invalidated and dropped on any thread: the QTimer itself is only started,
// stopped and deleted on the main thread, and a tick that was already queued
// when `invalidate()` ran does not reach the block.
class SkyloomTimer : public ISkyloomTimer, public std::enable_shared_from_this<SkyloomTimer> {
public:
    SkyloomTimer(LoggerPtr logger, std::string name);
    ~SkyloomTimer() override;
    SkyloomTimer(const SkyloomTimer&) = delete;
    SkyloomTimer& operator=(const SkyloomTimer&) = delete;

    // Starts the QTimer on the main thread; called once, by the factory.
    void schedule(double interval, bool repeats, std::function<void(ISkyloomTimer&)> block);

    bool invalidate() override;

    const std::string& name() const { return fName; }

private:
    LoggerPtr logger;
    std::string fName;
    QPointer<QTimer> timer;
    std::atomic<bool> fInvalidated = false;
};

} // namespace skyloom
