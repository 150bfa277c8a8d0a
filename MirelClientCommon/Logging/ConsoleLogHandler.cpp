/*
 * Builds a complete console line on the calling thread and queues it for the shared writer, which
 * later reaches the stream through this handler's sink.
 */
#include "Logging/ConsoleLogHandler.h"

#include "Logging/LogLineFormat.h"
#include "Logging/LogWriteQueue.h"
#include "Logging/Logger.h"

#include <fmt/format.h>

namespace skyloom {

ConsoleLogHandler::ConsoleLogHandler(std::string label, LogLevel level, std::FILE* stream)
    : fLabel(std::move(label)), fLevel(level), fSink(stream) {}

// The queue holds a bare pointer to fSink, so the sink may only go once the writer is done with
// it.
ConsoleLogHandler::~ConsoleLogHandler() {
    LogWriteQueue::shared().waitUntilIdle();
}

void ConsoleLogHandler::log(const LogEntry& entry) {
    if (!levelPasses(entry.level, fLevel)) {
        return;
    }
    fmt::memory_buffer line;
    LogLineFormat::appendTimestamp(line, LogLineFormat::now());
    fmt::format_to(fmt::appender(line), " {} {}: [{}:{}] {} > ", logLevelName(entry.level), fLabel,
                   logging_detail::fileName(entry.file), entry.line, entry.function);
    LogLineFormat::appendMessage(line, entry.message);
    line.push_back('\n');
    // Warning and above counts as urgent, which ends the writer's batch at once.
    LogWriteQueue::shared().write(fSink, std::string_view(line.data(), line.size()),
                                  levelPasses(entry.level, LogLevel::Warning));
}

} // namespace skyloom
