/*
 * Runs periodic passes that list a folder's rotated files, send them and move them to an archive
 * that is purged by age. A pass claims a file, takes a slot and queues a job; an upload thread
 * takes the job, fetches a presigned form, posts the file, archives it, then gives claim and slot
 * back. Passes and upload threads meet only through the state under fMutex, and every wait is on
 * fChanged, so a change that could end a wait is followed by notify_all. A failed file stays in
 * its folder and is tried again by a later pass.
 */
#include "Uploads/SkyloomLogFileUploadManager.h"

#include "Constants/K.h"
#include "Core/ISkyloomCommandLine.h"
#include "Logging/RotatingFileSink.h"
#include "Settings/ISkyloomSettingsService.h"
#include "Uploads/ISkyloomLogFileStovraUploader.h"
#include "Uploads/ISkyloomPresignedUrlFetcher.h"
#include "Uploads/NetworkError.h"
#include "Uploads/StovraPresignedPostResponse.h"
#include "Utilities/IFileUtility.h"

#include <algorithm>

#include <pthread.h>

namespace skyloom {

namespace fs = std::filesystem;

namespace {

// A pass of one folder stops handing over files after this many failures:
// while the service is down, a pass costs a few requests, not one per file.
constexpr int kMaxFailuresPerPass = K::maxConcurrentUploads;
// Failures counted per file: after the fourth, a file sits out 7 passes
// between attempts.
constexpr int kMaxCountedFailures = 4;

} // namespace

SkyloomLogFileUploadManager::SkyloomLogFileUploadManager(
    std::shared_ptr<ISkyloomPresignedUrlFetcher> skyloomPresignedUrlFetcher,
    std::shared_ptr<ISkyloomLogFileStovraUploader> skyloomLogFileStovraUploader,
    std::shared_ptr<ISkyloomCommandLine> skyloomCommandLine, std::shared_ptr<IFileUtility> fileUtility,
    std::shared_ptr<ISkyloomSettingsService> settingsService)
    : SkyloomLogFileUploadManager(std::move(skyloomPresignedUrlFetcher), std::move(skyloomLogFileStovraUploader),
                                  std::move(skyloomCommandLine), std::move(fileUtility), std::move(settingsService),
                                  Schedule()) {}

SkyloomLogFileUploadManager::SkyloomLogFileUploadManager(
    std::shared_ptr<ISkyloomPresignedUrlFetcher> skyloomPresignedUrlFetcher,
    std::shared_ptr<ISkyloomLogFileStovraUploader> skyloomLogFileStovraUploader,
    std::shared_ptr<ISkyloomCommandLine> skyloomCommandLine, std::shared_ptr<IFileUtility> fileUtility,
    std::shared_ptr<ISkyloomSettingsService> settingsService, Schedule schedule)
    : logger(LogManager::defaultLogger()), skyloomPresignedUrlFetcher(std::move(skyloomPresignedUrlFetcher)),
      skyloomLogFileStovraUploader(std::move(skyloomLogFileStovraUploader)),
      skyloomCommandLine(std::move(skyloomCommandLine)), fileUtility(std::move(fileUtility)),
      settingsService(std::move(settingsService)), fSchedule(std::move(schedule)) {
    // The class definition spells the semaphore's bound and starting count as 4, so both have to
    // change together with this constant.
    static_assert(K::maxConcurrentUploads == 4, "the semaphore's bound");
}

SkyloomLogFileUploadManager::~SkyloomLogFileUploadManager() {
    {
        std::lock_guard lock(fMutex);
        // The threads watch this source, not the token of their own jthread, so the request has to
        // come before the joins below; without it the workers would go on waiting for their next
        // pass and the joins would not return.
        fStopping.request_stop();
    }
    fChanged.notify_all();
    // The workers first: a pass may still start upload threads.
    fLogWorker = {};
    // Assigning an empty jthread joins the old thread, so once both workers are gone neither can
    // add to fUploadThreads while it is being cleared.
    fMetricWorker = {};
    fUploadThreads.clear();
}

void SkyloomLogFileUploadManager::startLogsUpload() {
    startWorker(fLogWorker, "logUploader", &SkyloomLogFileUploadManager::uploadLogsOnly, fSchedule.logsInterval);
}

void SkyloomLogFileUploadManager::startMetricsUpload() {
    startWorker(fMetricWorker, "metricUploader", &SkyloomLogFileUploadManager::uploadMetricsOnly,
                fSchedule.metricsInterval);
}

// The next pass starts one interval after the previous one ended, so passes
// of one worker never overlap and missed ticks are not made up.
void SkyloomLogFileUploadManager::startWorker(std::jthread& worker, const char* name,
                                              void (SkyloomLogFileUploadManager::*pass)(),
                                              std::chrono::milliseconds interval) {
    // A started worker stays joinable until the destructor, so a second start returns here and
    // leaves the running one alone.
    if (worker.joinable()) {
        return;
    }
    worker = std::jthread([this, name, pass, interval] {
        // Linux takes thread names of at most 15 characters and refuses longer ones;
        // "metricUploader" uses 14.
        pthread_setname_np(pthread_self(), name);
        const auto stopToken = fStopping.get_token();
        while (!stopToken.stop_requested()) {
            try {
                (this->*pass)();
            } catch (const std::exception& error) {
                // No failure stops the passes; the next one tries again.
                LOG_ERROR(logger, "upload pass failed: {}", error.what());
            }
            std::unique_lock lock(fMutex);
            // The predicate is false throughout, so the notifications meant for uploads don't cut
            // the pause short; it ends when the interval has passed or a stop is requested.
            fChanged.wait_for(lock, stopToken, interval, [] { return false; });
        }
    });
}

void SkyloomLogFileUploadManager::uploadLogsOnly() {
    // Read anew on each pass, so a changed setting takes effect at the next one. While upload is
    // off the archive isn't purged either, as the purge belongs to the folder pass.
    if (!settingsService->isLogUploadEnabled()) {
        LOG_INFO(logger, "upload logs not allowed by customer");
        return;
    }
    uploadAndArchiveDir(LogType::clientLogs);
    // Starts when the files of the first folder are handed over, not when they are sent. It has
    // its own tally, so failures in the first folder don't end this one.
    uploadAndArchiveDir(LogType::zentra);
}

void SkyloomLogFileUploadManager::uploadMetricsOnly() {
    if (!settingsService->isLogUploadEnabled()) {
        LOG_INFO(logger, "upload metrics not allowed by customer");
        return;
    }
    uploadAndArchiveDir(LogType::metrics);
}

void SkyloomLogFileUploadManager::uploadAndArchiveDir(LogType type) {
    const auto folder = fileUtility->homeDirectory() / folderPath(type);
    const auto list = getLogFileInfoList(folder);
    if (!list) {
        return;
    }
    const auto archiveFolder = folder / "archive";
    // Shared with the jobs because uploads can finish after this function has returned.
    const auto tally = std::make_shared<PassTally>();
    for (const auto& info : *list) {
        // Claimed before the wait for a slot, so that waitUntilIdle counts the file and another
        // pass leaves it alone meanwhile.
        if (!claim(info)) {
            continue;
        }
        // The manager is stopping: the claim is undone, and the purge is left out as well.
        if (!acquireSlot()) {
            std::lock_guard lock(fMutex);
            fInFlight.erase(info.url);
            return;
        }
        bool handedOver = false;
        {
            std::lock_guard lock(fMutex);
            // Checked after the slot is obtained, because uploads may have failed during the wait.
            // If every upload fails, at most 7 files of a pass are handed over: the last one goes
            // out with 3 failures counted and at most 4 files in flight, itself included.
            handedOver = tally->failures < kMaxFailuresPerPass;
            if (handedOver) {
                startUploadThreads();
                fJobs.push_back(UploadJob{type, info, archiveFolder, tally});
            } else {
                // Claim and slot both go back; a claim left behind would bar the file from every
                // later pass, and a lost slot would lower the number of parallel uploads for good.
                fInFlight.erase(info.url);
                semaphor.release();
            }
        }
        // Upload threads, passes waiting for a slot and waitUntilIdle share this condition
        // variable, so waking a single waiter could reach one that has no use for the change.
        fChanged.notify_all();
        if (!handedOver) {
            break;
        }
    }
    cleanupArchiveFolder(archiveFolder);
}

std::optional<std::vector<LogFileInfo>> SkyloomLogFileUploadManager::getLogFileInfoList(const fs::path& folder) const {
    try {
        std::vector<LogFileInfo> list;
        for (const auto& entry :
             fileUtility->contentsOfDirectory(folder, IFileUtility::DirectoryOptions::skipsHiddenFiles)) {
            const auto fileName = entry.filename().string();
            // Only what the logging layer rotated: never the live file it still writes.
            const auto rotated = RotatingFileSink::parseArchiveName(fileName);
            if (!rotated) {
                continue;
            }
            auto timeStamp = rotated->time;
            // Files rotated in the same second differ only by their counter: time 142530 with
            // counter 2 becomes "142530-2", while counter 0 leaves the time as it is.
            if (rotated->counter > 0) {
                timeStamp += "-" + std::to_string(rotated->counter);
            }
            auto extension = entry.extension().string();
            // The path's extension comes with its dot: ".log" becomes "log".
            if (!extension.empty()) {
                extension.erase(0, 1);
            }
            list.push_back(LogFileInfo{fileName, entry, timeStamp, fileUtility->modificationDate(entry), extension});
        }
        return list;
    } catch (const std::exception& error) {
        // One unreadable entry gives up the whole list, including entries already collected; the
        // folder is listed afresh by the next pass.
        LOG_ERROR(logger, "Error reading log files: {}", error.what());
        return std::nullopt;
    }
}

bool SkyloomLogFileUploadManager::claim(const LogFileInfo& info) {
    std::lock_guard lock(fMutex);
    if (fInFlight.contains(info.url)) {
        return false;
    }
    // Being refused here is what uses up a skipped pass: with passesToSkip at 3, three passes are
    // turned away and the fourth claims the file. The failure count stays, so another failure
    // lengthens the pause. Files that a pass never reaches, because it broke off early, use up
    // nothing.
    if (const auto retry = fRetries.find(info.url); retry != fRetries.end() && retry->second.passesToSkip > 0) {
        --retry->second.passesToSkip;
        return false;
    }
    fInFlight.insert(info.url);
    return true;
}

// Stop-aware: waits for a slot or for the manager to stop (false).
bool SkyloomLogFileUploadManager::acquireSlot() {
    std::unique_lock lock(fMutex);
    // The predicate itself takes the slot, under fMutex. After a stop the wait tries it one last
    // time, so the result is false only if no slot is free then. A plain acquire() could not be
    // interrupted by a stop.
    return fChanged.wait(lock, fStopping.get_token(), [this] { return semaphor.try_acquire(); });
}

// Called with fMutex held.
void SkyloomLogFileUploadManager::startUploadThreads() {
    // The first call creates all the threads and later calls find them present. A new thread
    // blocks on fMutex in runUploads until the caller lets go of it.
    while (fUploadThreads.size() < static_cast<std::size_t>(K::maxConcurrentUploads)) {
        fUploadThreads.emplace_back([this] {
            pthread_setname_np(pthread_self(), "fileUploader");
            runUploads();
        });
    }
}

void SkyloomLogFileUploadManager::runUploads() {
    const auto stopToken = fStopping.get_token();
    for (;;) {
        std::unique_lock lock(fMutex);
        // False only when a stop was requested and the queue is empty. Jobs still queued at a stop
        // are therefore taken and run with a token that is already stopped, which also clears
        // their claims and slots.
        if (!fChanged.wait(lock, stopToken, [this] { return !fJobs.empty(); })) {
            return;
        }
        const auto job = std::move(fJobs.front());
        fJobs.pop_front();
        // Released before the upload: the network steps would otherwise hold up every pass, and
        // upload locks fMutex again itself.
        lock.unlock();
        upload(job, stopToken);
    }
}

void SkyloomLogFileUploadManager::upload(const UploadJob& job, const std::stop_token& stopToken) {
    bool succeeded = false;
    try {
        // False means the file was sent but not archived. It counts as a failure like an exception
        // does, so the file stays in its folder and a later pass sends it again.
        succeeded = uploadAndArchiveFile(job.type, job.info, job.archiveFolder, stopToken);
        if (succeeded) {
            LOG_INFO(logger, "{} uploaded and archived successfully", job.info.fileName);
        }
    } catch (const std::exception&) {
        LOG_ERROR(logger, "failed to upload file: {}, skipping", job.info.fileName);
    }
    {
        // Claim, retry record, tally and slot change under one lock, so a pass that gets this slot
        // already sees the failure in its tally.
        std::lock_guard lock(fMutex);
        fInFlight.erase(job.info.url);
        if (succeeded) {
            fRetries.erase(job.info.url);
        } else {
            auto& retry = fRetries[job.info.url];
            retry.failures = std::min(retry.failures + 1, kMaxCountedFailures);
            // Doubles the pause with each failure: the third gives (1 << 2) - 1 = 3 passes, the
            // fourth (1 << 3) - 1 = 7. The cap keeps a fifth at 7.
            retry.passesToSkip = (1 << (retry.failures - 1)) - 1;
            ++job.tally->failures;
        }
        semaphor.release();
    }
    fChanged.notify_all();
}

bool SkyloomLogFileUploadManager::uploadAndArchiveFile(LogType type, const LogFileInfo& info,
                                                       const fs::path& archiveFolder, std::stop_token stopToken) {
    StovraPresignedPostResponse response;
    try {
        response = skyloomPresignedUrlFetcher->fetchPresignedURL(type, info, skyloomCommandLine->isBetaEnvironment(),
                                                                 stopToken);
    } catch (const NetworkError&) {
        LOG_ERROR(logger, "failed retrieving presigned url successful for logfile: {}, aborting the job",
                  info.fileName);
        // Rethrown unchanged so that upload records the failure; this handler only adds the log
        // line.
        throw;
    }
    LOG_DEBUG(logger, "retrieved presigned url successful for logfile: {}", info.fileName);
    // Throws unless the answer is a 2xx status, so the archiving below is reached only for a file
    // that was accepted.
    skyloomLogFileStovraUploader->uploadFile(response, info, std::move(stopToken));
    LOG_DEBUG(logger, "successfully upload logfile: {}) to Stovra", info.fileName);
    return archiveFile(info, archiveFolder);
}

bool SkyloomLogFileUploadManager::archiveFile(const LogFileInfo& info, const fs::path& archiveFolder) {
    const auto target = archiveFolder / info.url.filename();
    try {
        if (!fileUtility->fileExists(archiveFolder)) {
            fileUtility->createDirectory(archiveFolder, true);
        }
        // Has to be asked before the move, after which the target exists in either case.
        const bool replacing = fileUtility->fileExists(target);
        // One rename: the file is never missing from both places.
        fileUtility->replaceItem(info.url, target);
        if (replacing) {
            LOG_DEBUG(logger, "Deleted existing file: {}", target.filename().string());
        }
        LOG_DEBUG(logger, "Archived file: {}", info.fileName);
        return true;
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "Error archiving file {}: {}", info.fileName, error.what());
        return false;
    }
}

void SkyloomLogFileUploadManager::cleanupArchiveFolder(const fs::path& archiveFolder) {
    // Nothing was archived yet: no folder to purge, and nothing to report.
    if (!fileUtility->fileExists(archiveFolder)) {
        return;
    }
    try {
        // Read once, so that all entries are measured against the same moment.
        const auto now = fSchedule.now();
        const auto retention = std::chrono::days(K::archiveRetentionDays);
        // Unlike the upload listing, this one takes hidden files too and checks no names: whatever
        // lies in the archive is subject to the purge.
        for (const auto& entry :
             fileUtility->contentsOfDirectory(archiveFolder, IFileUtility::DirectoryOptions::none)) {
            // Age counts from the modification date, not from the archiving, and an entry exactly
            // at the limit stays. An exception ends the loop, leaving the remaining entries to the
            // next purge.
            if (now - fileUtility->modificationDate(entry) > retention) {
                fileUtility->removeItem(entry);
                LOG_INFO(logger, "Deleted: {}", entry.string());
            }
        }
    } catch (const std::exception& error) {
        LOG_ERROR(logger, "Error cleaning up archive folder: {} because of: {}", archiveFolder.string(), error.what());
    }
}

void SkyloomLogFileUploadManager::waitUntilIdle() {
    std::unique_lock lock(fMutex);
    // Idle only for the moment: a pass that is still listing its folder, or is between two files,
    // holds no claim and doesn't keep this waiting. No stop token is involved, so a stop alone
    // doesn't end the wait.
    fChanged.wait(lock, [this] { return fJobs.empty() && fInFlight.empty(); });
}

} // namespace skyloom
