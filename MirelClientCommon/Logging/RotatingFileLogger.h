#pragma once

#include "Logging/RotatingFileConfiguration.h"
#include "Logging/RotatingFileSink.h"

#include <fmt/format.h>

#include <filesystem>
#include <memory>
#include <string>

namespace skyloom {

// The file logger of one label. Lines are built on the caller's thread and
// written by the shared log queue; the sink does the rotation.
class RotatingFileLogger {
public:
    static std::shared_ptr<RotatingFileLogger> makeFileLogger(const std::filesystem::path& fileURL,
                                                              const std::string& label, LogLevel logLevel);
    static std::shared_ptr<RotatingFileLogger> makeMetricFileLogger(const std::filesystem::path& fileURL,
                                                                    const std::string& label);

    RotatingFileLogger(const std::filesystem::path& fileURL, std::string label,
                       RotatingFileConfiguration configuration);
    // Waits until the lines queued for the sink are written.
    ~RotatingFileLogger();
    RotatingFileLogger(const RotatingFileLogger&) = delete;
    RotatingFileLogger& operator=(const RotatingFileLogger&) = delete;

    const std::string& identifier() const { return fLabel; }
    FileLogLevel level() const { return fConfiguration.level; }
    const std::filesystem::path& fileURL() const { return fSink->filePath(); }
    std::shared_ptr<RotatingFileSink> sink() const { return fSink; }

    void log(FileLogLevel level, std::string_view function, std::string_view file, unsigned line,
             std::string_view message);

    // True for metric data: the message, trimmed of white space, starts with "{".
    static bool isMetricLine(std::string_view message);

private:
    void writeStartupLines();
    void appendDecoratedLine(fmt::memory_buffer& text, FileLogLevel level, std::string_view function,
                             std::string_view file, unsigned line, std::string_view message) const;
    std::string shortLine(std::string_view text) const;

    std::string fLabel;
    RotatingFileConfiguration fConfiguration;
    std::shared_ptr<RotatingFileSink> fSink;
};

} // namespace skyloom
