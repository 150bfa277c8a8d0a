#pragma once

#include "Logging/LogLevel.h"
#include "Logging/Logger.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace skyloom {

using LoggerPtr = std::shared_ptr<const Logger>;

// Where logging is set up once per process and where every component gets its
// logger: one logger per label, each writing its own rotating file in a folder
// of its own under the application home; the default label also writes to
// standard output. All members are static and safe to call from any thread.
class LogManager {
public:
    LogManager() = delete;

    static void initialize(const std::string& defaultLabel, const std::map<std::string, std::string>& labelFolders,
                           LogLevel logLevel);

    static LoggerPtr defaultLogger();
    static LoggerPtr logger(const std::string& label);
    static std::string defaultLabel();
    static std::filesystem::path logFolder(const std::string& label);

    // The application home: the application's data folder unless set (tests
    // point it at a temporary folder before initialising).
    static std::filesystem::path homeDirectory();
    static void setHomeDirectory(const std::filesystem::path& home);

private:
    static std::shared_ptr<LogHandler> makeLogHandler(const std::string& label);
    static std::filesystem::path ensureLogFolder(const std::string& label);
};

} // namespace skyloom
