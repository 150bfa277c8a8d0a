#pragma once

#include "Logging/LogHandler.h"
#include "Logging/LogLevel.h"

#include <fmt/format.h>

#include <memory>
#include <string>

namespace skyloom {

// A labelled logger. Levels are checked, and messages built, on the caller's
// thread; what happens to an entry afterwards is the handler's business.
// Immutable after construction, so it may be shared between threads.
class Logger {
public:
    // The logger's level is its handler's level, as the handler was built.
    Logger(std::string label, std::shared_ptr<LogHandler> handler);

    const std::string& label() const { return fLabel; }
    LogLevel level() const { return fLevel; }
    bool passes(LogLevel level) const { return levelPasses(level, fLevel); }

    void log(LogLevel level, std::string_view message, std::string_view file, std::string_view function, unsigned line,
             const LogMetadata* metadata = nullptr) const;

private:
    std::string fLabel;
    LogLevel fLevel;
    std::shared_ptr<LogHandler> fHandler;
};

namespace logging_detail {
// "Module/File.cpp" from the compiler's full path of the calling file.
constexpr std::string_view fileName(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}
std::string sourceFile(std::string_view module, std::string_view path);
} // namespace logging_detail

} // namespace skyloom

#ifndef SKYLOOM_MODULE
#define SKYLOOM_MODULE "Skyloom"
#endif

// The message is formatted only when the level passes, into a buffer on the
// caller's stack; the call site's file name is worked out once and never
// destroyed, since queue threads may still log while the exit handlers run.
#define SKY_LOG(loggerPtr, lvl, ...)                                                                                   \
    do {                                                                                                               \
        const auto& skyLogger_ = (loggerPtr);                                                                          \
        if (skyLogger_ && skyLogger_->passes(lvl)) {                                                                   \
            static const std::string& skyLogFile_ =                                                                    \
                *new std::string(::skyloom::logging_detail::sourceFile(SKYLOOM_MODULE, __FILE__));                     \
            fmt::memory_buffer skyLogMessage_;                                                                         \
            fmt::format_to(fmt::appender(skyLogMessage_), __VA_ARGS__);                                                \
            skyLogger_->log(lvl, std::string_view(skyLogMessage_.data(), skyLogMessage_.size()), skyLogFile_,          \
                            __func__, __LINE__);                                                                       \
        }                                                                                                              \
    } while (0)

#define LOG_TRACE(logger, ...) SKY_LOG(logger, ::skyloom::LogLevel::Trace, __VA_ARGS__)
#define LOG_DEBUG(logger, ...) SKY_LOG(logger, ::skyloom::LogLevel::Debug, __VA_ARGS__)
#define LOG_INFO(logger, ...) SKY_LOG(logger, ::skyloom::LogLevel::Info, __VA_ARGS__)
#define LOG_NOTICE(logger, ...) SKY_LOG(logger, ::skyloom::LogLevel::Notice, __VA_ARGS__)
#define LOG_WARNING(logger, ...) SKY_LOG(logger, ::skyloom::LogLevel::Warning, __VA_ARGS__)
#define LOG_ERROR(logger, ...) SKY_LOG(logger, ::skyloom::LogLevel::Error, __VA_ARGS__)
#define LOG_CRITICAL(logger, ...) SKY_LOG(logger, ::skyloom::LogLevel::Critical, __VA_ARGS__)
