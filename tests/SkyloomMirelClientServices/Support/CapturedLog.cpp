/*
 * Redirects the default logger into a temporary home and reads its file back as one text.
 */
#include "SkyloomMirelClientServices/Support/CapturedLog.h"

#include "Logging/LogManager.h"
#include "Logging/LogWriteQueue.h"

#include <filesystem>

namespace skyloom::test {

CapturedLog::CapturedLog() {
    LogManager::setHomeDirectory(fHome.path());
    LogManager::initialize("skyloom-client-manager", {{"skyloom-client-manager", "logs/client"}}, LogLevel::Trace);
}

std::string CapturedLog::text() const {
    // Lines pass through a queue, so without this wait the newest could be missing.
    LogWriteQueue::shared().waitUntilIdle();
    const auto file = fHome.file("logs/client/skyloom-client-manager.log");
    // No file yet means nothing was logged, so the result is empty text.
    return std::filesystem::exists(file) ? readFile(file) : std::string();
}

} // namespace skyloom::test
