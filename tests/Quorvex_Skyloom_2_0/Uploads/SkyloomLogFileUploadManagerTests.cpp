/*
 * Runs the upload manager end to end: it lists rotated files, fetches a form for each, posts the
 * file and moves it to an archive folder. Passes work in the background, so tests start one and
 * then call waitUntilIdle() or poll before they look at files, requests and the log. Two status
 * values and a gate steer the loopback server from the test thread: the statuses make a step fail,
 * and the gate holds posts open so that concurrency and shutdown can be observed. The settings
 * object decides whether a pass may send anything.
 */
#include "Uploads/SkyloomLogFileUploadManager.h"

#include "Core/SkyloomCommandLine.h"
#include "Json/JsonConverterService.h"
#include "Quorvex_Skyloom_2_0/Uploads/UploadTestSupport.h"
#include "Settings/SkyloomSettingsService.h"
#include "Settings/SkyloomUserSettingCategoryProvider.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/LoopbackHttpsServer.h"
#include "TestSupport/TemporaryFolder.h"
#include "TestSupport/WaitUntil.h"
#include "Uploads/SkyloomLogFileStovraUploader.h"
#include "Uploads/SkyloomPresignedUrlFetcher.h"
#include "Utilities/FileUtility.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>

namespace skyloom {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kUploadManagerSignature = "c2lnbmVkLXVwbG9hZC1wb2xpY3k";

// The search resumes one character after each hit, so overlapping matches count as well.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Lets form uploads through only when opened; counts those waiting.
class Gate {
public:
    // The caller is counted before it blocks, so waiting() shows held uploads while the gate is
    // closed. The count drops before the handler answers, so a finished upload never overlaps in
    // fMost with the one that follows it. With the gate open, the wait returns at once.
    void pass() {
        std::unique_lock lock(fMutex);
        ++fWaiting;
        fMost = std::max(fMost, fWaiting);
        fChanged.wait(lock, [this] { return fOpen; });
        --fWaiting;
    }
    // Nobody is notified, because closing cannot make a waiting thread ready to go on.
    void close() {
        std::lock_guard lock(fMutex);
        fOpen = false;
    }
    // The inner block releases the mutex before the notification, so woken threads can take it
    // straight away.
    void open() {
        {
            std::lock_guard lock(fMutex);
            fOpen = true;
        }
        fChanged.notify_all();
    }
    int waiting() {
        std::lock_guard lock(fMutex);
        return fWaiting;
    }
    // The highest number held at the same time since the start; it does not fall when the gate
    // opens.
    int most() {
        std::lock_guard lock(fMutex);
        return fMost;
    }

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
    bool fOpen = true;
    int fWaiting = 0;
    int fMost = 0;
};

// The upload service and the storage in one loopback server: GET / hands out
// a presigned form for /bucket, POST /bucket stores it.
class UploadManagerTest : public testing::Test {
protected:
    UploadManagerTest() {
        fSettings->setLogUploadEnabled(true);
        // The handler runs on the server's threads while the test changes the statuses, which is
        // why those are atomic. It captures this, so the members it uses must outlive the server.
        fServer.respondWith([this](const httplib::Request& request, httplib::Response& response) {
            if (request.method == "GET") {
                response.status = fPresignStatus;
                // The process identifier from the query becomes the key of the form. It comes back
                // in the posted body, which lets a test tell which file a POST belongs to.
                const auto key = request.get_param_value("processIdentifier");
                response.set_content(R"({"presignedUploadParams":{"url":")" + fServer.url("/bucket") +
                                         R"(","fields":{"key":")" + key + R"(","x-signature":")" +
                                         kUploadManagerSignature + R"("}}})",
                                     "application/json");
                // Form requests return before the gate, so a closed gate holds back posts only.
                return;
            }
            fGate.pass();
            response.status = fStoreStatus;
        });
    }

    // The gate opens first so that no handler stays blocked in pass(). The manager then goes while
    // the server and the settings it uses still exist.
    ~UploadManagerTest() override {
        fGate.open();
        fManager.reset();
    }

    // Each call replaces the manager, so a reference from an earlier call is dangling afterwards.
    // Tests that need the same one throughout keep the first reference. An empty schedule leaves
    // the manager's own clock and intervals in place.
    SkyloomLogFileUploadManager& manager(SkyloomLogFileUploadManager::Schedule schedule = {}) {
        fManager = std::make_unique<SkyloomLogFileUploadManager>(
            std::make_shared<SkyloomPresignedUrlFetcher>(
                std::make_shared<test::FixedUploadClientId>(),
                SkyloomPresignedUrlFetcher::Endpoints{fServer.url(), fServer.url()}),
            std::make_shared<SkyloomLogFileStovraUploader>(),
            std::make_shared<SkyloomCommandLine>([] { return std::vector<std::string>{"skyloom"}; }),
            std::make_shared<FileUtility>(), fSettings, std::move(schedule));
        return *fManager;
    }

    static fs::path home() { return LogManager::homeDirectory(); }

    static fs::path write(const std::string& relative, const std::string& content = "some lines\n") {
        const auto path = home() / relative;
        fs::create_directories(path.parent_path());
        test::writeFile(path, content);
        return path;
    }

    // Counts requests as soon as the server has recorded them, which includes posts still held at
    // the gate; the in-flight test needs that.
    std::size_t requestCount(const std::string& method) const {
        std::size_t count = 0;
        for (const auto& request : fServer.requests()) {
            count += request.method == method ? 1 : 0;
        }
        return count;
    }

    test::CapturedLog fLog;
    test::TrustedTestCa fTrust;
    test::TemporaryFolder fStoreFolder;
    std::shared_ptr<SkyloomSettingsService> fSettings = std::make_shared<SkyloomSettingsService>(
        std::make_shared<JsonConverterService>(), std::make_shared<SkyloomUserSettingCategoryProvider>(),
        fStoreFolder.file("UserDefaults.ini"));
    // Declared before fServer, as is fGate, because members are destroyed in reverse order and the
    // handler reads them until the server is gone.
    std::atomic<int> fPresignStatus{200};
    std::atomic<int> fStoreStatus{204};
    Gate fGate;
    test::LoopbackHttpsServer fServer;
    // Declared last, so that it would be destroyed first even without the explicit reset in the
    // destructor.
    std::unique_ptr<SkyloomLogFileUploadManager> fManager;
};

TEST_F(UploadManagerTest, OnlyRotatedFilesAreListed) {
    // A listed name ends in a date and a six-digit time, with an optional -N suffix that belongs
    // to the time stamp: metrics_2026-12-13_101500-2.log gives 101500-2. The label may itself
    // contain underscores, as my_label does. Enough underscores alone do not qualify
    // (a_b_c_d.log), nor does a four-digit time or a leading dot.
    const std::vector<std::tuple<std::string, bool, std::string, std::string>> cases{
        // name, eligible, time stamp, extension
        {"metrics_2026-12-13_101500.log", true, "101500", "log"},
        {"metrics_2026-12-13_101500-2.log", true, "101500-2", "log"},
        {"my_label_2026-12-13_235959.log", true, "235959", "log"},
        {"metrics.log", false, "", ""},
        {"a_b_c_d.log", false, "", ""},
        {"a__b.log", false, "", ""},
        {"x_y_z", false, "", ""},
        {"a.log_b_c.log", false, "", ""},
        {"metrics_2026-12-13_1015.log", false, "", ""},
        {".metrics_2026-12-13_101500.log", false, "", ""},
    };
    // A fixed time in whole seconds, set on each file, so that the listed write time can be
    // compared exactly.
    const auto written = std::chrono::system_clock::time_point(1'765'620'900s);
    for (const auto& [name, eligible, stamp, extension] : cases) {
        fs::last_write_time(write("metrics/" + name), std::chrono::file_clock::from_sys(written));
    }
    // A folder next to the files; the count of three below shows that it is not listed.
    fs::create_directories(home() / "metrics/archive");

    const auto list = manager().getLogFileInfoList(home() / "metrics");
    ASSERT_TRUE(list);
    // Keyed by name, so the test does not depend on the order in which the folder is read.
    std::map<std::string, LogFileInfo> listed;
    for (const auto& info : *list) {
        listed.emplace(info.fileName, info);
    }
    for (const auto& [name, eligible, stamp, extension] : cases) {
        const auto found = listed.find(name);
        ASSERT_EQ(found != listed.end(), eligible) << name;
        if (eligible) {
            EXPECT_EQ(found->second.url, home() / "metrics" / name);
            EXPECT_EQ(found->second.timeStamp, stamp) << name;
            EXPECT_EQ(found->second.fileExtension, extension) << name;
            EXPECT_EQ(found->second.lastWriteTime, written) << name;
        }
    }
    EXPECT_EQ(listed.size(), 3U);
    // A folder that cannot be read yields no list at all, which differs from an empty list, and
    // leaves an error in the log.
    EXPECT_FALSE(manager().getLogFileInfoList(home() / "missing"));
    EXPECT_NE(fLog.text().find("Error reading log files: "), std::string::npos);
}

TEST_F(UploadManagerTest, APassSendsAndArchivesEachRotatedFileAndLeavesTheLiveOne) {
    auto& uploads = manager();
    const auto live = home() / "logs/client/skyloom-client-manager.log";
    ASSERT_TRUE(fs::exists(live)) << "the logger writes its live file there";
    write("logs/client/skyloom-client-manager_2026-12-13_101500.log", "first rotated\n");
    // The suffix -1 gives a second file for the same second. Both must be sent and archived under
    // their own names.
    write("logs/client/skyloom-client-manager_2026-12-13_101500-1.log", "second rotated\n");
    write("metrics/metrics_2026-12-13_101000.log", "a metric\n");

    uploads.uploadLogsOnly();
    uploads.waitUntilIdle();

    EXPECT_TRUE(fs::exists(live));
    EXPECT_EQ(test::readFile(home() / "logs/client/archive/skyloom-client-manager_2026-12-13_101500.log"),
              "first rotated\n");
    EXPECT_TRUE(fs::exists(home() / "logs/client/archive/skyloom-client-manager_2026-12-13_101500-1.log"));
    EXPECT_FALSE(fs::exists(home() / "logs/client/skyloom-client-manager_2026-12-13_101500.log"));
    EXPECT_TRUE(fs::exists(home() / "metrics/metrics_2026-12-13_101000.log")) << "metrics have their own pass";

    std::set<std::string> sentKeys;
    for (const auto& request : fServer.requests()) {
        if (request.method == "GET") {
            EXPECT_NE(request.target.find("fileType=log&"), std::string::npos) << request.target;
        } else {
            EXPECT_NE(request.body.find(" rotated\n"), std::string::npos);
            // Takes eight characters from the first 101500 in the body, which is the key field, as
            // it precedes the file part. The plain stamp is six characters long, so the line break
            // after it fills the slice and the two keys stay distinct.
            sentKeys.insert(request.body.substr(request.body.find("101500"), 8));
        }
    }
    EXPECT_EQ(sentKeys, (std::set<std::string>{"101500\r\n", "101500-1"}));
    EXPECT_EQ(requestCount("POST"), 2U);

    const auto log = fLog.text();
    EXPECT_NE(log.find("skyloom-client-manager_2026-12-13_101500.log uploaded and archived successfully"),
              std::string::npos);
    EXPECT_NE(log.find("Error reading log files: "), std::string::npos) << "logs/zentra does not exist";
    EXPECT_EQ(fLog.allFilesText().find(kUploadManagerSignature), std::string::npos);

    uploads.uploadMetricsOnly();
    uploads.waitUntilIdle();
    EXPECT_TRUE(fs::exists(home() / "metrics/archive/metrics_2026-12-13_101000.log"));
    // The form request comes before the post, so the last recorded request is the one that carries
    // the metric.
    EXPECT_NE(fServer.requests().back().body.find("a metric\n"), std::string::npos);
}

TEST_F(UploadManagerTest, WithUploadNotAllowedNothingIsSentOrPurged) {
    fSettings->setLogUploadEnabled(false);
    // The clock runs 400 days ahead, so a purge would delete the archived file whatever its write
    // time. Its survival shows that the purge is skipped along with the upload.
    auto& uploads = manager({.now = [] {
        return std::chrono::system_clock::now() + std::chrono::days(400);
    }});
    write("logs/client/skyloom-client-manager_2026-12-13_101500.log");
    write("metrics/metrics_2026-12-13_101000.log");
    const auto archived = write("metrics/archive/metrics_2020-01-01_101000.log");

    uploads.uploadLogsOnly();
    uploads.uploadMetricsOnly();
    uploads.waitUntilIdle();

    EXPECT_TRUE(fServer.requests().empty());
    EXPECT_TRUE(fs::exists(home() / "logs/client/skyloom-client-manager_2026-12-13_101500.log"));
    EXPECT_TRUE(fs::exists(archived));
    const auto log = fLog.text();
    EXPECT_NE(log.find("upload logs not allowed by customer"), std::string::npos);
    EXPECT_NE(log.find("upload metrics not allowed by customer"), std::string::npos);
}

TEST_F(UploadManagerTest, AFailedFileStaysAndIsRetriedWithBackOff) {
    auto& uploads = manager();
    const auto file = write("metrics/metrics_2026-12-13_101000.log");
    // Only storage fails; forms are still handed out, so the number of posts equals the number of
    // attempts.
    fStoreStatus = 500;
    std::vector<std::size_t> attemptsAfterPass;
    for (int pass = 0; pass < 5; ++pass) {
        uploads.uploadMetricsOnly();
        uploads.waitUntilIdle();
        attemptsAfterPass.push_back(requestCount("POST"));
        EXPECT_TRUE(fs::exists(file)) << pass;
    }
    // The totals are cumulative: passes 1 and 2 try, pass 3 sits out, pass 4 tries, pass 5 sits
    // out.
    EXPECT_EQ(attemptsAfterPass, (std::vector<std::size_t>{1, 2, 2, 3, 3}))
        << "again at the next pass, then after one and after three passes out";
    EXPECT_NE(fLog.text().find("failed to upload file: metrics_2026-12-13_101000.log, skipping"), std::string::npos);
    EXPECT_EQ(fLog.text().find("uploaded and archived successfully"), std::string::npos);

    fStoreStatus = 204;
    // The third failure came at pass 4, so passes 5 to 7 are skipped and pass 8 tries again. Five
    // passes have run already, which makes three more enough.
    for (int pass = 0; pass < 3 && fs::exists(file); ++pass) {
        uploads.uploadMetricsOnly();
        uploads.waitUntilIdle();
    }
    EXPECT_TRUE(fs::exists(home() / "metrics/archive/metrics_2026-12-13_101000.log"));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(UploadManagerTest, AServiceDownForAWholePassLosesNothingAndCostsFewRequests) {
    auto& uploads = manager();
    for (int index = 0; index < 10; ++index) {
        // The names run from 101010 to 101019, so the ten files have distinct time stamps.
        write("metrics/metrics_2026-12-13_1010" + std::to_string(10 + index) + ".log");
    }
    fPresignStatus = 503;
    uploads.uploadMetricsOnly();
    uploads.waitUntilIdle();
    // Four failures end the pass, but with four files in flight up to three more may already be
    // under way when the fourth is noticed: 4 + 3 = 7.
    EXPECT_LE(requestCount("GET"), 7U) << "the pass stops handing out files after four failures";
    EXPECT_EQ(requestCount("POST"), 0U);
    EXPECT_FALSE(fs::exists(home() / "metrics/archive"));

    // A single failure does not make a file sit out, so one further pass is enough for the files
    // that were tried as well as those that were not.
    fPresignStatus = 200;
    uploads.uploadMetricsOnly();
    uploads.waitUntilIdle();
    std::size_t archived = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(home() / "metrics/archive")) {
        ++archived;
    }
    EXPECT_EQ(archived, 10U) << "every file is sent at the next pass";
}

TEST_F(UploadManagerTest, NeverMoreThanFourFilesAreInFlight) {
    auto& uploads = manager();
    // Six logs and two metrics make eight files. Both workers have more to send than the limit
    // allows together, so the test shows that they share one limit of four.
    for (int index = 0; index < 6; ++index) {
        write("logs/client/skyloom-client-manager_2026-12-13_1010" + std::to_string(10 + index) + ".log");
    }
    write("metrics/metrics_2026-12-13_101000.log");
    write("metrics/metrics_2026-12-13_101001.log");
    fGate.close();

    uploads.startLogsUpload();
    uploads.startMetricsUpload();
    ASSERT_TRUE(test::waitUntil([&] { return fGate.waiting() == 4; }));
    // The absence of a fifth post cannot be waited for, so the test allows some time for one to
    // turn up.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(requestCount("POST"), 4U) << "no fifth upload while four are in flight";
    fGate.open();

    // Waits for the last file of each kind and for all eight posts, since the two workers run on
    // their own and may finish in either order.
    ASSERT_TRUE(test::waitUntil([&] {
        return fs::exists(home() / "metrics/archive/metrics_2026-12-13_101001.log") &&
               fs::exists(home() / "logs/client/archive/skyloom-client-manager_2026-12-13_101015.log") &&
               requestCount("POST") == 8;
    }));
    uploads.waitUntilIdle();
    // The peak also covers the time after the gate opened, when the remaining four files were
    // sent.
    EXPECT_EQ(fGate.most(), 4);
}

TEST_F(UploadManagerTest, AFileInFlightIsNotListedAgain) {
    auto& uploads = manager();
    write("metrics/metrics_2026-12-13_101000.log");
    fGate.close();
    uploads.uploadMetricsOnly();
    // Once the post is held, the form has been fetched and the file is certainly in flight when
    // the second pass starts.
    ASSERT_TRUE(test::waitUntil([&] { return fGate.waiting() == 1; }));
    uploads.uploadMetricsOnly();
    EXPECT_EQ(requestCount("GET"), 1U);
    fGate.open();
    uploads.waitUntilIdle();
    // Checked again after everything has settled, when a late request from the second pass would
    // have been recorded.
    EXPECT_EQ(requestCount("GET"), 1U);
    EXPECT_TRUE(fs::exists(home() / "metrics/archive/metrics_2026-12-13_101000.log"));
}

TEST_F(UploadManagerTest, ArchivingReplacesAnOlderCopyAndAFailureKeepsTheFile) {
    auto& uploads = manager();
    // The archive already holds a file of the same name, so the move has to overwrite it.
    write("metrics/archive/metrics_2026-12-13_101000.log", "older copy\n");
    write("metrics/metrics_2026-12-13_101000.log", "newer copy\n");
    uploads.uploadMetricsOnly();
    uploads.waitUntilIdle();
    EXPECT_EQ(test::readFile(home() / "metrics/archive/metrics_2026-12-13_101000.log"), "newer copy\n");

    // A plain file takes the name of the archive folder, so the folder cannot be created. The
    // upload itself succeeds, and only the move fails.
    write("logs/client/archive", "a file where the archive folder belongs");
    const auto file = write("logs/client/skyloom-client-manager_2026-12-13_101500.log");
    uploads.uploadLogsOnly();
    uploads.waitUntilIdle();
    // A file that was sent but could not be archived stays where it was, and the log must not
    // report success for it.
    EXPECT_TRUE(fs::exists(file));
    const auto log = fLog.text();
    EXPECT_NE(log.find("Error archiving file skyloom-client-manager_2026-12-13_101500.log: "), std::string::npos);
    EXPECT_EQ(log.find("skyloom-client-manager_2026-12-13_101500.log uploaded and archived successfully"),
              std::string::npos);
}

TEST_F(UploadManagerTest, ThePurgeDeletesArchivesOlderThanThirtyDays) {
    const auto now = std::chrono::system_clock::time_point(1'765'620'900s);
    // The injected clock stands still, so the age of a file cannot drift past the limit while the
    // test runs.
    auto& uploads = manager({.now = [now] {
        return now;
    }});
    // Returns the path, so that writing a file, setting its age and naming it fit in one
    // expression.
    const auto age = [&](const fs::path& path, std::chrono::seconds seconds) {
        fs::last_write_time(path, std::chrono::file_clock::from_sys(now - seconds));
        return path;
    };
    // Thirty days are 30 * 86400 = 2592000 seconds. A file of exactly that age is kept, and one
    // second more deletes it. The names carry the same date, so only the write time can separate
    // them.
    const auto exactly = age(write("metrics/archive/a_2026-11-13_101000.log"), 2'592'000s);
    const auto older = age(write("metrics/archive/b_2026-11-13_101000.log"), 2'592'001s);
    // Hidden files are left out when files are listed for upload, but the purge removes them too.
    const auto hidden = age(write("metrics/archive/.c_2026-11-13_101000.log"), 2'592'001s);

    uploads.cleanupArchiveFolder(home() / "metrics/archive");

    EXPECT_TRUE(fs::exists(exactly));
    EXPECT_FALSE(fs::exists(older));
    EXPECT_FALSE(fs::exists(hidden));
    EXPECT_NE(fLog.text().find("Deleted: " + older.string()), std::string::npos);
}

TEST_F(UploadManagerTest, WorkersRepeatTheirPassesAndStopPromptly) {
    fSettings->setLogUploadEnabled(false);
    // Short intervals let several passes happen within the test. The returned reference is not
    // kept, because fManager itself is reset further down.
    manager({.logsInterval = 20ms, .metricsInterval = 20ms});
    fManager->startLogsUpload();
    fManager->startMetricsUpload();
    ASSERT_TRUE(test::waitUntil([&] {
        const auto log = fLog.text();
        // With uploads disabled a pass logs a refusal, which serves as a pass counter: three of
        // each kind show that both workers repeat.
        return occurrences(log, "upload logs not allowed by customer") >= 3 &&
               occurrences(log, "upload metrics not allowed by customer") >= 3;
    }));

    fSettings->setLogUploadEnabled(true);
    const auto file = write("metrics/metrics_2026-12-13_101000.log");
    fGate.close();
    ASSERT_TRUE(test::waitUntil([&] { return fGate.waiting() == 1; }));
    const auto stopping = std::chrono::steady_clock::now();
    // The gate is still closed, so the upload cannot end by completing, and the destructor has to
    // return without its answer. The blocked handler is only let go when the fixture opens the
    // gate.
    fManager.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 5s) << "an upload in flight is abandoned";
    // The upload was never confirmed, so the file must not have been moved; a later run can still
    // find it.
    EXPECT_TRUE(fs::exists(file));
}

} // namespace
} // namespace skyloom
