#pragma once

#include "Logging/LogHandler.h"
#include "Logging/RotatingFileLogger.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace skyloom {

// The handler of one label: hands every entry to the label's file logger.
// Metadata is passed along as user information and never written to the file.
class FileLogHandler : public LogHandler {
public:
    FileLogHandler(std::string label, std::shared_ptr<RotatingFileLogger> fileLogger);

    void log(const LogEntry& entry) override;
    LogLevel logLevel() const override;
    void setLogLevel(LogLevel level);

    const std::string& label() const { return fLabel; }
    std::shared_ptr<RotatingFileLogger> fileLogger() const { return fFileLogger; }

    LogMetadata metadata() const;
    void setMetadata(std::string key, std::string value);

private:
    std::string fLabel;
    std::shared_ptr<RotatingFileLogger> fFileLogger;
    // Read for every entry, so kept apart from the metadata's lock.
    std::atomic<LogLevel> fLogLevel;
    mutable std::mutex fMutex; // guards the metadata
    LogMetadata fMetadata;
};

} // namespace skyloom
