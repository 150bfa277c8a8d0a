#include "Notifications/NotificationManager.h"
#include "Notifications/PrintJobsUnderWay.h"
#include "Notifications/ViewerUtility.h"

#include "MirelClientViewerLib/Support/FakePrinter.h"
#include "MirelClientViewerLib/Support/MockPopupWindowController.h"
#include "MirelClientViewerLib/Support/MockViewerManager.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/PdfFiles.h"
#include "TestSupport/StandingOver.h"
#include "TestSupport/TemporaryFolder.h"
#include "TestSupport/TranslucentFill.h"
#include "TestSupport/WaitUntil.h"
#include "Threading/MainThread.h"
#include "Threading/WaitingThreadPool.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <thread>

namespace skyloom {
namespace {

using ::testing::HasSubstr;
using ::testing::NiceMock;
using ::testing::Not;
using ::testing::Return;

using test::pdfPageCount;
using test::writePdf;

using Result = PdfFilePrinter::Result;

// Prints into a PDF file on A4 paper instead of showing the dialog, and notes the settings the dialog was given.
struct PrintToFile {
    std::filesystem::path output;
    int dialogs = 0;
    // The next dialogs that the user cancels.
    int cancels = 0;
    // When set, the dialog keeps its answer here for the test to give, as a user who takes their time.
    std::function<void(bool)>* heldAnswer = nullptr;
    bool zeroMargins = false;
    bool fullPage = false;

    PdfFilePrinter::PrintDialog dialog() {
        return [this](QWidget*, const std::shared_ptr<QPrinter>& printer, std::function<void(bool)> answer) {
            ++dialogs;
            zeroMargins = printer->pageLayout().margins().isNull();
            fullPage = printer->fullPage();
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(QString::fromStdString(output.string()));
            printer->setPageSize(QPageSize(QPageSize::A4));
            if (heldAnswer != nullptr) {
                *heldAnswer = std::move(answer);
            } else if (cancels > 0) {
                --cancels;
                answer(false);
            } else {
                answer(true);
            }
            return QPointer<QDialog>();
        };
    }
};

struct PrintRun {
    std::optional<Result> result;
    // Whether the outcome was known by the time print returned: a print that renders on the caller's thread.
    bool endedBeforeReturning = false;
};

PrintRun printAndWait(PdfFilePrinter& printer, const std::filesystem::path& path) {
    auto result = std::make_shared<std::optional<Result>>();
    printer.print(QString::fromStdString(path.string()), nullptr, {}, [result](Result outcome) { *result = outcome; });
    PrintRun run{std::nullopt, result->has_value()};
    test::waitUntil([&] { return result->has_value(); }, 60000);
    run.result = *result;
    return run;
}

bool isDark(const QImage& image, double x, double y) {
    return qGray(image.pixel(int(x * (image.width() - 1)), int(y * (image.height() - 1)))) < 128;
}

bool hasInk(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                return true;
            }
        }
    }
    return false;
}

std::int64_t statusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stoll(line.substr(field.size()));
        }
    }
    return -1;
}

// How far the resident memory rose above its level at the start while the work ran.
std::int64_t peakGrowthMiB(const std::function<void()>& work) {
    std::ofstream("/proc/self/clear_refs") << "5"; // the kernel's peak starts over from now
    const auto before = statusKiB("VmRSS:");
    work();
    return (statusKiB("VmHWM:") - before) / 1024;
}

TEST(PrintJobTests, APdfIsPrintedPageByPageWithZeroMarginsOnTheFullPage) {
    test::TemporaryFolder folder;
    writePdf(folder.file("job.pdf"), 3);
    PrintToFile target{folder.file("out.pdf")};
    PdfFilePrinter printer(target.dialog());

    EXPECT_EQ(printAndWait(printer, folder.file("job.pdf")).result, Result::printed);
    ASSERT_EQ(pdfPageCount(target.output), 3);
    EXPECT_TRUE(target.zeroMargins);
    EXPECT_TRUE(target.fullPage);
    for (int page = 0; page < 3; ++page) {
        EXPECT_TRUE(hasInk(test::renderPdfPage(target.output, page, QSize(210, 297)))) << "blank page " << page;
    }
}

// A page far larger than any paper is rendered for the paper, within a bounded memory, scaled to fit it and centred:
// the left half of the page is black on the print, the right half and the paper around the page stay white.
TEST(PrintJobTests, AHugePageIsRenderedForThePaperWithinBoundedMemory) {
    const struct {
        const char* name;
        QSizeF points;
    } pages[] = {
        {"5,000 pt square", {5000, 5000}},
        {"the largest page a file may state", {14400, 14400}},
        {"twice as wide as high", {14400, 7200}},
    };
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point);
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        test::TemporaryFolder folder;
        test::writeHalfBlackPdf(folder.file("job.pdf"), page.points);
        PrintToFile target{folder.file("out.pdf")};
        PdfFilePrinter printer(target.dialog());

        PrintRun run;
        const auto growth = peakGrowthMiB([&] { run = printAndWait(printer, folder.file("job.pdf")); });
        EXPECT_EQ(run.result, Result::printed);
        EXPECT_FALSE(run.endedBeforeReturning);
        EXPECT_LT(growth, 256);

        const QImage print = test::renderPdfPage(target.output, 0, QSize(210, 297));
        ASSERT_FALSE(print.isNull());
        const QSizeF place = page.points.scaled(a4, Qt::KeepAspectRatio);
        const double top = (a4.height() - place.height()) / 2 / a4.height();
        const double bottom = 1 - top;
        EXPECT_TRUE(isDark(print, 0.02, 0.5));
        EXPECT_TRUE(isDark(print, 0.45, top + 0.03));
        EXPECT_FALSE(isDark(print, 0.55, 0.5));
        EXPECT_FALSE(isDark(print, 0.98, bottom - 0.03));
        EXPECT_FALSE(isDark(print, 0.25, top - 0.03));
        EXPECT_FALSE(isDark(print, 0.25, bottom + 0.03));
    }
}

// Prints whose printer does not take the pages yet (here spools that nobody reads) wait on the client's own threads:
// Qt's global pool, whose threads the main thread's painting waits for, stays free however many prints wait.
TEST(PrintJobTests, PrintsWaitingForThePrinterLeaveQtsGlobalPoolFree) {
    test::TemporaryFolder folder;
    writePdf(folder.file("job.pdf"), 1);
    const int prints = QThreadPool::globalInstance()->maxThreadCount();
    std::vector<std::unique_ptr<PrintToFile>> spools;
    std::vector<std::unique_ptr<PdfFilePrinter>> printers;
    const auto printed = std::make_shared<std::atomic<int>>(0);
    for (int print = 0; print < prints; ++print) {
        spools.push_back(std::make_unique<PrintToFile>(PrintToFile{folder.file("spool-" + std::to_string(print))}));
        ASSERT_EQ(mkfifo(spools.back()->output.c_str(), 0600), 0);
        printers.push_back(std::make_unique<PdfFilePrinter>(spools.back()->dialog()));
        printers.back()->print(QString::fromStdString(folder.file("job.pdf").string()), nullptr, {},
                               [printed](Result result) {
                                   if (result == Result::printed) {
                                       ++*printed;
                                   }
                               });
    }
    // The spools are read once the fill is done, or after a while should it wait for them: the test fails rather
    // than hangs.
    std::promise<void> filled;
    std::thread printer([&spools, done = filled.get_future()] {
        done.wait_for(std::chrono::seconds(10));
        for (const auto& spool : spools) {
            std::ifstream in(spool->output, std::ios::binary);
            std::string(std::istreambuf_iterator<char>(in), {});
        }
    });

    const auto fill = test::timeTranslucentFill();
    filled.set_value();
    printer.join();
    std::cout << "A translucent fill took " << fill.count() << " ms with " << prints << " prints waiting\n";
    EXPECT_LT(fill, std::chrono::seconds(2));
    EXPECT_TRUE(test::waitUntil([&] { return *printed == prints; }, 60000));
}

// A page that cannot be loaded fails the print instead of going out blank, and nothing reaches the printer.
TEST(PrintJobTests, APageThatCannotBeRenderedFailsThePrint) {
    for (const int missing : {0, 1}) {
        SCOPED_TRACE(missing);
        test::TemporaryFolder folder;
        test::writePdfMissingPage(folder.file("job.pdf"), missing);
        PrintToFile target{folder.file("out.pdf")};
        PdfFilePrinter printer(target.dialog());

        EXPECT_EQ(printAndWait(printer, folder.file("job.pdf")).result, Result::pageNotRendered);
        EXPECT_EQ(target.dialogs, 1);
        EXPECT_FALSE(std::filesystem::exists(target.output));
    }
}

TEST(PrintJobTests, CancelledOrNoPdfPrintsNothing) {
    test::TemporaryFolder folder;
    writePdf(folder.file("job.pdf"), 1);
    test::writeFile(folder.file("job.txt"), "%PDF- is not enough to make a document");
    int dialogs = 0;
    PdfFilePrinter cancelling([&](QWidget*, const std::shared_ptr<QPrinter>&, std::function<void(bool)> answer) {
        ++dialogs;
        answer(false);
        return QPointer<QDialog>();
    });
    EXPECT_EQ(printAndWait(cancelling, folder.file("job.pdf")).result, Result::cancelled);
    EXPECT_EQ(printAndWait(cancelling, folder.file("job.txt")).result, Result::notPdf);
    EXPECT_EQ(printAndWait(cancelling, folder.file("missing.pdf")).result, Result::notPdf);
    EXPECT_EQ(dialogs, 1);
}

struct PrintFixture {
    test::CapturedLog log;
    test::TemporaryFolder folder;
    PrintToFile target{folder.file("out.pdf")};
    std::shared_ptr<FakePrinter> printer = std::make_shared<FakePrinter>();
    std::shared_ptr<NiceMock<MockViewerManager>> viewer = std::make_shared<NiceMock<MockViewerManager>>();
    std::shared_ptr<NiceMock<MockPopupWindowController>> popup =
        std::make_shared<NiceMock<MockPopupWindowController>>();
    std::shared_ptr<NotificationManager> manager = std::make_shared<NotificationManager>(
        std::make_shared<ViewerUtility>(QStringList{QString::fromStdString(folder.path().string())},
                                        ViewerUtility::Desktop{}),
        std::make_shared<PdfFilePrinter>(target.dialog()));

    PrintFixture() {
        ON_CALL(*viewer, getPrinterPermissions()).WillByDefault(Return(true));
        ON_CALL(*viewer, getPrinter()).WillByDefault(Return(printer));
        manager->configure(viewer, popup);
        manager->addPrintJob(std::make_shared<PrintJobItem>("res-1", JobItem::Timestamp{}));
    }

    bool logged(const std::string& text) {
        return test::waitUntil([&] { return log.text().find(text) != std::string::npos; });
    }
};

TEST(PrintJobTests, PrintFetchesPrintsAndDeletesTheFile) {
    PrintFixture f;
    const auto fetched = f.folder.file("fetched.pdf");
    writePdf(fetched, 2);
    f.printer->answer(fetched.string());

    f.manager->print("res-1");
    ASSERT_TRUE(test::waitUntil([&] { return !std::filesystem::exists(fetched); }));
    EXPECT_EQ(f.printer->retrieved(), std::vector<std::string>{"res-1"});
    EXPECT_EQ(pdfPageCount(f.target.output), 2);
    EXPECT_EQ(f.manager->getPrintJobCount(), 0);
    EXPECT_THAT(f.log.text(), HasSubstr("Print file downloaded successfully " + fetched.string()));
    EXPECT_THAT(f.log.text(), HasSubstr("Printed " + fetched.string()));
    EXPECT_THAT(f.log.text(), HasSubstr("Removed print job id res-1. Remaining number of print jobs are: 0"));
}

// A fetched file that cannot be printed is deleted and its failure logged, never reported as printed.
TEST(PrintJobTests, AFetchedFileThatCannotBePrintedIsLoggedAsSuchAndDeleted) {
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path&)> write;
        int dialogs;
        const char* logged;
    } files[] = {
        {"no PDF document", [](const auto& path) { test::writeFile(path, "#!/bin/sh\necho not a document\n"); }, 0,
         "is not a PDF document"},
        {"a page missing", [](const auto& path) { test::writePdfMissingPage(path, 1); }, 1,
         "could not be rendered; the print failed"},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        PrintFixture f;
        const auto fetched = f.folder.file("fetched.pdf");
        file.write(fetched);
        f.printer->answer(fetched.string());

        f.manager->print("res-1");
        ASSERT_TRUE(test::waitUntil([&] { return !std::filesystem::exists(fetched); }));
        EXPECT_EQ(f.target.dialogs, file.dialogs);
        EXPECT_THAT(f.log.text(), HasSubstr(file.logged));
        EXPECT_THAT(f.log.text(), Not(HasSubstr("Printed ")));
    }
}

// A quit while a long print is rendered: the job goes on for its finishing time, then gives up without a word to a
// main thread that is gone, within the quit's wait for the pools, and the fetched file is deleted all the same. The
// quit cannot be undone, so it happens in a child process.
TEST(PrintJobTests, AQuitWhileAPrintIsRenderedGivesItUpInTimeAndLeavesNoFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PrintFixture f;
            const auto fetched = f.folder.file("fetched.pdf");
            writePdf(fetched, 400);
            f.printer->answer(fetched.string());
            f.manager->print("res-1");
            const bool rendering = test::waitUntil([&] { return std::filesystem::exists(f.target.output); }, 60000);
            closeMainThreadHandBacks();
            const bool poolsEnded = WaitingThreadPool::shutDownAll(PdfFilePrinter::kFinishingTimeAtQuit * 4);
            const bool gaveUp = f.log.text().find("A print job was given up as the client quit") != std::string::npos;
            const bool printed = f.log.text().find("Printed ") != std::string::npos;
            std::_Exit(rendering && poolsEnded && gaveUp && !printed && !std::filesystem::exists(fetched) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Cancelling the print dialog keeps the job, to print later: its next Print fetches and prints it, and only then do the
// job and its card go.
TEST(PrintJobTests, ACancelledPrintKeepsTheJobUntilItIsPrinted) {
    PrintFixture f;
    const auto fetched = f.folder.file("fetched.pdf");
    writePdf(fetched, 1);
    f.printer->answer(fetched.string());
    f.target.cancels = 1;
    EXPECT_CALL(*f.popup, removeNotification("res-1")).Times(0);

    f.manager->print("res-1");
    ASSERT_TRUE(test::waitUntil([&] { return !std::filesystem::exists(fetched); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.manager->getPrintJobCount(), 1);
    EXPECT_THAT(f.log.text(), HasSubstr("was cancelled"));
    EXPECT_FALSE(std::filesystem::exists(f.target.output));
    ::testing::Mock::VerifyAndClearExpectations(f.popup.get());

    writePdf(fetched, 1);
    EXPECT_CALL(*f.popup, removeNotification("res-1"));
    f.manager->print("res-1");
    ASSERT_TRUE(test::waitUntil([&] { return f.manager->getPrintJobCount() == 0; }));
    EXPECT_EQ(pdfPageCount(f.target.output), 1);
    EXPECT_FALSE(std::filesystem::exists(fetched));
    EXPECT_EQ(f.printer->retrieved(), (std::vector<std::string>{"res-1", "res-1"}));
}

// The dialog answers after the user took their time; a job discarded or cleared with its session meanwhile is not
// printed then.
TEST(PrintJobTests, ADialogAnsweredAfterItsJobWentPrintsNothing) {
    PrintFixture f;
    std::function<void(bool)> answer;
    f.target.heldAnswer = &answer;
    const auto fetched = f.folder.file("fetched.pdf");
    writePdf(fetched, 1);
    f.printer->answer(fetched.string());

    f.manager->print("res-1");
    ASSERT_TRUE(test::waitUntil([&] { return answer != nullptr; }));
    f.manager->removeJob("res-1");
    answer(true);
    ASSERT_TRUE(test::waitUntil([&] { return !std::filesystem::exists(fetched); }));
    EXPECT_EQ(f.target.dialogs, 1);
    EXPECT_FALSE(std::filesystem::exists(f.target.output));
    EXPECT_THAT(f.log.text(), Not(HasSubstr("Printed ")));
}

// The system's print dialog opens window-modal over the given window and print returns at once, the answer coming
// later; closing the session's questions closes it as cancelled.
TEST(PrintJobTests, ThePrintDialogOpensOverTheWindowWithoutWaitingForItsAnswer) {
    test::TemporaryFolder folder;
    writePdf(folder.file("job.pdf"), 1);
    QWidget window;
    window.show();
    // Were the dialog to wait for its answer, it would be closed after a while so that the test fails, not hangs.
    QTimer::singleShot(5000, &window, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
        }
    });
    PdfFilePrinter printer;
    std::optional<Result> result;
    printer.print(QString::fromStdString(folder.file("job.pdf").string()), &window, {},
                  [&](Result outcome) { result = outcome; });
    EXPECT_FALSE(result.has_value()) << "print waited for the dialog's answer";
    QPointer<QPrintDialog> dialog = test::standingOver<QPrintDialog>(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);

    printer.closeDialog();
    EXPECT_EQ(result, Result::cancelled);
    EXPECT_TRUE(test::waitUntil([&] { return dialog.isNull(); }));
}

// The print dialog runs its Printer Properties window in a loop of its own, and reads the dialog and its printer when
// that loop returns. A session that ends meanwhile closes the dialog, lets go of the printer that opened it and of the
// streaming window under it: the Properties window closes, the toolkit goes on into what still stands, and only then
// does the dialog go, the job answered as cancelled, which keeps it to print later.
TEST(PrintJobTests, ASessionThatEndsUnderThePrinterPropertiesTakesNothingFromUnderIt) {
    test::TemporaryFolder folder;
    writePdf(folder.file("job.pdf"), 1);
    QPointer<QWidget> streaming = new QWidget;
    streaming->show();
    auto printer = std::make_unique<PdfFilePrinter>();
    std::optional<Result> result;
    printer->print(QString::fromStdString(folder.file("job.pdf").string()), streaming, {},
                   [&](Result outcome) { result = outcome; });
    QPointer<QPrintDialog> dialog = test::standingOver<QPrintDialog>(*streaming);
    ASSERT_TRUE(dialog);
    auto* properties = dialog->findChild<QPushButton*>("properties");
    ASSERT_TRUE(properties && properties->isEnabled());
    bool ended = false;
    const QObject timers;
    std::function<void()> endOnceOpen = [&] {
        auto* open = QApplication::activeModalWidget();
        if (open == nullptr || open == dialog) {
            QTimer::singleShot(10, &timers, endOnceOpen);
            return;
        }
        printer->closeDialog();
        printer.reset();
        streaming->hide();
        streaming->deleteLater();
        ended = true;
    };
    QTimer::singleShot(0, &timers, endOnceOpen);
    properties->click();

    ASSERT_TRUE(ended) << "the Printer Properties window did not open";
    EXPECT_TRUE(dialog) << "the dialog went while the Properties window's loop ran";
    EXPECT_TRUE(test::waitUntil([&] { return dialog.isNull() && streaming.isNull(); }));
    EXPECT_EQ(result, Result::cancelled);
}

// A quit loses a job while it is fetched and while its pages are rendered and sent, so it counts as under way then;
// not while its dialog waits for the user, nor once it was printed or cancelled.
TEST(PrintJobTests, AJobIsUnderWayWhileFetchedAndPrintedButNotWhileItsDialogIsOpen) {
    PrintFixture f;
    std::function<void(bool)> answer;
    f.target.heldAnswer = &answer;
    const auto fetched = f.folder.file("fetched.pdf");
    f.printer->answer(fetched.string());
    for (const bool accepted : {false, true}) {
        SCOPED_TRACE(accepted ? "printed" : "cancelled");
        writePdf(fetched, 3);
        answer = nullptr;
        ASSERT_EQ(PrintJobsUnderWay::count(), 0);
        f.manager->print("res-1");
        EXPECT_EQ(PrintJobsUnderWay::count(), 1) << "being fetched";
        ASSERT_TRUE(test::waitUntil([&] { return answer != nullptr; }));
        EXPECT_TRUE(test::waitUntil([] { return PrintJobsUnderWay::count() == 0; })) << "the dialog is open";

        std::exchange(answer, nullptr)(accepted);
        EXPECT_EQ(PrintJobsUnderWay::count(), accepted ? 1 : 0) << "being rendered";
        ASSERT_TRUE(test::waitUntil([&] { return !std::filesystem::exists(fetched); }));
        EXPECT_TRUE(test::waitUntil([] { return PrintJobsUnderWay::count() == 0; }));
    }
    EXPECT_EQ(pdfPageCount(f.target.output), 3);
}

// The dialog stands over the streaming window, while the user may have chosen Print on a card of the notifications
// panel: once the dialog closes, the keyboard goes back where it was when the dialog opened, there or in the
// streaming window.
TEST(PrintJobTests, TheKeyboardGoesBackWhereItWasWhenThePrintDialogCloses) {
    test::TemporaryFolder folder;
    writePdf(folder.file("job.pdf"), 1);
    QWidget streaming;
    auto* session = new QLineEdit(&streaming);
    streaming.show();
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    auto* card = new QComboBox(&panel);
    panel.move(streaming.geometry().topRight() + QPoint(20, 0));
    panel.show();
    for (QWidget* had : std::initializer_list<QWidget*>{card, session}) {
        SCOPED_TRACE(had == card ? "a card of the panel" : "the streaming window");
        had->activateWindow();
        had->setFocus();
        ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == had; }));
        PdfFilePrinter printer;
        std::optional<Result> result;
        printer.print(QString::fromStdString(folder.file("job.pdf").string()), &streaming, {},
                      [&](Result outcome) { result = outcome; });
        QPointer<QPrintDialog> dialog = test::standingOver<QPrintDialog>(streaming);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == dialog; }));

        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_EQ(result, Result::cancelled);
        EXPECT_TRUE(test::waitUntil([&] { return dialog.isNull(); }));
        EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == had; }));
        QTest::qWait(100);
        EXPECT_EQ(QApplication::focusWidget(), had) << "the keyboard went elsewhere afterwards";
    }
}

TEST(PrintJobTests, FailedFetchesAndDropsKeepTheJob) {
    PrintFixture f;
    f.printer->failAll();
    f.manager->downloadPrintFile("res-1");
    f.manager->discardPrintFile("never-added");
    EXPECT_TRUE(f.logged("Download print cannot be completed due to error"));
    EXPECT_TRUE(f.logged("Discard print cannot be completed due to error"));
    EXPECT_EQ(f.printer->discarded(), std::vector<std::string>{"never-added"});
    EXPECT_EQ(f.manager->getPrintJobCount(), 1);
}

TEST(PrintJobTests, AMissingPathKeepsTheJobWhenDownloadingAndRemovesItWhenPrinting) {
    PrintFixture f;
    f.manager->downloadPrintFile("res-1");
    EXPECT_TRUE(f.logged("Print operation failed to download file path"));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.manager->getPrintJobCount(), 1);
    f.manager->print("res-1");
    EXPECT_TRUE(f.logged("Removed print job id res-1"));
    EXPECT_EQ(f.manager->getPrintJobCount(), 0);
}

TEST(PrintJobTests, WithoutPrinterOrPermissionNothingIsFetched) {
    PrintFixture f;
    ON_CALL(*f.viewer, getPrinter()).WillByDefault(Return(nullptr));
    f.manager->print("res-1");
    ON_CALL(*f.viewer, getPrinter()).WillByDefault(Return(f.printer));
    ON_CALL(*f.viewer, getPrinterPermissions()).WillByDefault(Return(false));
    f.manager->downloadPrintFile("res-1");
    EXPECT_THAT(f.log.text(), HasSubstr("ViewerManager or Printer is nil. Cannot print the job."));
    EXPECT_THAT(f.log.text(), HasSubstr("Print is not allowed in the User config."));
    EXPECT_TRUE(f.printer->retrieved().empty());
}

} // namespace
} // namespace skyloom
