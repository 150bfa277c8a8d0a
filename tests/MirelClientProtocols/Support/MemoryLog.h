#pragma once

#include "Logging/LogHandler.h"
#include "Logging/LogManager.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace skyloom::test {

// A logger whose entries are kept in memory, to check what a class logs.
class MemoryLog : public LogHandler {
public:
    struct Line {
        LogLevel level;
        std::string message;
    };

    // A logger at `level` that writes here.
    static std::pair<std::shared_ptr<MemoryLog>, LoggerPtr> make(LogLevel level = LogLevel::Trace);

    void log(const LogEntry& entry) override;
    LogLevel logLevel() const override { return fLevel; }

    std::vector<Line> lines() const;
    std::vector<std::string> messagesAt(LogLevel level) const;
    void clear();

private:
    explicit MemoryLog(LogLevel level) : fLevel(level) {}

    LogLevel fLevel;
    mutable std::mutex fMutex;
    std::vector<Line> fLines;
};

} // namespace skyloom::test
