/*
 * Checks how ZentraPrinter handles files printed on a simulated instance: it announces each one to
 * the viewer's notification delegate, then fetches, discards or stops fetching it by the id
 * announced. print() starts a job on the server and returns the id that all later calls need.
 * Results are read from the returned path, the thrown ProtocolPluginError, the server's signals
 * and the log.
 */
#include "MirelClientProtocols/Plugins/PluginTestSupport.h"

#include "Plugins/ProtocolPluginError.h"
#include "Plugins/ZentraPrinter.h"
#include "ZentraCocoaClient.h"
#include "ZentraCocoaError.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace skyloom::test {
namespace {

using simulator::StreamingInstanceServer;
using zentra::ZentraCocoaErrorCode;

// A PDF of some hundred kilobytes, so that it travels in several chunks.
std::string pdfContent() {
    std::string content = "%PDF-1.4\n";
    // Stops with the first line that reaches 153600 bytes, so the file fills two chunks of 65536
    // and part of a third. The line numbers make every part of it different, so chunks in the
    // wrong order would show.
    for (int i = 0; content.size() < 150 * 1024; ++i) {
        content += "% line " + std::to_string(i) + " of a simulated print-out\n";
    }
    return content + "%%EOF\n";
}

class ZentraPrinterTest : public testing::Test {
protected:
    void SetUp() override {
        writeFile(pdf, pdfContent());
        ASSERT_TRUE(session.connect());
        printer = std::make_shared<ZentraPrinter>(session.client, viewer);
    }

    // The server answers with a variant. If it holds anything but the id, std::get throws and the
    // test fails here instead of going on with a bad id.
    std::string print() {
        const auto result = session.instance.server().print(QString::fromStdString(pdf.string()));
        return std::get<QString>(result).toStdString();
    }

    DefaultLogFile log;
    TemporaryFolder folder;
    // Built from folder, which therefore has to be declared before it.
    std::filesystem::path pdf = folder.file("report.pdf");
    ConnectedInstance session;
    std::shared_ptr<RecordingNotificationDelegate> viewer = std::make_shared<RecordingNotificationDelegate>();
    std::shared_ptr<ZentraPrinter> printer;
};

TEST_F(ZentraPrinterTest, AnnouncesEachPrintedFileInTheFrameworksOrderOnTheFrameworksThread) {
    const auto first = print();
    const auto second = print();
    ASSERT_TRUE(waitUntil([&] { return viewer->announced().size() == 2; }));
    EXPECT_EQ(viewer->announced(), (std::vector{first, second}));
    // The same file printed twice is two jobs, each with an id of its own.
    EXPECT_NE(first, second);
    EXPECT_FALSE(viewer->announcedOnMainThread());
    EXPECT_NE(log.text().find("Registering printer with resource id as " + second), std::string::npos);
}

TEST_F(ZentraPrinterTest, RetrievesThePrintedFileAndOnlyLogsItsProgress) {
    const auto id = print();
    const auto path = offMainThread([&] { return printer->retrieveFile(id); });
    ASSERT_TRUE(path);
    EXPECT_EQ(readFile(*path), pdfContent());

    // 64 KiB chunks, each logged with the bytes so far; no progress reaches the caller.
    const auto size = pdfContent().size();
    const auto text = log.text();
    size_t at = 0;
    for (const size_t done : {size_t{65536}, size_t{131072}, size}) {
        // Each search starts where the previous line was found, so the lines must be in the log in
        // this order and not merely somewhere in it.
        at = text.find("Retrieve File progress: " + std::to_string(done) + " of " + std::to_string(size) + ".", at);
        ASSERT_NE(at, std::string::npos) << done;
    }
    EXPECT_NE(text.find("Retrieve file: path as " + *path + " and error as nil."), std::string::npos);
}

TEST_F(ZentraPrinterTest, DiscardDropsTheJobAndTheFrameworksErrorsPassThroughUnchanged) {
    QSignalSpy discarded(&session.instance.server(), &StreamingInstanceServer::printJobDiscarded);
    const auto id = print();
    EXPECT_FALSE(failureOf([&] { printer->discardFile(id); }));
    // Checked without waiting: discardFile() returns only when the instance has dropped the job.
    ASSERT_EQ(discarded.size(), 1);
    EXPECT_EQ(discarded.at(0).at(0).toString().toStdString(), id);

    const auto notFound = static_cast<std::int64_t>(ZentraCocoaErrorCode::NotFound);
    // Both calls use the id of the job just discarded, and both have run before the first result
    // is looked at.
    for (const auto& failure :
         {failureOf([&] { printer->discardFile(id); }), failureOf([&] { printer->retrieveFile(id); })}) {
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->domain(), ProtocolPluginError::kFrameworkDomain);
        EXPECT_EQ(failure->code(), notFound);
        EXPECT_FALSE(failure->localizedDescription().empty());
    }
    EXPECT_NE(log.text().find("Discard file: error as " + ProtocolPluginError::kFrameworkDomain + " " +
                              std::to_string(notFound) + ": "),
              std::string::npos);
}

TEST_F(ZentraPrinterTest, StoppingAFetchInProgressEndsItWithTheFrameworksCancel) {
    const auto id = print();
    // The instance leaves the request unanswered, so a stop from another thread is sure to find the fetch in progress.
    session.instance.server().setAnswering(false);
    std::atomic<bool> fetchEnded = false;
    // Stops again and again, because a single stop could come before the fetch has begun and leave
    // it waiting.
    std::thread stopper([&] {
        while (!fetchEnded) {
            printer->stopRetrieveFile(id);
            std::this_thread::yield();
        }
    });
    const auto failure = failureOf([&] { return printer->retrieveFile(id); });
    // Must be set before join(), or the stopper would never leave its loop. The join in turn comes
    // before the assertions, since leaving the test with a running std::thread object would
    // terminate the program.
    fetchEnded = true;
    stopper.join();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), static_cast<std::int64_t>(ZentraCocoaErrorCode::Cancelled));
}

// A stalled instance fails the retrieval with the framework's time-out instead of holding the caller.
TEST_F(ZentraPrinterTest, ARetrievalFromAStalledInstanceFailsWithinItsTimeOut) {
    const ShortReplyTimeout timeout(std::chrono::milliseconds(300));
    // Printed while the instance still answers, so that only the retrieval meets the stall.
    const auto id = print();
    session.instance.server().setAnswering(false);
    const auto started = std::chrono::steady_clock::now();
    const auto failure = failureOf([&] { return printer->retrieveFile(id); });
    ASSERT_TRUE(failure);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(failure->domain(), ProtocolPluginError::kFrameworkDomain);
    EXPECT_EQ(failure->code(), static_cast<std::int64_t>(ZentraCocoaErrorCode::TimedOut));
    EXPECT_STREQ(failure->what(), "The instance did not answer within 300 ms");
}

} // namespace
} // namespace skyloom::test
