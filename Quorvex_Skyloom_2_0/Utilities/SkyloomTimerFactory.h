#pragma once

#include "Utilities/ISkyloomTimerFactory.h"

#include "Logging/LogManager.h"

namespace skyloom {

// Makes SkyloomTimers, which run on the main thread whichever thread asks.
// Stateless besides its logger: any thread.
class SkyloomTimerFactory : public ISkyloomTimerFactory {
public:
    SkyloomTimerFactory();

    std::shared_ptr<ISkyloomTimer> scheduledTimer(const std::string& name, double interval, bool repeats,
                                                  std::function<void(ISkyloomTimer&)> block) override;

private:
    LoggerPtr logger;
};

} // namespace skyloom
