#pragma once

#include "Logging/LogLineSink.h"
#include "Logging/RotatingFileConfiguration.h"

#include <spdlog/details/null_mutex.h>
#include <spdlog/sinks/base_sink.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace skyloom {

// The file of one label: appends preformatted lines and rotates the current
// file into "<label>_yyyy-MM-dd_HHmmss.log" archives beside it, keeping the
// newest `archivesKept`. Creating the sink archives the previous run's file.
class RotatingFileSink : public spdlog::sinks::base_sink<std::mutex>, public LogLineSink {
public:
    // The parts of an archive's name "<label>_yyyy-MM-dd_HHmmss[-N].log"; N
    // numbers further archives made within the same second.
    struct ArchiveName {
        std::string label;
        std::string date;
        std::string time;
        int counter = 0;
    };

    // The parts of a file name that only an archive has; none for any other
    // name, the live file "<label>.log" included, whatever the label holds,
    // and for a name longer than a file system allows (255 bytes).
    static std::optional<ArchiveName> parseArchiveName(const std::string& fileName);

    RotatingFileSink(std::filesystem::path filePath, std::string label, RotatingFileConfiguration configuration);
    ~RotatingFileSink() override;

    const std::filesystem::path& filePath() const { return fFilePath; }
    bool isOpen() const { return fFile != nullptr; }
    // Written directly at the first opening, before the sink is shared.
    void writeStartupLine(const std::string& line);
    // Appends one line through the file's buffer (flush() writes it out) and
    // rotates when due.
    void append(std::string_view line);
    // The log writer's way in: the same as append() and flush().
    void appendLine(std::string_view line) override { append(line); }
    void flushLines() override { flush(); }
    // A metrics file holds metric records only and gets no note.
    void appendLostLinesNote(std::size_t count) override;
    // This label's archives, oldest archived first.
    std::vector<std::filesystem::path> archives() const;

protected:
    void sink_it_(const spdlog::details::log_msg& message) override;
    void flush_() override;

private:
    static constexpr std::size_t kBufferSize = 64 * 1024;

    // Called with the mutex held.
    void sinkLine(std::string_view line);
    void writeLine(std::string_view line);
    bool rotationDue() const;
    void beginNewFile();
    void archiveCurrentFile();
    void openCurrentFile(bool append);
    void pruneArchives();
    std::filesystem::path uniqueArchivePath(std::chrono::system_clock::time_point now) const;

    std::filesystem::path fFilePath;
    std::string fLabel;
    RotatingFileConfiguration fConfiguration;
    std::FILE* fFile = nullptr;
    std::size_t fSizeWritten = 0;
    std::chrono::system_clock::time_point fBegun;
};

} // namespace skyloom
