/*
 * Filters a call by level and packs its views into a LogEntry, which the handler receives on the
 * same thread before log() returns.
 */
#include "Logging/Logger.h"

namespace skyloom {

// fLevel must stay declared before fHandler, as the handler is read before it is moved. Without a
// handler, log() drops every entry.
Logger::Logger(std::string label, std::shared_ptr<LogHandler> handler)
    : fLabel(std::move(label)), fLevel(handler ? handler->logLevel() : LogLevel::Critical),
      fHandler(std::move(handler)) {}

void Logger::log(LogLevel level, std::string_view message, std::string_view file, std::string_view function,
                 unsigned line, const LogMetadata* metadata) const {
    if (!passes(level) || !fHandler) {
        return;
    }
    // The source is the part before the first slash: "Net/A.cpp" gives "Net", and a file without a
    // slash is used whole.
    const auto slash = file.find('/');
    LogEntry entry;
    entry.level = level;
    entry.message = message;
    entry.metadata = metadata;
    entry.source = slash == std::string_view::npos ? file : file.substr(0, slash);
    entry.file = file;
    entry.function = function;
    entry.line = line;
    fHandler->log(entry);
}

namespace logging_detail {
std::string sourceFile(std::string_view module, std::string_view path) {
    std::string result(module);
    result += '/';
    result += fileName(path);
    return result;
}
} // namespace logging_detail

} // namespace skyloom
