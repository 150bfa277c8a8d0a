#include "Notifications/NotificationManager.h"
#include "Notifications/ViewerUtility.h"

#include "MirelClientViewerLib/Support/FakePrinter.h"
#include "MirelClientViewerLib/Support/MockPopupWindowController.h"
#include "MirelClientViewerLib/Support/MockViewerManager.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/PdfFiles.h"
#include "TestSupport/TemporaryFolder.h"
#include "TestSupport/WaitUntil.h"

#include <QPrinter>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace skyloom {
namespace {

using ::testing::HasSubstr;
using ::testing::NiceMock;
using ::testing::Return;

using test::pdfPageCount;
using test::writePdf;

// Prints into a PDF file instead of showing the dialog, and notes the settings the dialog was given.
struct PrintToFile {
    std::filesystem::path output;
    int dialogs = 0;
    bool zeroMargins = false;
    bool fullPage = false;

    PdfFilePrinter::PrintDialog dialog() {
        return [this](QPrinter& printer) {
            ++dialogs;
            zeroMargins = printer.pageLayout().margins().isNull();
            fullPage = printer.fullPage();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(output.string()));
            return true;
        };
    }
};

TEST(PrintJobTests, APdfIsPrintedPageByPageWithZeroMarginsOnTheFullPage) {
    test::TemporaryFolder folder;
    writePdf(folder.file("job.pdf"), 3);
    PrintToFile target{folder.file("out.pdf")};
    PdfFilePrinter printer(target.dialog());

    EXPECT_EQ(printer.print(QString::fromStdString(folder.file("job.pdf").string())), PdfFilePrinter::Result::printed);
    EXPECT_EQ(pdfPageCount(target.output), 3);
    EXPECT_TRUE(target.zeroMargins);
    EXPECT_TRUE(target.fullPage);
}

TEST(PrintJobTests, CancelledOrNoPdfPrintsNothing) {
    test::TemporaryFolder folder;
    writePdf(folder.file("job.pdf"), 1);
    test::writeFile(folder.file("job.txt"), "%PDF- is not enough to make a document");
    int dialogs = 0;
    PdfFilePrinter cancelling([&](QPrinter&) {
        ++dialogs;
        return false;
    });
    EXPECT_EQ(cancelling.print(QString::fromStdString(folder.file("job.pdf").string())),
              PdfFilePrinter::Result::cancelled);
    EXPECT_EQ(cancelling.print(QString::fromStdString(folder.file("job.txt").string())),
              PdfFilePrinter::Result::notPdf);
    EXPECT_EQ(cancelling.print(QString::fromStdString(folder.file("missing.pdf").string())),
              PdfFilePrinter::Result::notPdf);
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
    EXPECT_THAT(f.log.text(), HasSubstr("Removed print job id res-1. Remaining number of print jobs are: 0"));
}

TEST(PrintJobTests, AFetchedFileThatIsNoPdfIsRefusedAndDeleted) {
    PrintFixture f;
    const auto fetched = f.folder.file("fetched.pdf");
    test::writeFile(fetched, "#!/bin/sh\necho not a document\n");
    f.printer->answer(fetched.string());

    f.manager->print("res-1");
    ASSERT_TRUE(test::waitUntil([&] { return !std::filesystem::exists(fetched); }));
    EXPECT_EQ(f.target.dialogs, 0);
    EXPECT_THAT(f.log.text(), HasSubstr("is not a PDF document"));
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
