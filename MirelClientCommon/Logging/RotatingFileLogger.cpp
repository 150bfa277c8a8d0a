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

RotatingFileLogger::RotatingFileLogger(const std::filesystem::path& fileURL, std::string label,
                                       RotatingFileConfiguration configuration)
    : fLabel(std::move(label)), fConfiguration(std::move(configuration)),
      fSink(std::make_shared<RotatingFileSink>(fileURL, fLabel, fConfiguration)),
      fWriter(std::make_shared<spdlog::logger>(fLabel + ".fileDestination", fSink)) {
    fWriter->set_level(spdlog::level::trace);
    fWriter->flush_on(spdlog::level::off);
    writeStartupLines();
}

bool RotatingFileLogger::isMetricLine(std::string_view message) {
    return trimmed(message).starts_with('{');
}

void RotatingFileLogger::log(FileLogLevel level, std::string_view function, std::string_view file, unsigned line,
                             const std::string& message) {
    if (level < fConfiguration.level) {
        return;
    }
    if (fConfiguration.metricsOnly && !isMetricLine(message)) {
        return;
    }
    std::string text;
    if (fConfiguration.decorated) {
        const auto slash = file.find_last_of('/');
        const auto fileName = slash == std::string_view::npos ? file : file.substr(slash + 1);
        text = fmt::format("{} [{}] [{}] [{}:{}] {} > {}", LogLineFormat::timestamp(fConfiguration.clock()),
                           fileLogLevelText(level), LogLineFormat::threadName(), fileName, line, function, message);
    } else {
        text = message;
    }
    LogWriteQueue::shared().post(
        [writer = fWriter, text = std::move(text)] { writer->log(spdlog::level::info, std::string_view(text)); });
}

std::string RotatingFileLogger::shortLine(std::string_view text) const {
    return fmt::format("{} [Info] > {}", LogLineFormat::timestamp(fConfiguration.clock()), text);
}

void RotatingFileLogger::writeStartupLines() {
    if (fConfiguration.metricsOnly) {
        return;
    }
    if (fConfiguration.level <= FileLogLevel::Info) {
        std::string process = program_invocation_short_name;
        process += ' ';
        const auto version = QCoreApplication::applicationVersion().toStdString();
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
