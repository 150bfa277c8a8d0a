#include "Logging/ConsoleLogHandler.h"

#include "Logging/LogLineFormat.h"
#include "Logging/Logger.h"

#include <fmt/format.h>

namespace skyloom {

ConsoleLogHandler::ConsoleLogHandler(std::string label, LogLevel level, std::FILE* stream)
    : fLabel(std::move(label)), fLevel(level), fStream(stream) {}

void ConsoleLogHandler::log(const LogEntry& entry) {
    if (!levelPasses(entry.level, fLevel)) {
        return;
    }
    const auto line = fmt::format("{} {} {}: [{}:{}] {} > {}\n", LogLineFormat::timestamp(LogLineFormat::now()),
                                  logLevelName(entry.level), fLabel, logging_detail::fileName(entry.file), entry.line,
                                  entry.function, entry.message);
    std::lock_guard lock(fMutex);
    std::fputs(line.c_str(), fStream);
    std::fflush(fStream);
}

} // namespace skyloom
