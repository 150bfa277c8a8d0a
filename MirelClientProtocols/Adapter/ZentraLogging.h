#pragma once

#include "Logging/LogManager.h"

#include <cstdint>
#include <string>

namespace skyloom {

// The framework knows four log levels, 0 (most detail) to 3; ours are seven.

// The framework level that lets through what the logger lets through:
// trace and debug 0, info 1, notice and warning 2, error and critical 3.
std::int32_t zentraLogLevel(LogLevel level);

// Our level of a framework line: 0 debug, 1 info, 2 warning, 3 error, any other trace.
LogLevel logLevelFromZentra(std::int32_t zentraLevel);

// Writes one framework line, unchanged, to the protocol logger at the mapped
// level; the logger's own level filter applies. Runs on the caller's thread.
void writeZentraLogLine(const LoggerPtr& protocolLogger, std::int32_t zentraLevel, const std::string& line);

// Installs the framework's process-wide log callback: framework lines go to the
// protocol logger (the "zentra" logger), and the framework drops what that
// logger would drop. The callback keeps the logger, nothing else; installing
// again (a later adapter) replaces it.
void installZentraLogCallback(LoggerPtr protocolLogger);

} // namespace skyloom
