/*
 * Drives a file storage client against a loopback instance whose storage is a temporary folder,
 * then checks the effects on disk as well as the results reported. The fixture fills the storage,
 * connects the client, and offers helpers that turn asynchronous calls into waits: list() returns
 * a listing's outcome, and run() returns the error code of a single operation. Much of the
 * coverage concerns limits: paths that leave the storage, names already taken, names too long, and
 * byte counts that do not add up. The last test feeds chunks straight to the incoming file class,
 * with no connection involved.
 */
#include "AsyncProbes.h"
#include "LoopbackInstance.h"

#include "Session/ZentraCocoaIncomingFile.h"
#include "TestSupport/TemporaryFolder.h"
#include "ZentraCocoaClient.h"
#include "ZentraCocoaFilestorage.h"
#include "ZentraCocoaKeyboard.h"
#include "ZentraCocoaShortcut.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>

#include <numeric>
#include <optional>
#include <utility>

namespace skyloom::test {
namespace {

using simulator::StreamingInstanceServer;
using test::errorCode;
using zentra::ZentraCocoaErrorCode;
using zentra::ZentraCocoaFilestorage;
using zentra::ZentraCocoaFilestorageItem;
using Items = std::optional<QList<ZentraCocoaFilestorageItem>>;

QString text(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// The last three arguments carry nothing, so a test can name an entry by type and path alone,
// without listing it first and even when no such entry exists.
ZentraCocoaFilestorageItem fileItem(const QString& path) {
    return ZentraCocoaFilestorageItem(ZentraCocoaFilestorageItem::ItemTypeFile, path, std::nullopt, std::nullopt, 0);
}

ZentraCocoaFilestorageItem folderItem(const QString& path) {
    return ZentraCocoaFilestorageItem(ZentraCocoaFilestorageItem::ItemTypeFolder, path, std::nullopt, std::nullopt, 0);
}

// Every entry of a local folder, hidden ones included.
QStringList entriesOf(const std::filesystem::path& folder) {
    // QDir lists a link whose target is gone only under the System filter, so leftovers of that
    // kind show up too. Sorting by name lets callers compare against a fixed list.
    return QDir(text(folder))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The letters repeat every 23 bytes, which does not divide a power of two, so blocks of such a
// size that are swapped, lost or repeated change the content. Index 22 gives 'w' and index 23
// gives 'a' again.
std::string patterned(size_t size) {
    std::string content(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        content[i] = static_cast<char>('a' + i % 23);
    }
    return content;
}

// A storage with a home folder, a link inside it that stays inside, and a link at the top that leads out to a folder
// holding a secret; a connected client whose downloads go to a folder of the test's own.
class ZentraCocoaRemoteStorage : public testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so tests use client and files
    // without checking them again.
    void SetUp() override {
        writeFile(storage.file("Home Folder/report.txt"), "quarterly figures");
        writeFile(storage.file("Home Folder/big.bin"), patterned(200 * 1024));
        writeFile(storage.file("Home Folder/sub/inner.txt"), "inner");
        writeFile(outside.file("secret.txt"), "secret");
        std::filesystem::create_directory_symlink(outside.path(), storage.file("escape"));
        // The target is relative, so it resolves from the link's own folder, to Home Folder/sub,
        // and not from the working directory.
        std::filesystem::create_directory_symlink("sub", storage.file("Home Folder/inner-link"));

        client = instance.makeClient();
        ASSERT_TRUE(client);
        files = client->filestorage();
        files->setDownloadFolder(text(downloads.path()));
        ASSERT_TRUE(probe.connect(*client));
    }

    // Static because it runs while the fixture's members are still being initialised; it relies on
    // nothing but the folder passed in.
    static simulator::StreamingInstanceOptions withStorage(const TemporaryFolder& folder) {
        auto options = LoopbackInstance::defaultOptions();
        options.storageFolder = text(folder.path());
        return options;
    }

    // An absent path asks for the top of the storage. The generic lambda passes the result on
    // unchanged, and the outcome is returned whole so that callers can look at the error or the
    // items.
    Outcome<Items> list(const std::optional<QString>& path) {
        Outcome<Items> listed;
        files->listFolder(
            path, [handler = listed.handler()](const auto& error, const Items& items) { handler(error, items); });
        EXPECT_TRUE(listed.wait());
        return listed;
    }

    QStringList pathsIn(const QString& folder) {
        QStringList paths;
        // value_or returns a list of its own, which the loop keeps alive after the temporary
        // outcome is gone. A listing without items yields an empty result here, the same as an
        // empty folder.
        for (const auto& item : list(folder).last().second.value_or(QList<ZentraCocoaFilestorageItem>{})) {
            paths.append(item.path());
        }
        return paths;
    }

    // A download whose completion hands the local path to savedAs, when given, and the error to done.
    void download(const ZentraCocoaFilestorageItem& item, const ZentraCocoaFilestorage::Completion& done,
                  ZentraCocoaFilestorage::ProgressHandler progress, std::shared_ptr<QString> savedAs = nullptr) {
        files->downloadFile(
            item,
            [done, savedAs](const std::optional<zentra::ZentraCocoaError>& error, const QString& localPath) {
                // Stored before done runs, so a test that has waited for done reads the final
                // path. Sharing ownership keeps the string alive for as long as the callback
                // exists.
                if (savedAs) {
                    *savedAs = localPath;
                }
                done(error);
            },
            std::move(progress));
    }

    // Runs one operation and waits for its only completion; the error code, absent on success.
    std::optional<qint64> run(const std::function<void(ZentraCocoaFilestorage::Completion)>& operation) {
        Completion done;
        operation(done.handler());
        // These checks are non-fatal because GoogleTest's fatal assertions cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(done.wait());
        // Draining the worker before counting gives a second, unwanted completion the chance to
        // arrive and be noticed.
        EXPECT_TRUE(drainWorker());
        EXPECT_EQ(done.count(), 1u);
        EXPECT_TRUE(done.calledOffMainThread());
        return done.errorCode();
    }

    // Declaration order matters: instance reads the path of storage in its initialiser, so storage
    // must come first. Destruction runs backwards, so the client's references go before the
    // instance, and the instance goes before the folders it serves.
    TemporaryFolder storage;
    TemporaryFolder outside;
    TemporaryFolder downloads;
    LoopbackInstance instance{LoopbackInstance::Certificate::Trusted, withStorage(storage)};
    std::shared_ptr<zentra::ZentraCocoaClient> client;
    std::shared_ptr<ZentraCocoaFilestorage> files;
    ConnectProbe probe;
};

TEST_F(ZentraCocoaRemoteStorage, ListsEntriesAndLeavesOutLinksThatLeadOut) {
    const auto root = list(std::nullopt).last();
    ASSERT_FALSE(root.first);
    ASSERT_TRUE(root.second);
    // The top of the storage holds two entries on disk, Home Folder and escape; a count of one
    // shows that the link leading out is not listed.
    ASSERT_EQ(root.second->size(), 1);
    const auto& home = root.second->first();
    EXPECT_EQ(home.path(), "Home Folder");
    EXPECT_EQ(home.itemType(), ZentraCocoaFilestorageItem::ItemTypeFolder);
    EXPECT_EQ(pathsIn("/"), QStringList{"Home Folder"});

    const auto listed = list("Home Folder").last().second.value();
    // Folders come before files, and each group is sorted by name. The link counts as a folder,
    // which is why inner-link stands ahead of big.bin.
    const QStringList expected{"Home Folder/inner-link", "Home Folder/sub", "Home Folder/big.bin",
                               "Home Folder/report.txt"};
    QStringList paths;
    for (const auto& item : listed) {
        paths.append(item.path());
    }
    ASSERT_EQ(paths, expected);
    // Index 3 is valid because the fatal comparison above has already fixed the list at four
    // entries.
    const auto& report = listed.at(3);
    EXPECT_EQ(report.itemType(), ZentraCocoaFilestorageItem::ItemTypeFile);
    // "quarterly figures" is 9 + 1 + 7 = 17 bytes.
    EXPECT_EQ(report.size(), 17u);
    EXPECT_EQ(report.mimeType(), "text/plain");
    ASSERT_TRUE(report.timestamp());
    // secsTo is signed, so the absolute value accepts a file time slightly before or after the
    // present, within a minute.
    EXPECT_LT(std::abs(report.timestamp()->secsTo(QDateTime::currentDateTimeUtc())), 60);
    // Entries reached through the link keep the link's name in their path instead of the resolved
    // Home Folder/sub.
    EXPECT_EQ(pathsIn("Home Folder/inner-link"), QStringList{"Home Folder/inner-link/inner.txt"});
}

TEST_F(ZentraCocoaRemoteStorage, CreatesMovesAndDeletesInsideTheStorage) {
    // This call is made for its effect: it makes Home Folder/sub the folder listed last, which the
    // first creation below depends on.
    list("Home Folder/sub");
    // A bare name lands in the folder listed last; a path runs from the root.
    EXPECT_EQ(run([&](auto done) { files->createFolder("New Folder", done); }), std::nullopt);
    EXPECT_EQ(run([&](auto done) { files->createFolder("Home Folder/Other", done); }), std::nullopt);
    EXPECT_EQ(run([&](auto done) { files->createFolder("Home Folder/Other", done); }),
              errorCode(ZentraCocoaErrorCode::AlreadyExists));
    EXPECT_TRUE(std::filesystem::is_directory(storage.file("Home Folder/sub/New Folder")));
    EXPECT_TRUE(std::filesystem::is_directory(storage.file("Home Folder/Other")));

    // A bare destination renames the entry where it is.
    EXPECT_EQ(run([&](auto done) { files->moveFile(fileItem("Home Folder/report.txt"), "renamed.txt", done); }),
              std::nullopt);
    // Home Folder/sub is still the folder listed last, so finding the file here shows that a bare
    // destination follows the source's folder and not the latest listing.
    EXPECT_EQ(readFile(storage.file("Home Folder/renamed.txt")), "quarterly figures");
    EXPECT_EQ(run([&](auto done) {
                  files->moveFile(fileItem("Home Folder/renamed.txt"), "Home Folder/Other/moved.txt", done);
              }),
              std::nullopt);
    EXPECT_EQ(readFile(storage.file("Home Folder/Other/moved.txt")), "quarterly figures");
    EXPECT_EQ(run([&](auto done) {
                  files->moveFile(fileItem("Home Folder/Other/moved.txt"), "Home Folder/sub/inner.txt", done);
              }),
              errorCode(ZentraCocoaErrorCode::AlreadyExists));
    // The refused move must leave the file that held the destination name untouched.
    EXPECT_EQ(readFile(storage.file("Home Folder/sub/inner.txt")), "inner");

    // The folder is not empty at this point: it holds inner.txt and New Folder, so deletion has to
    // be recursive.
    EXPECT_EQ(run([&](auto done) { files->deleteFile(folderItem("Home Folder/sub"), done); }), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(storage.file("Home Folder/sub")));
    EXPECT_EQ(run([&](auto done) { files->deleteFile(fileItem("Home Folder/gone.txt"), done); }),
              errorCode(ZentraCocoaErrorCode::NotFound));
    // The link to the deleted folder leads nowhere now and is left out.
    EXPECT_EQ(pathsIn("Home Folder"), (QStringList{"Home Folder/Other", "Home Folder/big.bin"}));
}

TEST_F(ZentraCocoaRemoteStorage, RefusesEveryPathThatLeavesTheStorage) {
    // The signal comes from the server, so counting it shows that the requests reached the server
    // and were refused there.
    QSignalSpy refused(&instance.server(), &StreamingInstanceServer::fileRequestRefused);
    const auto upload = text(outside.file("secret.txt"));
    struct Case {
        const char* what;
        std::function<void(ZentraCocoaFilestorage::Completion)> operation;
    };
    // Both lambdas copy the path, because the operation runs later, from the loop, when the
    // argument of this call no longer exists.
    const auto listing = [this](const QString& path) {
        return [this, path](ZentraCocoaFilestorage::Completion done) {
            files->listFolder(path, [done](const auto& error, const Items&) { done(error); });
        };
    };
    const std::vector<Case> cases{
        {"list ../x", listing("../x")},
        {"list /etc", listing("/etc")},
        {"list a link out", listing("escape")},
        {"list through a link out", listing("escape/")},
        {"create ../x",
         [&](auto done) {
             files->createFolder("../x", done);
         }},
        {"create /tmp/x",
         [&](auto done) {
             files->createFolder("/tmp/x", done);
         }},
        {"create through a link out",
         [&](auto done) {
             files->createFolder("escape/new", done);
         }},
        {"delete /etc/passwd",
         [&](auto done) {
             files->deleteFile(fileItem("/etc/passwd"), done);
         }},
        {"delete through a link out",
         [&](auto done) {
             files->deleteFile(fileItem("escape/secret.txt"), done);
         }},
        {"delete a link out",
         [&](auto done) {
             // The link itself lies inside the storage, yet deleting it is refused as well, just
             // like reaching through it.
             files->deleteFile(folderItem("escape"), done);
         }},
        {"download /etc/passwd",
         [&](auto done) {
             download(fileItem("/etc/passwd"), done, nullptr);
         }},
        {"download ../ twice",
         [&](auto done) {
             // The first ".." returns to the top of the storage and the second one leaves it, so a
             // harmless first component does not make the path acceptable.
             download(fileItem("Home Folder/../../x"), done, nullptr);
         }},
        {"download through a link out",
         [&](auto done) {
             download(fileItem("escape/secret.txt"), done, nullptr);
         }},
        {"move to ../",
         [&](auto done) {
             files->moveFile(fileItem("Home Folder/report.txt"), "../out.txt", done);
         }},
        {"move through a link out",
         [&](auto done) {
             files->moveFile(fileItem("Home Folder/report.txt"), "escape/out.txt", done);
         }},
        {"move from outside",
         [&](auto done) {
             // Here the destination is fine and the source is outside; a move has to have both
             // ends checked.
             files->moveFile(fileItem("escape/secret.txt"), "Home Folder/s", done);
         }},
        {"upload into a link out",
         [&](auto done) {
             files->uploadFiles({upload}, QString("escape"), done, nullptr);
         }},
        {"upload into ../",
         [&](auto done) {
             files->uploadFiles({upload}, QString("../"), done, nullptr);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.operation), errorCode(ZentraCocoaErrorCode::OutsideStorage));
    }
    // One refusal per case: a case missing from the count would have failed somewhere other than
    // the server's path check.
    EXPECT_EQ(refused.size(), static_cast<qsizetype>(cases.size()));
    // An error code alone does not prove that nothing happened, so the folder outside, the
    // download folder and the source of the moves are examined too.
    EXPECT_EQ(entriesOf(outside.path()), QStringList{"secret.txt"});
    EXPECT_EQ(readFile(outside.file("secret.txt")), "secret");
    EXPECT_TRUE(entriesOf(downloads.path()).isEmpty());
    EXPECT_EQ(readFile(storage.file("Home Folder/report.txt")), "quarterly figures");
}

TEST_F(ZentraCocoaRemoteStorage, DownloadsWithProgressIntoTheDownloadFolder) {
    ProgressProbe progress;
    EXPECT_EQ(run([&](auto done) { download(fileItem("Home Folder/big.bin"), done, progress.handler()); }),
              std::nullopt);
    EXPECT_EQ(readFile(downloads.file("big.bin")), patterned(200 * 1024));
    // The finished file is the sole entry, so no partial file stays beside it.
    EXPECT_EQ(entriesOf(downloads.path()), QStringList{"big.bin"});
    const auto reports = progress.reports();
    ASSERT_GE(reports.size(), 2u);
    // Reports are pairs of bytes so far and total, compared in that order, so being sorted means
    // that progress does not go backwards.
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    // The last report must say 204800 of 204800; stopping short of the total would leave a
    // progress bar unfinished.
    EXPECT_EQ(reports.back(), std::make_pair(quint64(200 * 1024), quint64(200 * 1024)));
}

TEST_F(ZentraCocoaRemoteStorage, DownloadNeverReplacesAnExistingFileAndSaysWhereItPutTheNewOne) {
    writeFile(downloads.file("report.txt"), "my own notes");
    // With both report.txt and report (1).txt taken, the next free number is 2, so the test covers
    // the search going past its first candidate.
    writeFile(downloads.file("report (1).txt"), "older copy");
    auto savedAs = std::make_shared<QString>();
    EXPECT_EQ(run([&](auto done) { download(fileItem("Home Folder/report.txt"), done, nullptr, savedAs); }),
              std::nullopt);
    EXPECT_EQ(*savedAs, text(downloads.file("report (2).txt")));
    EXPECT_EQ(readFile(downloads.file("report (2).txt")), "quarterly figures");
    // The path names a folder although the item claims to be a file.
    EXPECT_EQ(run([&](auto done) { download(fileItem("Home Folder/sub"), done, nullptr); }),
              errorCode(ZentraCocoaErrorCode::InvalidArgument));
    // This path resolves to the top of the storage, so it is not outside, but its last component
    // gives no name to save under.
    EXPECT_EQ(run([&](auto done) { download(fileItem("Home Folder/.."), done, nullptr); }),
              errorCode(ZentraCocoaErrorCode::InvalidArgument));
    EXPECT_EQ(readFile(downloads.file("report.txt")), "my own notes");
    EXPECT_EQ(readFile(downloads.file("report (1).txt")), "older copy");
    EXPECT_EQ(entriesOf(downloads.path()), (QStringList{"report (1).txt", "report (2).txt", "report.txt"}));
}

// A download is readable as any new file of the user's is: its mode follows the user's file-creation mask.
TEST_F(ZentraCocoaRemoteStorage, ADownloadGetsTheModeTheUsersMaskGivesNewFiles) {
    // The expected mode is 0666 with the mask's bits removed: 027 clears write for the group and
    // everything for others, which leaves 0640.
    const struct {
        mode_t mask;
        mode_t mode;
    } table[] = {{022, 0644}, {077, 0600}, {002, 0664}, {027, 0640}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.mask);
        // The mask belongs to the whole process, so it also applies to work on other threads. It
        // is put back once run() has waited for the download, and before the fatal checks, so a
        // failing row cannot leave it changed for later tests.
        const auto previous = ::umask(row.mask);
        // Earlier rows leave their files in place, so later downloads get numbered names; the path
        // has to be taken from the completion.
        auto savedAs = std::make_shared<QString>();
        const auto failure =
            run([&](auto done) { download(fileItem("Home Folder/report.txt"), done, nullptr, savedAs); });
        ::umask(previous);
        ASSERT_EQ(failure, std::nullopt);
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(*savedAs).constData(), &status), 0);
        // st_mode also holds the file type, and the mask keeps just the nine permission bits.
        EXPECT_EQ(status.st_mode & 0777, row.mode);
    }
}

// A name of the longest length the file system holds leaves no room for a number: a second download of it fails at
// once with one error, instead of trying every numbered name and failing (and being reported) each time.
TEST_F(ZentraCocoaRemoteStorage, ATakenNameWithNoRoomForANumberFailsOnce) {
    // The four characters of ".txt" bring the length to exactly NAME_MAX: with a limit of 255,
    // that is 251 letters plus 4. Adding " (1)" would exceed it.
    const std::string longest = std::string(NAME_MAX - 4, 'n') + ".txt";
    writeFile(storage.file("Home Folder/" + longest), "remote");
    writeFile(downloads.file(longest), "mine");

    testing::internal::CaptureStderr();
    QString failure;
    Completion done;
    // Called directly instead of through the fixture's helpers, because they pass on the error
    // code and this test needs the message as well.
    files->downloadFile(
        fileItem(QString::fromStdString("Home Folder/" + longest)),
        [handler = done.handler(), &failure](const std::optional<zentra::ZentraCocoaError>& error, const QString&) {
            if (error) {
                // Set before the handler signals completion, so the test reads it only after it
                // has been written.
                failure = error->localizedDescription();
            }
            handler(error);
        },
        nullptr);
    EXPECT_TRUE(done.wait());
    EXPECT_TRUE(drainWorker());
    const auto reported = testing::internal::GetCapturedStderr();

    EXPECT_EQ(done.count(), 1u);
    EXPECT_EQ(done.errorCode(), errorCode(ZentraCocoaErrorCode::LocalFileFailed));
    EXPECT_EQ(failure,
              QString::fromStdString(longest + " is taken and no numbered name for it fits the local file system"));
    // The bound leaves room for a report that includes the long name, but not for one report per
    // attempted number.
    EXPECT_LT(reported.size(), 2000u) << reported.substr(0, 2000);
    EXPECT_EQ(readFile(downloads.file(longest)), "mine");
    EXPECT_EQ(entriesOf(downloads.path()), QStringList{QString::fromStdString(longest)}) << "nothing left behind";
}

TEST(ZentraCocoaFilestorage, DownloadNameIsTheBaseNameWithoutSeparators) {
    // Backslashes separate components too, and a trailing separator is ignored. The length limit
    // counts encoded bytes: U+00E9 takes two in UTF-8, so with a limit of 255, 127 of them make
    // 254 bytes and fit, while 128 make 256 and do not.
    const std::vector<std::pair<QString, std::optional<QString>>> cases{
        {"Home Folder/report.txt", "report.txt"},
        {"a\\b\\c.txt", "c.txt"},
        {"a/b/", "b"},
        {"", std::nullopt},
        {"/", std::nullopt},
        {"a/..", std::nullopt},
        {".", std::nullopt},
        {"..\\..", std::nullopt},
        // A remote system may count a name's length in characters; here it is bytes.
        {"a/" + QString(NAME_MAX, u'n'), QString(NAME_MAX, u'n')},
        {"a/" + QString(NAME_MAX + 1, u'n'), std::nullopt},
        {"a/" + QString(NAME_MAX / 2, QChar(0xE9)), QString(NAME_MAX / 2, QChar(0xE9))},
        {"a/" + QString(NAME_MAX / 2 + 1, QChar(0xE9)), std::nullopt},
    };
    for (const auto& [path, name] : cases) {
        EXPECT_EQ(ZentraCocoaFilestorage::downloadName(path), name) << path.toStdString();
    }
}

TEST_F(ZentraCocoaRemoteStorage, UploadsSeveralFilesWithProgressAndNeverReplaces) {
    TemporaryFolder local;
    writeFile(local.file("a.bin"), patterned(100 * 1024));
    writeFile(local.file("b.txt"), "ten bytes!");
    const QStringList paths{text(local.file("a.bin")), text(local.file("b.txt"))};
    // The total covers both files: 102400 + 10 = 102410 bytes.
    const quint64 total = 100 * 1024 + 10;

    ProgressProbe progress;
    EXPECT_EQ(run([&](auto done) { files->uploadFiles(paths, QString("Home Folder/sub"), done, progress.handler()); }),
              std::nullopt);
    EXPECT_EQ(readFile(storage.file("Home Folder/sub/a.bin")), patterned(100 * 1024));
    EXPECT_EQ(readFile(storage.file("Home Folder/sub/b.txt")), "ten bytes!");
    const auto reports = progress.reports();
    ASSERT_GE(reports.size(), 3u);
    // Upload reports carry the bytes added since the previous one, unlike download reports, which
    // carry a running count; their sum must therefore equal the total.
    EXPECT_EQ(std::accumulate(reports.begin(), reports.end(), quint64{0},
                              [](quint64 sum, const auto& report) { return sum + report.first; }),
              total);
    EXPECT_TRUE(
        std::all_of(reports.begin(), reports.end(), [&](const auto& report) { return report.second == total; }));

    // The new text is also ten bytes long, so a replaced file would show in its content and not in
    // its size.
    writeFile(local.file("b.txt"), "changed!!!");
    EXPECT_EQ(run([&](auto done) { files->uploadFiles({paths.at(1)}, QString("Home Folder/sub"), done, nullptr); }),
              errorCode(ZentraCocoaErrorCode::AlreadyExists));
    EXPECT_EQ(readFile(storage.file("Home Folder/sub/b.txt")), "ten bytes!");
    EXPECT_EQ(run([&](auto done) { files->uploadFiles({text(local.file("none"))}, std::nullopt, done, nullptr); }),
              errorCode(ZentraCocoaErrorCode::LocalFileFailed));
    // Neither the refused upload nor the one with a missing local file leaves an entry behind.
    EXPECT_EQ(entriesOf(storage.file("Home Folder/sub")), (QStringList{"a.bin", "b.txt", "inner.txt"}));
}

// An upload paces itself on the socket, a few chunks at a time: a key combination pressed while a large file goes
// out reaches the instance after a few of its chunks, not queued behind the whole file.
TEST_F(ZentraCocoaRemoteStorage, ALargeUploadHoldsFewChunksInFlightSoOtherMessagesGetThrough) {
    TemporaryFolder local;
    const quint64 size = 32 * 1024 * 1024;
    writeFile(local.file("large.bin"), patterned(size));
    quint64 received = 0;
    bool pressed = false;
    std::optional<quint64> receivedWhenPressed;
    // Declared after the variables the slots refer to, so it is destroyed first and its
    // connections end before those variables do. As the receiver, it also decides which thread the
    // slots run in.
    QObject context;
    QObject::connect(&instance.server(), &StreamingInstanceServer::uploadBytesReceived, &context, [&](quint64 bytes) {
        received += bytes;
        // exchange returns the old value, so the shortcut is sent on the first report of received
        // bytes and not again.
        if (!std::exchange(pressed, true)) {
            client->keyboard()->triggerShortcut(zentra::ZentraCocoaShortcut({{"Shift", 4}, {"Alt", 4}, {"F3", 4}}));
        }
    });
    QObject::connect(&instance.server(), &StreamingInstanceServer::keyCombinationReceived, &context,
                     [&] { receivedWhenPressed = received; });

    EXPECT_EQ(run([&](auto done) {
                  files->uploadFiles({text(local.file("large.bin"))}, QString("Home Folder"), done, nullptr);
              }),
              std::nullopt);
    ASSERT_TRUE(receivedWhenPressed);
    // Queued behind the whole file, the key combination would arrive with about 32 MiB received;
    // it has to arrive before 16 MiB.
    EXPECT_LT(*receivedWhenPressed, size / 2);
    EXPECT_EQ(received, size);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 32 MiB.
    EXPECT_TRUE(readFile(storage.file("Home Folder/large.bin")) == patterned(size));
}

TEST_F(ZentraCocoaRemoteStorage, RequestPendingWhenTheConnectionEndsFailsOnce) {
    Outcome<Items> listed;
    files->listFolder(std::nullopt, listed.handler());
    // Disconnecting straight after the request, without waiting, is meant to catch it unanswered;
    // the completion must then report the lost connection instead of staying silent.
    client->disconnect();
    ASSERT_TRUE(listed.wait());
    EXPECT_EQ(listed.errorCode(), errorCode(ZentraCocoaErrorCode::NotConnected));
    ASSERT_TRUE(probe.waitForDisconnections(1));
    ASSERT_TRUE(drainWorker());
    // Counted only after the disconnection was seen and the worker drained, so a second failure
    // from either would be included.
    EXPECT_EQ(listed.count(), 1u);
}

TEST(ZentraCocoaIncomingFile, KeepsNothingWhenTheBytesDoNotAddUp) {
    TemporaryFolder folder;
    // Each chunk states its offset and a total of 30 bytes, whatever its payload holds, which lets
    // the test claim more than it delivers.
    const auto chunk = [](quint64 offset, const QByteArray& bytes) {
        return zentra::ZentraCocoaBinaryMessage{
            zentra::wire::kFileChunk, QJsonObject{{"offset", static_cast<qint64>(offset)}, {"total", 30}}, bytes};
    };
    zentra::ZentraCocoaIncomingFile shortFile(text(folder.path()), "short.bin", nullptr);
    // prepare() and write() return an error when something goes wrong, so a false value means
    // success.
    ASSERT_FALSE(shortFile.prepare());
    ASSERT_FALSE(shortFile.write(chunk(0, QByteArray(10, 'x'))));
    ASSERT_FALSE(shortFile.write(chunk(10, QByteArray(10, 'y'))));
    // The chunks are contiguous but end at byte 20, so the shortage comes to light only when
    // finish() compares with 30.
    const auto result = shortFile.finish(30);
    ASSERT_TRUE(std::holds_alternative<zentra::ZentraCocoaError>(result));
    EXPECT_EQ(std::get<zentra::ZentraCocoaError>(result).code(), errorCode(ZentraCocoaErrorCode::SizeMismatch));

    zentra::ZentraCocoaIncomingFile gap(text(folder.path()), "gap.bin", nullptr);
    ASSERT_FALSE(gap.write(chunk(0, QByteArray(10, 'x'))));
    // After ten bytes the next offset should be 10; 20 leaves a hole, and write() reports it at
    // once without waiting for finish().
    const auto error = gap.write(chunk(20, QByteArray(10, 'z')));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), errorCode(ZentraCocoaErrorCode::SizeMismatch));
    // Both objects are still alive here, so the partial files were removed when the errors
    // occurred and not by the destructors.
    EXPECT_TRUE(entriesOf(folder.path()).isEmpty());
}

} // namespace
} // namespace skyloom::test
