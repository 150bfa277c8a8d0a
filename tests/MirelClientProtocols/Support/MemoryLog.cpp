/*
 * Stores log entries in memory behind one mutex, and pairs the handler with a logger so that a
 * test can log through one and read from the other.
 */
#include "MirelClientProtocols/Support/MemoryLog.h"

namespace skyloom::test {

std::pair<std::shared_ptr<MemoryLog>, LoggerPtr> MemoryLog::make(LogLevel level) {
    // The constructor is private, so std::make_shared could not call it.
    std::shared_ptr<MemoryLog> handler(new MemoryLog(level));
    return {handler, std::make_shared<const Logger>("captured", handler)};
}

void MemoryLog::log(const LogEntry& entry) {
    std::lock_guard lock(fMutex);
    fLines.push_back({entry.level, std::string(entry.message)});
}

std::vector<MemoryLog::Line> MemoryLog::lines() const {
    std::lock_guard lock(fMutex);
    return fLines;
}

std::vector<std::string> MemoryLog::messagesAt(LogLevel level) const {
    std::vector<std::string> messages;
    // lines() locks fMutex itself; holding it here too would lock a non-recursive mutex twice.
    for (const auto& line : lines()) {
        if (line.level == level) {
            messages.push_back(line.message);
        }
    }
    return messages;
}

void MemoryLog::clear() {
    std::lock_guard lock(fMutex);
    fLines.clear();
}

} // namespace skyloom::test
