/*
 * Fans one entry out to several handlers, each filtered by its current level.
 */
#include "Logging/MultiplexLogHandler.h"

#include <algorithm>

namespace skyloom {

MultiplexLogHandler::MultiplexLogHandler(std::vector<std::shared_ptr<LogHandler>> handlers)
    : fHandlers(std::move(handlers)) {}

void MultiplexLogHandler::log(const LogEntry& entry) {
    for (const auto& handler : fHandlers) {
        if (levelPasses(entry.level, handler->logLevel())) {
            handler->log(entry);
        }
    }
}

// The lowest level among the handlers, so that a logger filtering by it holds back nothing one of
// them wants; with no handlers it is Critical.
LogLevel MultiplexLogHandler::logLevel() const {
    auto lowest = LogLevel::Critical;
    for (const auto& handler : fHandlers) {
        lowest = std::min(lowest, handler->logLevel());
    }
    return lowest;
}

} // namespace skyloom
