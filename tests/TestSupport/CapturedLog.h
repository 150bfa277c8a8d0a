#pragma once

#include "TestSupport/TemporaryFolder.h"

#include "Logging/LogManager.h"
#include "Logging/LogWriteQueue.h"

#include <filesystem>
#include <string>

namespace skyloom::test {

// Points the log manager at a temporary home at trace level, so a test can
// read back every line the default logger wrote. The log manager is the
// process's: each test that reads the log makes its own, which initializes it
// anew, so no earlier test's home or level reaches it. Header-only, so that
// only test targets that link the logging module need it.
class CapturedLog {
public:
    CapturedLog() {
        LogManager::setHomeDirectory(fHome.path());
        LogManager::initialize("skyloom-client-manager", {{"skyloom-client-manager", "logs/client"}}, LogLevel::Trace);
    }

    // Everything written so far to the default label's file.
    std::string text() const {
        LogWriteQueue::shared().waitUntilIdle();
        const auto file = fHome.file("logs/client/skyloom-client-manager.log");
        return std::filesystem::exists(file) ? readFile(file) : std::string();
    }

    // How often `needle` occurs in what the default label's file holds so far.
    std::size_t count(const std::string& needle) const {
        const auto all = text();
        std::size_t found = 0;
        for (auto at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1)) {
            ++found;
        }
        return found;
    }

    // Everything written so far to any file under the log home.
    std::string allFilesText() const {
        LogWriteQueue::shared().waitUntilIdle();
        std::string text;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(fHome.path())) {
            if (entry.is_regular_file()) {
                text += readFile(entry.path());
            }
        }
        return text;
    }

private:
    TemporaryFolder fHome;
};

} // namespace skyloom::test
