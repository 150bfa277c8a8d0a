#include "Logging/RotatingFileSink.h"

#include "Logging/LogLineFormat.h"

#include <fmt/format.h>

#include <algorithm>
#include <regex>

namespace fs = std::filesystem;

namespace skyloom {

std::optional<RotatingFileSink::ArchiveName> RotatingFileSink::parseArchiveName(const std::string& fileName) {
    // No directory holds a longer name, and the regex engine recurses once per
    // character: a long enough text would overflow the stack.
    constexpr std::size_t kLongestFileName = 255;
    if (fileName.size() > kLongestFileName) {
        return std::nullopt;
    }
    static const std::regex pattern(R"(^(.+)_(\d{4}-\d{2}-\d{2})_(\d{6})(?:-(\d{1,9}))?\.log$)");
    std::smatch match;
    if (!std::regex_match(fileName, match, pattern)) {
        return std::nullopt;
    }
    return ArchiveName{match[1].str(), match[2].str(), match[3].str(),
                       match[4].matched ? std::stoi(match[4].str()) : 0};
}

RotatingFileSink::RotatingFileSink(fs::path filePath, std::string label, RotatingFileConfiguration configuration)
    : fFilePath(std::move(filePath)), fLabel(std::move(label)), fConfiguration(std::move(configuration)) {
    beginNewFile();
}

RotatingFileSink::~RotatingFileSink() {
    if (fFile) {
        std::fclose(fFile);
    }
}

void RotatingFileSink::writeStartupLine(const std::string& line) {
    std::lock_guard lock(mutex_);
    writeLine(line);
    flush_();
}

void RotatingFileSink::append(std::string_view line) {
    std::lock_guard lock(mutex_);
    sinkLine(line);
}

void RotatingFileSink::appendLostLinesNote(std::size_t count) {
    if (fConfiguration.metricsOnly) {
        return;
    }
    append(fmt::format("{} [{}] > {} log lines were lost: the log could not be written fast enough",
                       LogLineFormat::timestamp(fConfiguration.clock()), fileLogLevelText(FileLogLevel::Warning),
                       count));
}

void RotatingFileSink::sink_it_(const spdlog::details::log_msg& message) {
    sinkLine(std::string_view(message.payload.data(), message.payload.size()));
}

void RotatingFileSink::sinkLine(std::string_view line) {
    writeLine(line);
    if (rotationDue()) {
        beginNewFile();
    }
}

void RotatingFileSink::flush_() {
    if (fFile) {
        std::fflush(fFile);
    }
}

void RotatingFileSink::writeLine(std::string_view line) {
    if (!fFile) {
        return;
    }
    std::fwrite(line.data(), 1, line.size(), fFile);
    std::fputc('\n', fFile);
    fSizeWritten += line.size();
}

bool RotatingFileSink::rotationDue() const {
    if (fSizeWritten >= fConfiguration.sizeLimit) {
        return true;
    }
    return fConfiguration.ageLimit.count() > 0 && fConfiguration.clock() - fBegun >= fConfiguration.ageLimit;
}

// Also what creating the sink does with the previous run's file.
void RotatingFileSink::beginNewFile() {
    if (fFile) {
        std::fclose(fFile);
        fFile = nullptr;
    }
    std::error_code error;
    if (fs::exists(fFilePath, error)) {
        archiveCurrentFile();
    }
    // When the move failed the file is still there: keep its lines and go on
    // appending rather than starting it over empty.
    openCurrentFile(fs::exists(fFilePath, error));
    fBegun = fConfiguration.clock();
    fSizeWritten = 0;
    pruneArchives();
}

// The archive's modification time is set to the time of archiving: retention
// orders archives by it, since names in local time do not sort by age across
// a change of the clocks.
void RotatingFileSink::archiveCurrentFile() {
    const auto now = fConfiguration.clock();
    const auto archive = uniqueArchivePath(now);
    std::error_code error;
    fs::rename(fFilePath, archive, error);
    if (!error) {
        fs::last_write_time(archive, std::chrono::file_clock::from_sys(now), error);
    }
}

fs::path RotatingFileSink::uniqueArchivePath(std::chrono::system_clock::time_point now) const {
    const auto folder = fFilePath.parent_path();
    const auto stem = fLabel + LogLineFormat::archiveSuffix(now);
    auto candidate = folder / (stem + ".log");
    std::error_code error;
    for (int counter = 1; fs::exists(candidate, error); ++counter) {
        candidate = folder / (stem + "-" + std::to_string(counter) + ".log");
    }
    return candidate;
}

// Lines collect in a buffer of their own; the write queue flushes it after
// each batch.
void RotatingFileSink::openCurrentFile(bool append) {
    fFile = std::fopen(fFilePath.c_str(), append ? "ab" : "wb");
    if (fFile) {
        std::setvbuf(fFile, nullptr, _IOFBF, kBufferSize);
    }
}

std::vector<fs::path> RotatingFileSink::archives() const {
    struct Archive {
        fs::path path;
        fs::file_time_type archived;
        std::string stamp;
        int counter;
    };
    std::vector<Archive> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fFilePath.parent_path(), error)) {
        const auto name = parseArchiveName(entry.path().filename().string());
        if (name && name->label == fLabel) {
            std::error_code timeError;
            const auto archived = entry.last_write_time(timeError);
            found.push_back({entry.path(), timeError ? fs::file_time_type::min() : archived,
                             name->date + "_" + name->time, name->counter});
        }
    }
    // By the time of archiving; the name only orders archives made at the same time.
    std::sort(found.begin(), found.end(), [](const Archive& a, const Archive& b) {
        return std::tie(a.archived, a.stamp, a.counter) < std::tie(b.archived, b.stamp, b.counter);
    });
    std::vector<fs::path> paths;
    paths.reserve(found.size());
    for (auto& archive : found) {
        paths.push_back(std::move(archive.path));
    }
    return paths;
}

void RotatingFileSink::pruneArchives() {
    const auto all = archives();
    if (all.size() <= fConfiguration.archivesKept) {
        return;
    }
    const auto surplus = all.size() - fConfiguration.archivesKept;
    for (std::size_t index = 0; index < surplus; ++index) {
        std::error_code error;
        fs::remove(all[index], error);
    }
}

} // namespace skyloom
