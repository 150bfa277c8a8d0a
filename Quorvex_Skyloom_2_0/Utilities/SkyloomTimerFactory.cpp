/*
 * Logs a timer request, then creates and starts the timer and hands it to the caller. The factory
 * keeps no reference, so the returned pointer decides how long the timer lives.
 */
#include "Utilities/SkyloomTimerFactory.h"

#include "Utilities/SkyloomTimer.h"

#include <cmath>

namespace skyloom {

namespace {

// A whole number of seconds keeps one decimal ("60.0"), as intervals are
// written in the log everywhere else.
std::string intervalText(double seconds) {
    // Infinity equals its own floor, so it is excluded first. 60 gives "60.0", while 0.25 goes to
    // the general format and gives "0.25".
    if (std::isfinite(seconds) && std::floor(seconds) == seconds) {
        return fmt::format("{:.1f}", seconds);
    }
    return fmt::format("{}", seconds);
}

} // namespace

SkyloomTimerFactory::SkyloomTimerFactory() : logger(LogManager::defaultLogger()) {}

std::shared_ptr<ISkyloomTimer> SkyloomTimerFactory::scheduledTimer(const std::string& name, double interval,
                                                                   bool repeats,
                                                                   std::function<void(ISkyloomTimer&)> block) {
    LOG_INFO(logger, "Timer[{}] with interval: {} secs, repeats: {} scheduled", name, intervalText(interval),
             repeats ? "true" : "false");
    // Shared ownership has to exist before schedule, which takes a weak reference to the timer.
    auto timer = std::make_shared<SkyloomTimer>(LogManager::defaultLogger(), name);
    timer->schedule(interval, repeats, std::move(block));
    return timer;
}

} // namespace skyloom
