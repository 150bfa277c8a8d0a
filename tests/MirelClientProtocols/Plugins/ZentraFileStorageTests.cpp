/*
 * Checks ZentraFileStorage against a simulated instance that serves a temporary folder, comparing
 * what the calls return or throw with the files really on disk. The storage's calls block until
 * the framework is done, so the tests make them through offMainThread() or failureOf(), the latter
 * handing back the ProtocolPluginError that was thrown, if any. Progress comes in through a
 * handler while the call is still running. Each test has its own remote, download and local
 * folders, and SetUp() fills the remote one before it connects.
 */
#include "MirelClientProtocols/Plugins/PluginTestSupport.h"

#include "Plugins/ProtocolPluginError.h"
#include "Plugins/ZentraFileStorage.h"
#include "ZentraCocoaClient.h"
#include "ZentraCocoaFilestorage.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>
#include <numeric>

namespace skyloom::test {
namespace {

using zentra::ZentraCocoaError;
using zentra::ZentraCocoaErrorCode;
using Item = FileStorage::Item;
using Pairs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// The plug-in's errors carry the framework's code as a plain 64-bit number, so the expected values
// are converted to the same type.
constexpr std::int64_t code(ZentraCocoaErrorCode value) {
    return static_cast<std::int64_t>(value);
}

// Type and path are all these tests give an item. The type counts: downloading a folder item is
// refused as an invalid argument, while deleting one works.
Item fileItem(const QString& path) {
    return Item(Item::ItemTypeFile, path, std::nullopt, std::nullopt, 0);
}

Item folderItem(const QString& path) {
    return Item(Item::ItemTypeFolder, path, std::nullopt, std::nullopt, 0);
}

std::string patterned(size_t size) {
    std::string content(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        // The period of 23 does not divide the 65536 bytes of a download chunk: the first three
        // chunks begin with 'a', 'j' and 's' (65536 % 23 is 9, 131072 % 23 is 18). A lost or
        // swapped chunk therefore shows when the contents are compared.
        content[i] = static_cast<char>('a' + i % 23);
    }
    return content;
}

std::vector<std::string> pathsOf(const std::vector<Item>& items) {
    std::vector<std::string> paths;
    for (const auto& item : items) {
        paths.push_back(item.path().toStdString());
    }
    return paths;
}

// Progress reports as they came, and whether any came on the main thread.
class ProgressRecord {
public:
    // The handler holds a plain pointer to this record, so the record has to outlive the transfer.
    // The lock is needed because reports are written on another thread than the one that reads
    // them.
    FileStorage::ProgressHandler handler() {
        return [this](std::uint64_t bytes, std::uint64_t total) {
            std::lock_guard lock(fMutex);
            fPairs.emplace_back(bytes, total);
            // Once true it stays true, so a single report on the main thread is enough to be
            // noticed.
            fOnMain = fOnMain || QThread::currentThread() == QCoreApplication::instance()->thread();
        };
    }
    // Returns a copy made under the lock, so the caller can go through it without holding the
    // mutex.
    Pairs pairs() const {
        std::lock_guard lock(fMutex);
        return fPairs;
    }
    bool onMainThread() const {
        std::lock_guard lock(fMutex);
        return fOnMain;
    }

private:
    mutable std::mutex fMutex;
    Pairs fPairs;
    bool fOnMain = false;
};

// A remote storage with a home folder, reached through a connected client whose downloads go to a folder of the
// test's own.
class ZentraFileStorageTest : public testing::Test {
protected:
    void SetUp() override {
        writeFile(remote.file("Home Folder/report.txt"), "quarterly figures");
        writeFile(remote.file("Home Folder/big.bin"), patterned(200 * 1024));
        std::filesystem::create_directories(remote.file("Home Folder/empty"));
        ASSERT_TRUE(session.connect());
        // Set before the storage is used, as downloadFile() is given no target and the tests look
        // for the result in this folder.
        session.client->filestorage()->setDownloadFolder(QString::fromStdString(downloads.path().string()));
        storage = std::make_shared<ZentraFileStorage>(session.client);
    }

    static simulator::StreamingInstanceOptions serving(const TemporaryFolder& folder) {
        auto options = LoopbackInstance::defaultOptions();
        options.storageFolder = QString::fromStdString(folder.path().string());
        return options;
    }

    // Keeps the order of the listing, so the tests that use it check the order as well as the
    // names.
    std::vector<std::string> list(const std::optional<std::string>& path) {
        return pathsOf(offMainThread([&] { return storage->listFolder(path); }));
    }

    DefaultLogFile log;
    // Declared before the session, whose initializer reads this folder's path. Destruction runs
    // the other way round, so the session is gone before the folders are removed.
    TemporaryFolder remote;
    TemporaryFolder downloads;
    TemporaryFolder local;
    ConnectedInstance session{serving(remote)};
    std::shared_ptr<ZentraFileStorage> storage;
};

TEST_F(ZentraFileStorageTest, EachOperationEndsWithTheFrameworksOutcomeUnchanged) {
    const auto missing = local.file("missing.txt").string();
    // The rows are one sequence on the same storage, so their order must be kept. The second
    // creation finds the folder of the first, the second move finds report.txt already moved away,
    // and the last deletion finds New already deleted.
    const struct {
        const char* what;
        std::function<void()> operation;
        std::optional<std::int64_t> failure;
    } table[] = {
        {"list a folder", [&] { storage->listFolder("Home Folder"); }, std::nullopt},
        {"list a missing folder", [&] { storage->listFolder("Home Folder/gone"); },
         code(ZentraCocoaErrorCode::NotFound)},
        {"list outside the storage", [&] { storage->listFolder("../x"); }, code(ZentraCocoaErrorCode::OutsideStorage)},
        {"create a folder", [&] { storage->createFolder("Home Folder/New"); }, std::nullopt},
        {"create it again", [&] { storage->createFolder("Home Folder/New"); },
         code(ZentraCocoaErrorCode::AlreadyExists)},
        {"move a file", [&] { storage->moveFile(fileItem("Home Folder/report.txt"), "Home Folder/New/moved.txt"); },
         std::nullopt},
        {"move a missing file", [&] { storage->moveFile(fileItem("Home Folder/report.txt"), "Home Folder/x.txt"); },
         code(ZentraCocoaErrorCode::NotFound)},
        {"download a file", [&] { storage->downloadFile(fileItem("Home Folder/big.bin"), nullptr); }, std::nullopt},
        {"download a folder", [&] { storage->downloadFile(folderItem("Home Folder/New"), nullptr); },
         code(ZentraCocoaErrorCode::InvalidArgument)},
        {"delete a folder", [&] { storage->deleteFile(folderItem("Home Folder/New")); }, std::nullopt},
        {"delete a missing entry", [&] { storage->deleteFile(fileItem("Home Folder/New")); },
         code(ZentraCocoaErrorCode::NotFound)},
        {"upload a missing local file", [&] { storage->uploadFiles({missing}, "Home Folder", nullptr); },
         code(ZentraCocoaErrorCode::LocalFileFailed)},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        const auto failure = failureOf(row.operation);
        // No failure becomes nullopt, so one comparison covers both a success that should have
        // failed and a failure that should have succeeded.
        EXPECT_EQ(failure ? std::optional(failure->code()) : std::nullopt, row.failure);
        if (failure) {
            EXPECT_EQ(failure->domain(), ProtocolPluginError::kFrameworkDomain);
        }
    }
    const auto gone = failureOf([&] { storage->listFolder("Home Folder/gone"); });
    ASSERT_TRUE(gone);
    EXPECT_STREQ(gone->what(), "Home Folder/gone does not exist");
    EXPECT_EQ(readFile(downloads.file("big.bin")), patterned(200 * 1024));
    EXPECT_FALSE(std::filesystem::exists(remote.file("Home Folder/New")));
    // report.txt was moved into New and went with it when New was deleted, contents and all. The
    // folder is listed first although big.bin comes before it by name.
    EXPECT_EQ(list("Home Folder"), (std::vector<std::string>{"Home Folder/empty", "Home Folder/big.bin"}));
}

// What a listing's completion amounts to: the error wins, then the entries (even none), then the plug-in's own error.
TEST(ZentraFileStorageListing, TakesTheErrorThenTheEntriesThenFailsWithItsOwnError) {
    const ZentraCocoaError refused(ZentraCocoaErrorCode::NotFound, "gone");
    const QList<Item> one{fileItem("a.txt")};
    // Only the row with neither entries nor an error expects the plug-in's own domain and the code
    // -1; a framework error keeps its domain, code and text, even if entries came with it.
    const struct {
        const char* what;
        std::optional<ZentraCocoaError> error;
        std::optional<QList<Item>> items;
        std::optional<std::vector<std::string>> paths;
        std::string domain;
        std::int64_t code;
        std::string text;
    } table[] = {
        {"entries", std::nullopt, one, std::vector<std::string>{"a.txt"}, "", 0, ""},
        {"no entries", std::nullopt, QList<Item>{}, std::vector<std::string>{}, "", 0, ""},
        {"entries and an error", refused, one, std::nullopt, ProtocolPluginError::kFrameworkDomain,
         code(ZentraCocoaErrorCode::NotFound), "gone"},
        {"an error", refused, std::nullopt, std::nullopt, ProtocolPluginError::kFrameworkDomain,
         code(ZentraCocoaErrorCode::NotFound), "gone"},
        {"neither", std::nullopt, std::nullopt, std::nullopt, "ZentraError", -1, "No items and no error provided."},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        try {
            // When a failure is expected but nothing is thrown, row.paths is empty and this
            // comparison fails. The check at the start of the catch block covers the opposite
            // case.
            EXPECT_EQ(pathsOf(ZentraFileStorage::listingResult(row.error, row.items)), row.paths);
        } catch (const ProtocolPluginError& error) {
            EXPECT_FALSE(row.paths);
            EXPECT_EQ(error.domain(), row.domain);
            EXPECT_EQ(error.code(), row.code);
            EXPECT_EQ(error.localizedDescription(), row.text);
        }
    }
}

TEST_F(ZentraFileStorageTest, DownloadProgressReachesTheHandlerInOrderAsTheFrameworkReportsIt) {
    ProgressRecord progress;
    std::string savedAs;
    offMainThread([&] { savedAs = storage->downloadFile(fileItem("Home Folder/big.bin"), progress.handler()); });
    // Each pair holds the bytes so far and the total. 204800 bytes are three chunks of 65536,
    // which make 196608, and a last one of 8192.
    EXPECT_EQ(progress.pairs(), (Pairs{{65536, 204800}, {131072, 204800}, {196608, 204800}, {204800, 204800}}));
    // Reports come on a thread other than the main one, so a handler that touches the user
    // interface has to change threads itself.
    EXPECT_FALSE(progress.onMainThread());
    EXPECT_EQ(savedAs, downloads.file("big.bin").string());
    EXPECT_EQ(readFile(downloads.file("big.bin")), patterned(200 * 1024));
}

// An upload reports the bytes of each sent chunk with the batch's total; the file browser adds them up, so they are
// passed on as they come. How large a chunk is depends on what the link takes at the moment.
TEST_F(ZentraFileStorageTest, TwoFilesAreUploadedInOneCallAsOneBatch) {
    writeFile(local.file("first.bin"), patterned(100 * 1024));
    writeFile(local.file("second.txt"), patterned(30 * 1024));
    ProgressRecord progress;
    offMainThread([&] {
        storage->uploadFiles({local.file("first.bin").string(), local.file("second.txt").string()}, "Home Folder/empty",
                             progress.handler());
    });
    EXPECT_EQ(readFile(remote.file("Home Folder/empty/first.bin")), patterned(100 * 1024));
    EXPECT_EQ(readFile(remote.file("Home Folder/empty/second.txt")), patterned(30 * 1024));
    std::uint64_t reported = 0;
    for (const auto& [bytes, total] : progress.pairs()) {
        // 102400 bytes of the first file and 30720 of the second make 133120. The total is that of
        // both files from the first report on, and the chunks have to add up to it exactly.
        EXPECT_EQ(total, 133120u);
        reported += bytes;
    }
    EXPECT_EQ(reported, 133120u);
    EXPECT_NE(log.text().find("File Upload triggered"), std::string::npos);
}

// The stand-in takes no path, like the empty one, to be the storage's root.
TEST_F(ZentraFileStorageTest, AnAbsentPathAndAnEmptyOneBothReachTheFrameworkAsTheRoot) {
    EXPECT_EQ(list(std::nullopt), std::vector<std::string>{"Home Folder"});
    EXPECT_EQ(list(""), std::vector<std::string>{"Home Folder"});
    writeFile(local.file("note.txt"), "to the root");
    // Neither a target folder nor a progress handler is needed for an upload; the file lands
    // beside Home Folder, not in it.
    offMainThread([&] { storage->uploadFiles({local.file("note.txt").string()}, std::nullopt, nullptr); });
    EXPECT_EQ(readFile(remote.file("note.txt")), "to the root");
    EXPECT_EQ(list(std::nullopt), (std::vector<std::string>{"Home Folder", "note.txt"}));
}

// A stalled instance fails a request with the framework's time-out instead of holding the caller; the connection
// stands, and the storage answers again once the instance does.
TEST_F(ZentraFileStorageTest, ARequestToAStalledInstanceFailsWithinItsTimeOut) {
    // A named object, so that it lives until the end of the test and covers the request below. Its
    // 300 ms come back in the error text.
    const ShortReplyTimeout timeout(std::chrono::milliseconds(300));
    session.instance.server().setAnswering(false);
    const auto started = std::chrono::steady_clock::now();
    const auto failure = failureOf([&] { storage->createFolder("Home Folder/New"); });
    ASSERT_TRUE(failure);
    // Far more than the 300 ms, to leave room for a slow machine, yet short enough to notice a
    // call that hangs.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(failure->domain(), ProtocolPluginError::kFrameworkDomain);
    EXPECT_EQ(failure->code(), code(ZentraCocoaErrorCode::TimedOut));
    EXPECT_STREQ(failure->what(), "The instance did not answer within 300 ms");
    EXPECT_FALSE(std::filesystem::exists(remote.file("Home Folder/New")));

    session.instance.server().setAnswering(true);
    // New is missing here too, so the request that timed out has not been carried out once the
    // instance answers again.
    EXPECT_EQ(list("Home Folder"),
              (std::vector<std::string>{"Home Folder/empty", "Home Folder/big.bin", "Home Folder/report.txt"}));
}

} // namespace
} // namespace skyloom::test
