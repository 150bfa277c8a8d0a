/*
 * Creates and caches one logger per label, deciding from the label and the stored settings where
 * its entries go. initialize() stores the settings and empties the cache; after that, the first
 * request for a label builds a file handler, joined by a console handler for the default label.
 * Loggers requested before initialize() write to standard error. One mutex guards settings and
 * cache, and it is not recursive, so code that holds it must not call the public methods that lock
 * it.
 */
#include "Logging/LogManager.h"

#include "Logging/ConsoleLogHandler.h"
#include "Logging/FileLogHandler.h"
#include "Logging/MultiplexLogHandler.h"
#include "Logging/RotatingFileLogger.h"

#include <QStandardPaths>

#include <fmt/format.h>

#include <cstdio>
#include <iostream>
#include <mutex>

namespace skyloom {

namespace {

// The whole static state under one mutex: loggers are first requested from
// many threads while objects are being built.
struct LoggingState {
    std::mutex mutex;
    std::string defaultLabel = "default-logger";
    std::map<std::string, std::string> labelFolders;
    // The pointers are shared, so emptying the map leaves loggers still in use alive.
    std::map<std::string, LoggerPtr> loggerCache;
    // Empty means the application data folder, which is then looked up at each use.
    std::filesystem::path home;
    bool initialized = false;
    LogLevel level = LogLevel::Info;
};

LoggingState& state() {
    // Allocated and never deleted, so that loggers can still be requested while static objects are
    // being destroyed.
    static auto* instance = new LoggingState();
    return *instance;
}

std::filesystem::path applicationHome() {
    const auto location = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return std::filesystem::path(location.toStdString());
}

} // namespace

void LogManager::initialize(const std::string& defaultLabel, const std::map<std::string, std::string>& labelFolders,
                            LogLevel logLevel) {
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        s.defaultLabel = defaultLabel;
        s.labelFolders = labelFolders;
        s.level = logLevel;
        s.initialized = true;
        // Loggers asked for from now on write where this initialization says; those already handed out keep
        // their files.
        s.loggerCache.clear();
    }
    std::cout << "Logger initialized" << std::endl;
}

LoggerPtr LogManager::defaultLogger() {
    // defaultLabel() returns a copy and releases the mutex before logger() takes it; holding it
    // across both calls would deadlock.
    return logger(defaultLabel());
}

LoggerPtr LogManager::logger(const std::string& label) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (const auto found = s.loggerCache.find(label); found != s.loggerCache.end()) {
        return found->second;
    }
    // Built under the lock so that a label's file is opened, and the previous
    // run's file archived, exactly once.
    std::shared_ptr<LogHandler> handler;
    if (s.initialized) {
        handler = makeLogHandler(label);
    } else {
        // This logger is cached as well, and serves its label until initialize() clears the cache.
        handler = std::make_shared<ConsoleLogHandler>(label, LogLevel::Info, stderr);
    }
    // Logger copies the handler's level here, so a level set on a handler later does not change
    // what this logger lets through.
    auto made = std::make_shared<const Logger>(label, std::move(handler));
    s.loggerCache.emplace(label, made);
    return made;
}

std::string LogManager::defaultLabel() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.defaultLabel;
}

std::filesystem::path LogManager::homeDirectory() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.home.empty() ? applicationHome() : s.home;
}

void LogManager::setHomeDirectory(const std::filesystem::path& home) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.home = home;
}

std::filesystem::path LogManager::logFolder(const std::string& label) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return ensureLogFolder(label);
}

// Called with the state's mutex held.
std::filesystem::path LogManager::ensureLogFolder(const std::string& label) {
    auto& s = state();
    const auto home = s.home.empty() ? applicationHome() : s.home;
    const auto mapped = s.labelFolders.find(label);
    // An unmapped label is its own folder name: with home /h and only "a" mapped to "x", label "a"
    // goes to /h/x and "b" to /h/b. An absolute mapped folder replaces the home altogether.
    const auto folder = home / (mapped == s.labelFolders.end() ? label : mapped->second);
    // With an error_code, a folder that cannot be created leads to the fallback below instead of a
    // filesystem exception.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error) {
        return folder;
    }
    // Goes to standard output directly, since asking for a logger here would lock the held mutex
    // again.
    std::cout << "Could not create file://" << folder.string() << " for Log with label: " << label
              << " folder -> fallback to appDataFolder. error: " << error.message() << std::endl;
    std::filesystem::create_directories(home, error);
    return home;
}

// Called with the state's mutex held: reads the state directly.
std::shared_ptr<LogHandler> LogManager::makeLogHandler(const std::string& label) {
    auto& s = state();
    const auto defaultLabel = s.defaultLabel;
    const auto level = s.level;

    const auto fileURL = ensureLogFolder(label) / (label + ".log");
    // A label that contains "metrics" anywhere, such as "app-metrics", gets the metric file
    // logger, which is not passed the configured level.
    const bool metrics = label.find("metrics") != std::string::npos;
    auto fileLogger = metrics ? RotatingFileLogger::makeMetricFileLogger(fileURL, label)
                              : RotatingFileLogger::makeFileLogger(fileURL, label, level);
    std::cout << fmt::format("FileLogger label: {}, level: {}, file: file://{}", label,
                             fileLogLevelText(fileLogger->level()), fileURL.string())
              << std::endl;
    auto fileHandler = std::make_shared<FileLogHandler>(label, fileLogger);
    if (label != defaultLabel) {
        return std::make_shared<MultiplexLogHandler>(std::vector<std::shared_ptr<LogHandler>>{fileHandler});
    }
    // The console takes the configured level, even where the label's file is a metric one with a
    // level of its own.
    auto console = std::make_shared<ConsoleLogHandler>(label, level, stdout);
    std::cout << "consoleLogger created with label: " << label << ", level: " << logLevelName(level) << std::endl;
    return std::make_shared<MultiplexLogHandler>(std::vector<std::shared_ptr<LogHandler>>{fileHandler, console});
}

} // namespace skyloom
