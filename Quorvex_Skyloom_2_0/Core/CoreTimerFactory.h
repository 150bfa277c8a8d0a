#pragma once

#include "Core/ICoreTimerFactory.h"
#include "Logging/LogManager.h"

namespace skyloom {

// Qt timers on the calling thread's event loop. A timer lives until it is
// invalidated, or until it has fired once when it does not repeat.
class CoreTimerFactory : public ICoreTimerFactory {
public:
    CoreTimerFactory();

    std::shared_ptr<ICoreTimer> scheduledTimer(const std::string& name, double intervalSecs, bool repeats,
                                               std::function<void(ICoreTimer&)> block) override;

private:
    LoggerPtr logger;
};

} // namespace skyloom
