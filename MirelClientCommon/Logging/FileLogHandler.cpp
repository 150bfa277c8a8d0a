/*
 * Forwards entries to a shared rotating file logger and keeps a level and metadata of its own
 * beside it.
 */
#include "Logging/FileLogHandler.h"

namespace skyloom {

// The level is read from fFileLogger, not from the moved-from parameter, so fFileLogger must stay
// declared before fLogLevel.
FileLogHandler::FileLogHandler(std::string label, std::shared_ptr<RotatingFileLogger> fileLogger)
    : fLabel(std::move(label)), fFileLogger(std::move(fileLogger)), fLogLevel(fromFileLogLevel(fFileLogger->level())) {}

void FileLogHandler::log(const LogEntry& entry) {
    fFileLogger->log(toFileLogLevel(entry.level), entry.function, entry.file, entry.line, entry.message);
}

LogLevel FileLogHandler::logLevel() const {
    return fLogLevel.load(std::memory_order_relaxed);
}

// Changes this handler's level alone: the file logger keeps its own, and log() does not consult
// fLogLevel.
void FileLogHandler::setLogLevel(LogLevel level) {
    fLogLevel.store(level, std::memory_order_relaxed);
}

LogMetadata FileLogHandler::metadata() const {
    std::lock_guard lock(fMutex);
    return fMetadata;
}

void FileLogHandler::setMetadata(std::string key, std::string value) {
    std::lock_guard lock(fMutex);
    fMetadata[std::move(key)] = std::move(value);
}

} // namespace skyloom
