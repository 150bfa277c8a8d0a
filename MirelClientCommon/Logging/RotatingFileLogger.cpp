/*
 * Filters and formats one label's log lines on the caller's thread, then hands the finished text
 * to the shared LogWriteQueue together with the sink that stores it. Startup lines take another
 * path: the constructor writes them straight to the sink. The configuration decides whether a line
 * is decorated or passed on bare as a metric record.
 */
#include "Logging/RotatingFileLogger.h"

#include "Logging/LogLineFormat.h"
#include "Logging/LogWriteQueue.h"
#include "Utilities/StringExtensions.h"

#include <QCoreApplication>

#include <fmt/format.h>

#include <unistd.h>

#include <cerrno>

namespace skyloom {

namespace {
constexpr std::string_view kComponent = "RotatingFileLogger";
constexpr std::string_view kComponentVersion = "1.0";
} // namespace

std::shared_ptr<RotatingFileLogger> RotatingFileLogger::makeFileLogger(const std::filesystem::path& fileURL,
                                                                       const std::string& label, LogLevel logLevel) {
    return std::make_shared<RotatingFileLogger>(fileURL, label, RotatingFileConfiguration::ordinary(logLevel));
}

std::shared_ptr<RotatingFileLogger> RotatingFileLogger::makeMetricFileLogger(const std::filesystem::path& fileURL,
                                                                             const std::string& label) {
    return std::make_shared<RotatingFileLogger>(fileURL, label, RotatingFileConfiguration::metrics());
}

// The sink is built from the members, not from the parameters, which have been moved from by then.
// This relies on fSink being declared after fLabel and fConfiguration.
RotatingFileLogger::RotatingFileLogger(const std::filesystem::path& fileURL, std::string label,
                                       RotatingFileConfiguration configuration)
    : fLabel(std::move(label)), fConfiguration(std::move(configuration)),
      fSink(std::make_shared<RotatingFileSink>(fileURL, fLabel, fConfiguration)) {
    writeStartupLines();
}

RotatingFileLogger::~RotatingFileLogger() {
    // Members are destroyed after this body, so the logger still holds the sink while the queue
    // drains.
    LogWriteQueue::shared().waitUntilIdle();
}

bool RotatingFileLogger::isMetricLine(std::string_view message) {
    return withoutLeadingWhiteSpace(message).starts_with('{');
}

void RotatingFileLogger::log(FileLogLevel level, std::string_view function, std::string_view file, unsigned line,
                             std::string_view message) {
    // Compares by enumerator order, Verbose lowest: with the level at Warning, Info is dropped and
    // Error passes.
    if (level < fConfiguration.level) {
        return;
    }
    if (fConfiguration.metricsOnly && !isMetricLine(message)) {
        return;
    }
    const bool urgent = level >= FileLogLevel::Warning;
    if (!fConfiguration.decorated) {
        LogWriteQueue::shared().write(*fSink, message, urgent);
        return;
    }
    // The view passed to write() points into this buffer, which ends with this call.
    fmt::memory_buffer text;
    appendDecoratedLine(text, level, function, file, line, message);
    LogWriteQueue::shared().write(*fSink, std::string_view(text.data(), text.size()), urgent);
}

// Built in one piece on the caller's stack, from text worked out before: the
// thread's name and the time stamp's calendar part are cached per thread.
void RotatingFileLogger::appendDecoratedLine(fmt::memory_buffer& text, FileLogLevel level, std::string_view function,
                                             std::string_view file, unsigned line, std::string_view message) const {
    // "src/net/Peer.cpp" has its last slash at 7, so substr(8) leaves "Peer.cpp"; a name without a
    // slash is kept whole.
    const auto slash = file.find_last_of('/');
    const auto fileName = slash == std::string_view::npos ? file : file.substr(slash + 1);
    const auto append = [&text](std::string_view part) {
        text.append(part.data(), part.data() + part.size());
    };
    // The finished line reads "<time> [Warning] [<thread>] [Peer.cpp:42] connect > message".
    LogLineFormat::appendTimestamp(text, fConfiguration.clock());
    append(" [");
    append(fileLogLevelText(level));
    append("] [");
    append(LogLineFormat::threadName());
    append("] [");
    append(fileName);
    fmt::format_to(fmt::appender(text), ":{}] ", line);
    append(function);
    append(" > ");
    LogLineFormat::appendMessage(text, message);
}

std::string RotatingFileLogger::shortLine(std::string_view text) const {
    return fmt::format("{} [Info] > {}", LogLineFormat::timestamp(fConfiguration.clock()), text);
}

void RotatingFileLogger::writeStartupLines() {
    // These lines do not start with "{", so they would break the rule that a metrics file holds
    // only metric records.
    if (fConfiguration.metricsOnly) {
        return;
    }
    // A logger set to Warning or above skips the process and level lines but still records its
    // path below.
    if (fConfiguration.level <= FileLogLevel::Info) {
        std::string process = program_invocation_short_name;
        process += ' ';
        const auto version = QCoreApplication::applicationVersion().toStdString();
        // With version 2.1 the text becomes "app Version: 2.1 PID: 4711", without one "app PID:
        // 4711".
        if (!version.empty()) {
            process += "Version: " + version + ' ';
        }
        process += "PID: " + std::to_string(getpid());
        fSink->writeStartupLine(shortLine(process));
        fSink->writeStartupLine(
            shortLine(fmt::format("{} {} - Level: {}", kComponent, kComponentVersion, fileLogLevelText(level()))));
    }
    fSink->writeStartupLine(
        shortLine(fmt::format("{} writing log to: file://{}", kComponent, fSink->filePath().string())));
}

} // namespace skyloom
