/*
 * Puts finished lines into a C stream's buffer, which a separate flush empties; lost lines are
 * reported as an ordinary Warning line through the same append path.
 */
#include "Logging/ConsoleLineSink.h"

#include "Logging/LogLineFormat.h"

#include <fmt/format.h>

namespace skyloom {

void ConsoleLineSink::appendLine(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), fStream);
}

void ConsoleLineSink::flushLines() {
    std::fflush(fStream);
}

void ConsoleLineSink::appendLostLinesNote(std::size_t count) {
    appendLine(fmt::format("{} Warning > {} log lines were lost: the log could not be written fast enough\n",
                           LogLineFormat::timestamp(LogLineFormat::now()), count));
}

} // namespace skyloom
