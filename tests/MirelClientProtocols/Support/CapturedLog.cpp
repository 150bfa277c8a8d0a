/*
 * Keeps the log entries it receives in a list guarded by one mutex, so that a test can hand the
 * logger to a class and read back what was logged.
 */
#include "MirelClientProtocols/Support/CapturedLog.h"

namespace skyloom::test {

std::pair<std::shared_ptr<CapturedLog>, LoggerPtr> CapturedLog::make(LogLevel level) {
    std::shared_ptr<CapturedLog> handler(new CapturedLog(level));
    return {handler, std::make_shared<const Logger>("captured", handler)};
}

void CapturedLog::log(const LogEntry& entry) {
    std::lock_guard lock(fMutex);
    fLines.push_back({entry.level, entry.message});
}

std::vector<CapturedLog::Line> CapturedLog::lines() const {
    std::lock_guard lock(fMutex);
    return fLines;
}

std::vector<std::string> CapturedLog::messagesAt(LogLevel level) const {
    std::vector<std::string> messages;
    // Walks the copy that lines() returns, so log() can add entries meanwhile without disturbing
    // the loop.
    for (const auto& line : lines()) {
        if (line.level == level) {
            messages.push_back(line.message);
        }
    }
    return messages;
}

void CapturedLog::clear() {
    std::lock_guard lock(fMutex);
    fLines.clear();
}

} // namespace skyloom::test
