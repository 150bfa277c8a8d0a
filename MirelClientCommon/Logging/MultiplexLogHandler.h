#pragma once

#include "Logging/LogHandler.h"

#include <memory>
#include <vector>

namespace skyloom {

// Passes each entry on to several handlers in turn. Its level is the lowest of
// theirs, so that every handler still sees what it would let through.
class MultiplexLogHandler : public LogHandler {
public:
    explicit MultiplexLogHandler(std::vector<std::shared_ptr<LogHandler>> handlers);

    void log(const LogEntry& entry) override;
    LogLevel logLevel() const override;

    const std::vector<std::shared_ptr<LogHandler>>& handlers() const { return fHandlers; }

private:
    std::vector<std::shared_ptr<LogHandler>> fHandlers;
};

} // namespace skyloom
