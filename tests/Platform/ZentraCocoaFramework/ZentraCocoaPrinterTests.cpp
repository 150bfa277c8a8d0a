/*
 * Runs print jobs from a simulated instance on loopback to a real client and checks what the
 * client stores, reports and refuses. The fixture registers its announcement handler, connects,
 * and writes one PDF for the tests to print. A job's id comes back from the server's print call,
 * arrives again through the handler, and is then the key for fetching, stopping and discarding.
 * Results come in on callbacks, so a test waits for a probe first and drains the worker before it
 * counts calls. The private folder is shared by the whole process, so file checks depend on what
 * earlier tests left there.
 */
#include "AsyncProbes.h"
#include "LoopbackInstance.h"

#include "TestSupport/TemporaryFolder.h"
#include "ZentraCocoaClient.h"
#include "ZentraCocoaPrinter.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace skyloom::test {
namespace {

using simulator::StreamingInstanceServer;
using test::errorCode;
using zentra::ZentraCocoaErrorCode;
using zentra::ZentraCocoaPrinter;

// A PDF of some hundred kilobytes, so that it travels in several chunks.
std::string pdfContent() {
    // The text is the same on each call, so a test can compare a fetched file with a fresh call
    // instead of keeping a copy.
    std::string content = "%PDF-1.4\n";
    for (int i = 0; content.size() < 300 * 1024; ++i) {
        content += "% line " + std::to_string(i) + " of a simulated print-out\n";
    }
    return content + "%%EOF\n";
}

// Hidden files are listed too, so a leftover whose name starts with a dot still counts in the
// checks and is removed in TearDown.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

class ZentraCocoaPrinting : public testing::Test {
protected:
    void SetUp() override {
        client = instance.makeClient();
        ASSERT_TRUE(client);
        printer = client->printer();
        // The handler is in place before the connection is made, so a job announced right after
        // connecting is not missed. It takes the mutex because the test reads the same list
        // through announcements().
        printer->registerFilePrintedHandler([this](const QString& resourceId) {
            std::lock_guard lock(mutex);
            announced.append(resourceId);
        });
        ASSERT_TRUE(probe.connect(*client));
        writeFile(pdf, pdfContent());
    }
    // The private folder is the process's: the jobs a test fetched into it go with the test, so that the next one
    // finds only its own.
    void TearDown() override {
        const QDir privateFolder(ZentraCocoaPrinter::privateFolder());
        for (const auto& name : filesIn(privateFolder.path())) {
            if (!filesBefore.contains(name)) {
                QFile::remove(privateFolder.filePath(name));
            }
        }
    }

    // Prints the fixture's PDF and returns the job's id. If the server answers with an error
    // instead, std::get throws and the test fails at this point.
    QString print() {
        const auto result = instance.server().print(QString::fromStdString(pdf.string()));
        return std::get<QString>(result);
    }
    // Returns a copy made under the lock, so a caller can compare or poll it while the handler
    // goes on appending.
    QStringList announcements() {
        std::lock_guard lock(mutex);
        return announced;
    }

    // Declared first, so the folder is listed before the instance and the client are made.
    // TearDown deletes whatever is not in this list.
    const QStringList filesBefore = filesIn(ZentraCocoaPrinter::privateFolder());
    TemporaryFolder folder;
    // Built from the temporary folder, so it has to stay declared after it.
    std::filesystem::path pdf = folder.file("report.pdf");
    LoopbackInstance instance;
    std::shared_ptr<zentra::ZentraCocoaClient> client;
    std::shared_ptr<ZentraCocoaPrinter> printer;
    ConnectProbe probe;
    std::mutex mutex;
    QStringList announced;
};

TEST_F(ZentraCocoaPrinting, AnnouncedJobIsFetchedIntoThePrivateFolderThenDiscarded) {
    const auto first = print();
    const auto second = print();
    ASSERT_TRUE(waitUntil([&] { return announcements().size() == 2; }));
    // Both the ids and their order have to match: the handler sees the jobs in the order they were
    // printed.
    EXPECT_EQ(announcements(), (QStringList{first, second}));

    Outcome<std::optional<QString>> fetched;
    ProgressProbe progress;
    // The printer passes path then error, while the probe's handler takes error then path. The
    // lambda swaps them, and so last() gives the pair as error and path.
    printer->retrieveFile(
        first, [&](const auto& path, const auto& error) { fetched.handler()(error, path); }, progress.handler());
    ASSERT_TRUE(fetched.wait());
    const auto [error, path] = fetched.last();
    ASSERT_FALSE(error) << error->localizedDescription().toStdString();
    ASSERT_TRUE(path);
    const QFileInfo file(*path);
    EXPECT_EQ(file.absolutePath(), ZentraCocoaPrinter::privateFolder());
    EXPECT_FALSE(file.fileName().contains(first)) << "the local name is the client's own";
    EXPECT_TRUE(file.fileName().endsWith(".pdf"));
    EXPECT_EQ(readFile(path->toStdString()), pdfContent());
    // Masks out all but the read bits of group and others and expects nothing to remain: only the
    // owner may list the print-outs.
    EXPECT_EQ(QFileInfo(ZentraCocoaPrinter::privateFolder()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());
    const auto reports = progress.reports();
    // At least two reports show that progress is told along the way and not just once at the end.
    ASSERT_GE(reports.size(), 2u);
    // Reports are pairs and compare by their first number, then by their second, so a sorted list
    // means progress never steps back. The last pair has both numbers equal to the file's size.
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), std::make_pair(quint64(pdfContent().size()), quint64(pdfContent().size())));

    // The spy has to exist before the discard is sent, as it records only signals emitted after
    // its construction.
    QSignalSpy discarded(&instance.server(), &StreamingInstanceServer::printJobDiscarded);
    Completion discard;
    printer->discardFile(first, discard.handler());
    ASSERT_TRUE(discard.wait());
    EXPECT_FALSE(discard.errorCode());
    ASSERT_EQ(discarded.size(), 1);
    EXPECT_EQ(discarded.at(0).at(0).toString(), first);

    // Once discarded, the job is unknown to the instance: a second fetch and a second discard both
    // end with NotFound.
    Outcome<std::optional<QString>> again;
    printer->retrieveFile(
        first, [&](const auto& path, const auto& error) { again.handler()(error, path); }, nullptr);
    Completion discardAgain;
    printer->discardFile(first, discardAgain.handler());
    ASSERT_TRUE(again.wait() && discardAgain.wait());
    EXPECT_EQ(again.errorCode(), errorCode(ZentraCocoaErrorCode::NotFound));
    EXPECT_EQ(discardAgain.errorCode(), errorCode(ZentraCocoaErrorCode::NotFound));
    // Discarding removes the job at the instance but not the copy already fetched, and the failed
    // second fetch adds no file beside it.
    EXPECT_EQ(filesIn(ZentraCocoaPrinter::privateFolder()), QStringList{file.fileName()});
    // Pending work is finished before the count, so a callback that ran twice would show. Two
    // fetches and two discards make four calls.
    ASSERT_TRUE(drainWorker());
    EXPECT_EQ(fetched.count() + again.count() + discard.count() + discardAgain.count(), 4u);
}

TEST_F(ZentraCocoaPrinting, StoppedFetchEndsCancelledAndLeavesNoFile) {
    // The folder is the process's: other tests' jobs may still lie there.
    const auto filesBefore = filesIn(ZentraCocoaPrinter::privateFolder()).size();
    const auto job = print();
    Outcome<std::optional<QString>> fetched;
    printer->retrieveFile(
        job, [&](const auto& path, const auto& error) { fetched.handler()(error, path); }, nullptr);
    // The stop follows the request at once, with no wait between, so it meets a fetch that has not
    // ended. Stopping an unknown id must not disturb the other fetch.
    printer->stopRetrieveFile(job);
    printer->stopRetrieveFile("no-such-job");
    ASSERT_TRUE(fetched.wait());
    EXPECT_EQ(fetched.errorCode(), errorCode(ZentraCocoaErrorCode::Cancelled));
    EXPECT_FALSE(fetched.last().second);

    // The job itself stays with the instance and can be fetched afterwards.
    Outcome<std::optional<QString>> later;
    printer->retrieveFile(
        job, [&](const auto& path, const auto& error) { later.handler()(error, path); }, nullptr);
    ASSERT_TRUE(later.wait());
    EXPECT_FALSE(later.errorCode());
    ASSERT_TRUE(drainWorker());
    EXPECT_EQ(fetched.count(), 1u);
    // Two fetches were started but only one file is new: the cancelled one left nothing behind,
    // not even a partial file.
    EXPECT_EQ(filesIn(ZentraCocoaPrinter::privateFolder()).size(), filesBefore + 1);
}

TEST_F(ZentraCocoaPrinting, OnlyPdfFilesArePrinted) {
    const auto text = folder.file("notes.txt");
    writeFile(text, "plain text");
    const auto result = instance.server().print(QString::fromStdString(text.string()));
    ASSERT_TRUE(std::holds_alternative<zentra::ZentraCocoaError>(result));
    // A path that names no file is refused although its ending is right.
    EXPECT_TRUE(std::holds_alternative<zentra::ZentraCocoaError>(instance.server().print("/no/such/file.pdf")));
    // Without draining first, the empty list could merely mean that an announcement had not
    // arrived yet.
    ASSERT_TRUE(drainWorker());
    EXPECT_TRUE(announcements().isEmpty());
}

TEST_F(ZentraCocoaPrinting, FetchWithoutAConnectionFailsOnce) {
    const auto job = print();
    client->disconnect();
    // The fetch has to start after the disconnection is complete, or it could still find the old
    // connection and end with another error.
    ASSERT_TRUE(probe.waitForDisconnections(1));
    Outcome<std::optional<QString>> fetched;
    printer->retrieveFile(
        job, [&](const auto& path, const auto& error) { fetched.handler()(error, path); }, nullptr);
    ASSERT_TRUE(fetched.wait());
    EXPECT_EQ(fetched.errorCode(), errorCode(ZentraCocoaErrorCode::NotConnected));
    ASSERT_TRUE(drainWorker());
    EXPECT_EQ(fetched.count(), 1u);
}

} // namespace
} // namespace skyloom::test
