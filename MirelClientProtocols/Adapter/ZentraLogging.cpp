/*
 * Translates log levels between the application and the framework and routes framework lines into
 * the protocol logger. The two mappings are not inverse: Notice goes out as 2, and a line of level
 * 2 comes back as Warning.
 */
#include "Adapter/ZentraLogging.h"

#include "ZentraCocoa.h"

namespace skyloom {

std::int32_t zentraLogLevel(LogLevel level) {
    switch (level) {
    case LogLevel::Trace:
    case LogLevel::Debug:
        return 0;
    case LogLevel::Info:
        return 1;
    case LogLevel::Notice:
    case LogLevel::Warning:
        return 2;
    case LogLevel::Error:
    case LogLevel::Critical:
        return 3;
    }
    // Reached for a value that no case names; it gets the level with the least detail.
    return 3;
}

LogLevel logLevelFromZentra(std::int32_t zentraLevel) {
    switch (zentraLevel) {
    case 0:
        return LogLevel::Debug;
    case 1:
        return LogLevel::Info;
    case 2:
        return LogLevel::Warning;
    case 3:
        return LogLevel::Error;
    default:
        return LogLevel::Trace;
    }
}

void writeZentraLogLine(const LoggerPtr& protocolLogger, std::int32_t zentraLevel, const std::string& line) {
    // The line is an argument, not the format string, so braces in framework text are printed as
    // they are.
    SKY_LOG(protocolLogger, logLevelFromZentra(zentraLevel), "{}", line);
}

void installZentraLogCallback(LoggerPtr protocolLogger) {
    // Worked out before the call below, because the lambda moves the logger away and the order of
    // argument evaluation is not fixed. A null logger counts as Critical, which gives 3.
    const auto level = zentraLogLevel(protocolLogger ? protocolLogger->level() : LogLevel::Critical);
    zentra::ZentraCocoa::loggingWithCallback(
        [protocolLogger = std::move(protocolLogger)](const QString&, const QDateTime&, qint32 zentraLevel,
                                                     const QString& line) {
            writeZentraLogLine(protocolLogger, zentraLevel, line.toStdString());
        },
        level);
}

} // namespace skyloom
