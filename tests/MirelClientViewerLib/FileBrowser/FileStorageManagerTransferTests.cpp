/*
 * Checks the controller's downloads, uploads and deletions by the job entries they produce and the
 * files they leave. The fixture opens Home Folder; a test then starts an operation and waits, for
 * transfers until the newest entry in fileJobs has completed or failed, and compares the entries
 * with the disk. Refused operations give no sign of their own, so those tests pause for a fixed
 * time and expect no job. Two tests do without the fixture: one scripts the storage's progress
 * reports to get exact percentages, the other checks the percentage calculation alone.
 */
#include "MirelClientViewerLib/FileBrowser/FileBrowserFixture.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>

namespace skyloom::test {
namespace {

using testing::IsEmpty;
using Controller = FileStorageManagerViewController;

// Home Folder starts with two rows, a file of 300 KiB and an empty folder; later row counts and
// file sizes build on that. The file at the root serves the read-only checks.
class FileStorageManagerTransferTest : public FileBrowserTest {
protected:
    void SetUp() override {
        writeFile(remote.file("Home Folder/report.txt"), std::string(300 * 1024, 'r'));
        std::filesystem::create_directories(remote.file("Home Folder/sub"));
        writeFile(remote.file("top.txt"), "top");
        FileBrowserTest::SetUp();
        // Tests begin in a writable folder because uploads and deletions are refused at the root.
        // If this fails, GoogleTest skips the test body.
        ASSERT_TRUE(showFolder("Home Folder"));
    }

    // The item is returned by reference and not copied, so use it at once and do not keep it
    // across a new listing. A name that is not listed throws, which GoogleTest reports as a
    // failure of the test.
    const ProtocolStorageItem& shown(const std::string& name) const {
        for (const auto& item : controller->storageItems()) {
            if (Controller::getFileName(item.path()) == name) {
                return item;
            }
        }
        throw std::runtime_error("not shown: " + name);
    }

    // Only the newest entry counts. With several transfers under way this can be true while others
    // still run, and it stays true until fileJobs is cleared, so a test clears the list before it
    // waits for a second transfer.
    bool transferEnded() const {
        return !fileJobs.empty() && (fileJobs.back()->fileState() == ProtocolFileState::completed ||
                                     fileJobs.back()->fileState() == ProtocolFileState::failed);
    }
};

// A storage whose transfers report scripted progress and succeed without touching any file.
class ScriptedStorage : public FileStorage {
public:
    // Pairs of bytes and total, passed to the progress handler in this order by each transfer.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;

    std::vector<Item> listFolder(const std::optional<std::string>&) override { return {}; }
    void createFolder(const std::string&) override {}
    std::string downloadFile(const Item&, ProgressHandler progress) override {
        play(progress);
        // The name differs from the item's, so a test can tell that the job takes its local path
        // from this result and does not build it from the item.
        return "/downloads/report (1).txt";
    }
    void deleteFile(const Item&) override {}
    void moveFile(const Item&, const std::string&) override {}
    void uploadFiles(const std::vector<std::string>&, const std::optional<std::string>&,
                     ProgressHandler progress) override {
        play(progress);
    }

private:
    // Runs on the caller's thread and ends before the transfer returns, so no report can come
    // after the transfer's result.
    void play(const ProgressHandler& progress) const {
        for (const auto& [bytes, total] : reports) {
            progress(bytes, total);
        }
    }
};

TEST(FileStorageProgressTest, DownloadsReportBytesSoFarAndUploadsAddUpTheirPieces) {
    auto scripted = std::make_shared<ScriptedStorage>();
    auto viewer = std::make_shared<testing::NiceMock<MockViewerManager>>();
    auto notifications = std::make_shared<testing::NiceMock<MockNotificationManager>>();
    auto window = std::make_shared<testing::NiceMock<MockFileBrowserWindow>>();
    // Upload and download permission, the streaming state and the window's consent are all granted
    // here, since the controller starts no transfer when the one it needs is missing.
    ON_CALL(*viewer, getFileStorage()).WillByDefault(testing::Return(scripted));
    ON_CALL(*viewer, getFilePermissions()).WillByDefault(testing::Return(std::pair(true, true)));
    auto adapter = std::make_shared<testing::NiceMock<MockProtocolAdapter>>();
    ON_CALL(*adapter, state()).WillByDefault(testing::Return(ProtocolState::streaming));
    ON_CALL(*viewer, getProtocolAdapter()).WillByDefault(testing::Return(adapter));
    ON_CALL(*window, getIsDownloadAllowed()).WillByDefault(testing::Return(true));
    std::vector<std::shared_ptr<FileJobItem>> jobs;
    // Additions and updates go into one list, which so becomes the history of a transfer. The
    // checks need each update to bring an object of its own; one object changed in place would
    // show its last progress in every entry.
    ON_CALL(*notifications, addFileJob(testing::_)).WillByDefault([&](const auto& job) { jobs.push_back(job); });
    ON_CALL(*notifications, updateFileJob(testing::_)).WillByDefault([&](const auto& job) { jobs.push_back(job); });
    auto controller = std::make_shared<Controller>(viewer, notifications);
    controller->setWindowDelegate(window);
    const auto ended = [&] {
        return !jobs.empty() && jobs.back()->fileState() == ProtocolFileState::completed;
    };
    // Entries of other states are left out, as their progress would mix with the reported
    // percentages.
    const auto progress = [&] {
        std::vector<float> percents;
        for (const auto& job : jobs) {
            if (job->fileState() == ProtocolFileState::inProgress) {
                percents.push_back(job->progress());
            }
        }
        return percents;
    };

    // Download reports are running totals: 250, 500 and 1000 of 1000 give 25, 50 and 100. Four
    // reports thus make three entries, because the one with total 0 adds none.
    scripted->reports = {{250, 1000}, {500, 1000}, {0, 0}, {1000, 1000}};
    controller->downloadFile(
        ProtocolStorageItem("Home Folder/report.txt", "", ProtocolStorageItemType::File, {}, 1000));
    ASSERT_TRUE(waitUntil(ended));
    EXPECT_THAT(progress(), testing::ElementsAre(25, 50, 100)) << "a report with total 0 changes nothing";
    EXPECT_EQ(jobs.back()->localFilePath(), "/downloads/report (1).txt") << "the card opens the file where it landed";

    // The download's completed entry would otherwise end the next wait before the upload has run.
    jobs.clear();
    // Upload reports are pieces to be added up: 100 gives 10, 100 + 300 = 400 gives 40, and 400 +
    // 600 = 1000 gives 100. Taken as running totals they would give 10, 30 and 60.
    scripted->reports = {{100, 1000}, {300, 1000}, {600, 1000}};
    ASSERT_TRUE(controller->currentFolder().empty());
    // Uploads go into a writable folder only; the scripted storage lists any folder as empty.
    controller->navigateToFolder("Home Folder");
    ASSERT_TRUE(waitUntil([&] { return controller->currentFolder() == "Home Folder"; }));
    controller->uploadFiles({"/local/a.bin", "/local/b.bin"});
    ASSERT_TRUE(waitUntil(ended));
    EXPECT_THAT(progress(), testing::ElementsAre(10, 40, 100));
    EXPECT_EQ(jobs.front()->fileName(), "2 files");
    EXPECT_EQ(jobs.front()->fileCount(), 2u);
}

TEST(FileStoragePercentageTest, WholePerCentRoundedDownAndNeverAboveAHundred) {
    // One of three is 33.3 and becomes 33; 1500 of 1000 is cut to 100. The rows with UINT64_MAX
    // guard the arithmetic: multiplying by 100 first would overflow 64 bits, and dividing as
    // doubles would round the last row, which lies just below a half, up to 50 where 49 is due.
    const struct {
        std::uint64_t done, total;
        float percent;
    } table[] = {
        {250, 1000, 25},
        {500, 1000, 50},
        {1000, 1000, 100},
        {1, 3, 33},
        {100, 1000, 10},
        {400, 1000, 40},
        {1500, 1000, 100},
        {UINT64_MAX, UINT64_MAX, 100},
        {UINT64_MAX / 2, UINT64_MAX, 49},
    };
    for (const auto& row : table) {
        EXPECT_EQ(Controller::percentage(row.done, row.total), row.percent) << row.done << "/" << row.total;
    }
}

TEST_F(FileStorageManagerTransferTest, ADownloadReportsOneJobFromStartToCompletionAndWritesTheFile) {
    controller->downloadFile(shown("report.txt"));
    ASSERT_TRUE(waitUntil([&] { return transferEnded(); }));

    // The shortest full history is started, one progress entry and completed. The check is fatal
    // because the lines below index from the end.
    ASSERT_GE(fileJobs.size(), 3u);
    EXPECT_EQ(fileJobs.front()->fileState(), ProtocolFileState::started);
    EXPECT_EQ(fileJobs.back()->fileState(), ProtocolFileState::completed);
    // The completed entry carries progress 0, so the 100 has to be looked for one entry earlier.
    EXPECT_EQ(fileJobs.back()->progress(), 0);
    EXPECT_EQ(fileJobs[fileJobs.size() - 2]->progress(), 100);
    float last = 0;
    for (const auto& job : fileJobs) {
        // One id throughout shows that the entries are states of a single job.
        EXPECT_EQ(job->id(), fileJobs.front()->id());
        EXPECT_EQ(job->fileName(), "Home Folder/report.txt");
        EXPECT_EQ(job->fileType(), ProtocolFileType::download);
        if (job->fileState() == ProtocolFileState::inProgress) {
            // Equal neighbours are allowed, since two reports can round down to the same whole per
            // cent.
            EXPECT_GE(job->progress(), last);
            last = job->progress();
        }
    }
    EXPECT_EQ(std::filesystem::file_size(downloads.file("report.txt")), 300u * 1024);
}

TEST_F(FileStorageManagerTransferTest, DownloadingOntoATakenNameKeepsBothFiles) {
    writeFile(downloads.file("report.txt"), "mine");
    controller->downloadFile(shown("report.txt"));
    ASSERT_TRUE(waitUntil([&] { return transferEnded(); }));
    EXPECT_EQ(fileJobs.back()->fileState(), ProtocolFileState::completed);
    // The job names the file really written, with the number before the extension, so that its
    // card does not lead to the user's own report.txt.
    EXPECT_EQ(fileJobs.back()->localFilePath(), downloads.file("report (1).txt").string());
    EXPECT_EQ(readFile(downloads.file("report.txt")), "mine");
    EXPECT_EQ(std::filesystem::file_size(downloads.file("report (1).txt")), 300u * 1024);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(downloads.path()), {}), 2) << "no temporary file left";
}

TEST_F(FileStorageManagerTransferTest, AnUploadIsOneBatchJobAndListsTheFolderAgain) {
    writeFile(local.file("one.txt"), "first");
    writeFile(local.file("two.txt"), std::string(100 * 1024, 't'));

    controller->uploadFiles({local.file("one.txt").string(), local.file("two.txt").string()});
    ASSERT_TRUE(waitUntil([&] { return transferEnded(); }));
    EXPECT_EQ(fileJobs.back()->fileState(), ProtocolFileState::completed);
    EXPECT_EQ(fileJobs.front()->fileName(), "2 files");
    EXPECT_EQ(fileJobs[fileJobs.size() - 2]->progress(), 100);
    EXPECT_EQ(readFile(remote.file("Home Folder/one.txt")), "first");
    // The two rows from the set-up and the two uploaded files make four.
    ASSERT_TRUE(waitUntil([&] { return controller->storageItems().size() == 4; })) << "the folder is listed again";
    for (const auto& job : fileJobs) {
        EXPECT_EQ(job->fileCount(), 2u);
    }

    // One file is named, not counted.
    fileJobs.clear();
    writeFile(local.file("three.txt"), "third");
    controller->uploadFiles({local.file("three.txt").string()});
    ASSERT_TRUE(waitUntil([&] { return transferEnded(); }));
    EXPECT_EQ(fileJobs.back()->fileName(), "three.txt");
    EXPECT_EQ(fileJobs.back()->fileCount(), 1u);
}

TEST_F(FileStorageManagerTransferTest, AFailedUploadEndsItsJobAsFailedAndKeepsTheRows) {
    // The file was never written under local. The upload is accepted and fails later, so it leaves
    // a failed job, whereas a refused one leaves none.
    controller->uploadFiles({local.file("missing.txt").string()});
    ASSERT_TRUE(waitUntil([&] { return transferEnded(); }));
    EXPECT_EQ(fileJobs.back()->fileState(), ProtocolFileState::failed);
    EXPECT_EQ(controller->storageItems().size(), 2u);
}

TEST_F(FileStorageManagerTransferTest, RefusedTransfersAndDeletionsLeaveNoJobAndNoChange) {
    writeFile(local.file("one.txt"), "first");
    // The rows run in order on one fixture, and what one changes stays changed for those after it:
    // the fifth finds top.txt because the fourth moved to the root.
    const struct {
        const char* what;
        std::function<void()> operation;
    } table[] = {
        {"download of a folder",
         [&] {
             controller->downloadFile(shown("sub"));
         }},
        {"download when not allowed",
         [&] {
             ON_CALL(*window, getIsDownloadAllowed()).WillByDefault(testing::Return(false));
             controller->setWindowDelegate(window);
             controller->downloadFile(shown("report.txt"));
         }},
        {"upload when not allowed",
         [&] {
             ON_CALL(*viewer, getFilePermissions()).WillByDefault(testing::Return(std::pair(false, true)));
             controller->uploadFiles({local.file("one.txt").string()});
         }},
        {"upload into the read-only root",
         [&] {
             // A failed ASSERT leaves only this lambda; the loop in the test goes on.
             ASSERT_TRUE(showFolder(""));
             controller->uploadFiles({local.file("one.txt").string()});
         }},
        {"delete in the read-only root",
         [&] {
             controller->deleteFile(shown("top.txt"));
         }},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        row.operation();
        // Gives a transfer started by mistake time to add its job.
        QTest::qWait(150);
        EXPECT_THAT(fileJobs, IsEmpty());
    }
    EXPECT_TRUE(std::filesystem::is_empty(downloads.path()));
    EXPECT_TRUE(remoteExists("top.txt"));
    EXPECT_FALSE(remoteExists("one.txt"));
}

// A transfer asked while the session has no connection (its instance ended it, or a reconnect is under way) could
// only fail, and a failure's card would go unseen with the session's windows: nothing starts, and the user is told
// why over the browser, in their language.
TEST_F(FileStorageManagerTransferTest, ATransferAskedWithoutAConnectionStartsNothingAndSaysWhy) {
    writeFile(local.file("one.txt"), "first");
    // With French texts in place, the alerts can match only if the controller looks its wording up
    // and does not use fixed English.
    speak({{"FileBrowserUploadNotStarted", "Aucun fichier n'a été envoyé"},
           {"FileBrowserDownloadNotStarted", "Aucun fichier n'a été téléchargé"},
           {"FileBrowserSessionNotConnected", "La session n'est pas connectée."}});
    const struct {
        const char* what;
        ProtocolState state;
        std::function<void()> transfer;
        const char* title;
    } table[] = {
        {"upload, disconnected", ProtocolState::disconnected,
         [&] { controller->uploadFiles({local.file("one.txt").string()}); }, "Aucun fichier n'a été envoyé"},
        {"upload, reconnecting", ProtocolState::connecting,
         [&] { controller->uploadFiles({local.file("one.txt").string()}); }, "Aucun fichier n'a été envoyé"},
        {"download, disconnecting", ProtocolState::disconnecting,
         [&] { controller->downloadFile(shown("report.txt")); }, "Aucun fichier n'a été téléchargé"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        ON_CALL(*adapter, state()).WillByDefault(testing::Return(row.state));
        EXPECT_CALL(*window, showAlert(row.title, "La session n'est pas connectée."));
        row.transfer();
        // Verified before the wait, so the alert has to come within the call, and a missing one is
        // reported under its own row.
        testing::Mock::VerifyAndClearExpectations(window.get());
        QTest::qWait(150);
        EXPECT_THAT(fileJobs, IsEmpty());
    }
    EXPECT_FALSE(remoteExists("Home Folder/one.txt"));
    EXPECT_TRUE(std::filesystem::is_empty(downloads.path()));
}

// The window becomes the delegate when the viewer is made; the session's permissions reach the window only when a
// session starts, and a later session may have others.
TEST_F(FileStorageManagerTransferTest, DownloadsFollowThePermissionTheWindowHoldsNowNotTheOneItHeldWhenItWasSet) {
    ON_CALL(*window, getIsDownloadAllowed()).WillByDefault(testing::Return(false));
    // The window says no while it is made the delegate and yes just after, so a controller that
    // kept the first answer would refuse the download below.
    controller->setWindowDelegate(window);
    ON_CALL(*window, getIsDownloadAllowed()).WillByDefault(testing::Return(true));
    EXPECT_TRUE(controller->isDownloadAllowed());
    controller->downloadFile(shown("report.txt"));
    ASSERT_TRUE(waitUntil([&] { return transferEnded(); }));
    EXPECT_EQ(fileJobs.back()->fileState(), ProtocolFileState::completed);

    fileJobs.clear();
    // The delegate is not set again; the changed answer alone must be enough to stop the next
    // download.
    ON_CALL(*window, getIsDownloadAllowed()).WillByDefault(testing::Return(false));
    EXPECT_FALSE(controller->isDownloadAllowed());
    controller->downloadFile(shown("report.txt"));
    QTest::qWait(150);
    EXPECT_THAT(fileJobs, IsEmpty()) << "a session without downloads refuses them";
}

// Every download waits for the framework for as long as it lasts. More of them at once than Qt's global pool has
// threads must still leave that pool free: the windows' painting needs it.
TEST_F(FileStorageManagerTransferTest, DownloadsUnderWayLeaveTheGlobalThreadPoolFree) {
    // One more than the pool has threads: downloads running there would occupy every thread, and
    // the task below would stay in the queue.
    const int count = QThreadPool::globalInstance()->maxThreadCount() + 1;
    // While the file is held no download can finish, so all of them are under way together.
    storage->hold("Home Folder/report.txt");
    for (int started = 0; started < count; ++started) {
        controller->downloadFile(shown("report.txt"));
    }
    // Shared with the task because a task still queued after a failed wait may run when this scope
    // has gone; atomic because a pool thread writes it while this one reads.
    auto painted = std::make_shared<std::atomic<bool>>(false);
    QThreadPool::globalInstance()->start([painted] { *painted = true; });
    // Not fatal, so that the held downloads are released even when the pool was blocked.
    EXPECT_TRUE(waitUntil([&] { return painted->load(); }, 3000)) << count << " downloads hold the global pool";

    storage->release("Home Folder/report.txt");
    // Entries of many jobs mix in the list, so the newest says nothing about the rest; the
    // completed ones are counted instead.
    const auto completed = [&] {
        return std::count_if(fileJobs.begin(), fileJobs.end(),
                             [](const auto& job) { return job->fileState() == ProtocolFileState::completed; });
    };
    ASSERT_TRUE(waitUntil([&] { return completed() == count; }));
    // Every download has the same name and still gets a file of its own, so files and downloads
    // must be equal in number.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(downloads.path()), {}), count);
}

TEST_F(FileStorageManagerTransferTest, ADeletionRemovesTheEntryAndAFailedOneTellsTheUser) {
    // A failed deletion makes no job and changes no file, so the notification's action sets this
    // flag to give the test something to wait for.
    bool told = false;
    EXPECT_CALL(*viewer, showInfoNotification("Error", "Error while calling delete for item: Home Folder/gone.txt"))
        .WillOnce([&] { told = true; });
    controller->deleteFile(shown("report.txt"));
    ASSERT_TRUE(waitUntil([&] { return !remoteExists("Home Folder/report.txt"); }));

    // Made by hand because the storage never held this file, so no listed row could stand for it.
    controller->deleteFile(ProtocolStorageItem("Home Folder/gone.txt", "", ProtocolStorageItemType::File, {}, 0));
    ASSERT_TRUE(waitUntil([&] { return told; }));
    EXPECT_THAT(fileJobs, IsEmpty()) << "deletions make no job card";
}

} // namespace
} // namespace skyloom::test
