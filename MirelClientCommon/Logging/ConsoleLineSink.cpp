#include "Logging/ConsoleLineSink.h"

namespace skyloom {

void ConsoleLineSink::appendLine(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), fStream);
}

void ConsoleLineSink::flushLines() {
    std::fflush(fStream);
}

} // namespace skyloom
