#pragma once

#include "Uploads/ISkyloomLogFileUploadManager.h"
#include "Uploads/LogFileInfo.h"
#include "Uploads/LogType.h"

#include "Logging/LogManager.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <set>
#include <stop_token>
#include <thread>
#include <vector>

namespace skyloom {

class IFileUtility;
class ISkyloomCommandLine;
class ISkyloomLogFileStovraUploader;
class ISkyloomPresignedUrlFetcher;
class ISkyloomSettingsService;

// Uploads the rotated files of "logs/client" and "logs/zentra" (every hour)
// and of "metrics" (every five minutes) while the user allows log upload,
// moves each uploaded file into the folder's "archive" subfolder and deletes
// archived files older than 30 days.
//
// Threads: a log worker and a metric worker run the passes, each waiting on a
// condition variable between passes; K::maxConcurrentUploads upload threads
// send the files the passes hand over, one slot of `semaphor` per file, so
// that no more files are in flight over both workers. The job queue, the set
// of files in flight and the retry record are guarded by fMutex; the
// collaborators are stateless or thread-safe. Destroying the manager stops
// the workers, abandons the uploads in flight (their files stay where they
// are) and joins every thread.
class SkyloomLogFileUploadManager : public ISkyloomLogFileUploadManager {
public:
    struct Schedule {
        std::chrono::milliseconds logsInterval = std::chrono::hours(1);
        std::chrono::milliseconds metricsInterval = std::chrono::minutes(5);
        // What the purge takes for now.
        std::function<std::chrono::system_clock::time_point()> now = [] {
            return std::chrono::system_clock::now();
        };
    };

    SkyloomLogFileUploadManager(std::shared_ptr<ISkyloomPresignedUrlFetcher> skyloomPresignedUrlFetcher,
                                std::shared_ptr<ISkyloomLogFileStovraUploader> skyloomLogFileStovraUploader,
                                std::shared_ptr<ISkyloomCommandLine> skyloomCommandLine,
                                std::shared_ptr<IFileUtility> fileUtility,
                                std::shared_ptr<ISkyloomSettingsService> settingsService);
    SkyloomLogFileUploadManager(std::shared_ptr<ISkyloomPresignedUrlFetcher> skyloomPresignedUrlFetcher,
                                std::shared_ptr<ISkyloomLogFileStovraUploader> skyloomLogFileStovraUploader,
                                std::shared_ptr<ISkyloomCommandLine> skyloomCommandLine,
                                std::shared_ptr<IFileUtility> fileUtility,
                                std::shared_ptr<ISkyloomSettingsService> settingsService, Schedule schedule);
    ~SkyloomLogFileUploadManager() override;
    SkyloomLogFileUploadManager(const SkyloomLogFileUploadManager&) = delete;
    SkyloomLogFileUploadManager& operator=(const SkyloomLogFileUploadManager&) = delete;

    // Each starts its worker once: a pass at once, then one per interval.
    void startLogsUpload() override;
    void startMetricsUpload() override;

    // One pass on the caller's thread: "logs/client" then "logs/zentra", or "metrics".
    void uploadLogsOnly();
    void uploadMetricsOnly();
    // Hands every eligible file of the folder to an upload thread, then
    // purges the archive. Returns without waiting for the uploads.
    void uploadAndArchiveDir(LogType type);
    // The folder's rotated files; none when the folder or an entry's
    // attributes cannot be read.
    std::optional<std::vector<LogFileInfo>> getLogFileInfoList(const std::filesystem::path& folder) const;
    // Both network steps, then the archiving. Throws the NetworkError of the
    // step that failed; false when the file was sent but could not be archived.
    bool uploadAndArchiveFile(LogType type, const LogFileInfo& info, const std::filesystem::path& archiveFolder,
                              std::stop_token stopToken);
    // Moves the file into the archive folder, replacing one of the same name;
    // false (and an error log) when it stays where it was.
    bool archiveFile(const LogFileInfo& info, const std::filesystem::path& archiveFolder);
    void cleanupArchiveFolder(const std::filesystem::path& archiveFolder);

    // Blocks until no file is in flight or waiting for an upload thread.
    void waitUntilIdle();

private:
    // The outcome of the files handed over by one pass of one folder.
    struct PassTally {
        int failures = 0;
    };
    struct UploadJob {
        LogType type;
        LogFileInfo info;
        std::filesystem::path archiveFolder;
        std::shared_ptr<PassTally> tally;
    };
    // A file whose uploads failed sits out passes: none after its first
    // failure, then 1, 3 and at most 7.
    struct RetryState {
        int failures = 0;
        int passesToSkip = 0;
    };

    void startWorker(std::jthread& worker, const char* name, void (SkyloomLogFileUploadManager::*pass)(),
                     std::chrono::milliseconds interval);
    // Claims the file for this pass: false when it is in flight or sits out this pass.
    bool claim(const LogFileInfo& info);
    bool acquireSlot();
    void startUploadThreads();
    void runUploads();
    // Sends one file, then frees its slot and records the outcome.
    void upload(const UploadJob& job, const std::stop_token& stopToken);

    LoggerPtr logger;
    std::shared_ptr<ISkyloomPresignedUrlFetcher> skyloomPresignedUrlFetcher;
    std::shared_ptr<ISkyloomLogFileStovraUploader> skyloomLogFileStovraUploader;
    std::shared_ptr<ISkyloomCommandLine> skyloomCommandLine;
    std::shared_ptr<IFileUtility> fileUtility;
    std::shared_ptr<ISkyloomSettingsService> settingsService;
    const Schedule fSchedule;
    std::counting_semaphore<4> semaphor{4};

    std::stop_source fStopping;
    std::mutex fMutex;
    std::condition_variable_any fChanged;
    std::deque<UploadJob> fJobs;
    std::set<std::filesystem::path> fInFlight;
    std::map<std::filesystem::path, RetryState> fRetries;

    // Last, so that they are joined before anything they use goes away.
    std::vector<std::jthread> fUploadThreads;
    std::jthread fLogWorker;
    std::jthread fMetricWorker;
};

} // namespace skyloom
