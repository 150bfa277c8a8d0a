#include "Notifications/PdfFilePrinter.h"

#include "Logging/LogManager.h"
#include "Notifications/PrintJobsUnderWay.h"
#include "Threading/MainThread.h"
#include "Threading/WaitingThreadPool.h"
#include "Windows/StockDialog.h"
#include "Windows/TransientParent.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace skyloom {

namespace {

using Result = PdfFilePrinter::Result;

bool startsLikePdf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}

// Where the page lands: scaled to fit the paper, centred on it.
QRectF placeOnPaper(const QSizeF& pagePoints, const QRectF& paper) {
    const QSizeF fitted = pagePoints.scaled(paper.size(), Qt::KeepAspectRatio);
    return {paper.left() + (paper.width() - fitted.width()) / 2, paper.top() + (paper.height() - fitted.height()) / 2,
            fitted.width(), fitted.height()};
}

// The image's size for a place of that many printer dots.
QSize imageSize(const QSizeF& placeDots, double printerDotsPerInch) {
    double scale = std::min(1.0, PdfFilePrinter::kMostDotsPerInch / printerDotsPerInch);
    const double pixels = placeDots.width() * placeDots.height() * scale * scale;
    if (pixels > PdfFilePrinter::kMostImagePixels) {
        scale *= std::sqrt(PdfFilePrinter::kMostImagePixels / pixels);
    }
    return (placeDots * scale).toSize().expandedTo(QSize(1, 1));
}

// The page's picture on white, or a null image when the page could not be rendered.
QImage renderPage(QPdfDocument& document, int page, const QSize& size) {
    QImage image = document.render(page, size);
    if (image.isNull()) {
        return image;
    }
    // Where a page draws nothing it is transparent; an opaque picture spares the printer a mask.
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    painter.fillRect(image.rect(), Qt::white);
    painter.end();
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

// Whether the pages not yet sent are to be given up: the client quits and the job had its time to finish.
class QuitWatch {
public:
    bool givesUp() {
        const auto stop = WaitingThreadPool::currentStopToken();
        if (!stop.stop_requested()) {
            return false;
        }
        const auto now = std::chrono::steady_clock::now();
        if (!fStopSeen) {
            fStopSeen = now;
        }
        return now - *fStopSeen >= PdfFilePrinter::kFinishingTimeAtQuit;
    }

private:
    std::optional<std::chrono::steady_clock::time_point> fStopSeen;
};

// Sends pages first to last (0-based) to the printer. Every page is checked before the printer is opened, so that a
// broken page found then sends nothing at all. Nothing when the job was given up as the client quit.
std::optional<Result> printPages(const QString& path, QPrinter& printer, int first, int last) {
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None || document.pageCount() <= last) {
        return Result::notPdf;
    }
    for (int page = first; page <= last; ++page) {
        if (document.pagePointSize(page).isEmpty()) {
            return Result::pageNotRendered;
        }
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        return Result::failed;
    }
    const QRectF paper = printer.pageLayout().fullRectPixels(printer.resolution());
    QuitWatch quit;
    for (int page = first; page <= last; ++page) {
        if (quit.givesUp()) {
            printer.abort();
            return std::nullopt;
        }
        if (page > first) {
            printer.newPage();
        }
        const QRectF place = placeOnPaper(document.pagePointSize(page), paper);
        const QImage image = renderPage(document, page, imageSize(place.size(), printer.resolution()));
        if (image.isNull()) {
            printer.abort();
            return Result::pageNotRendered;
        }
        painter.drawImage(place, image);
    }
    painter.end();
    return Result::printed;
}

// The window the dialog stands over would get the keyboard when it closes; the user chose Print elsewhere (on a card of
// the notifications panel), and goes on there while that place is still shown.
void giveKeyboardBack(const QPointer<QWidget>& widget, const QPointer<QWidget>& window) {
    if (!window || !window->isVisible()) {
        return;
    }
    window->activateWindow();
    if (widget && widget->isVisible()) {
        widget->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace

PdfFilePrinter::PdfFilePrinter() : PdfFilePrinter(systemPrintDialog()) {}

PdfFilePrinter::PdfFilePrinter(PrintDialog dialog) : fDialog(std::move(dialog)) {}

PdfFilePrinter::PrintDialog PdfFilePrinter::systemPrintDialog() {
    return [](QWidget* parent, const std::shared_ptr<QPrinter>& printer, std::function<void(bool)> answer) {
        const QPointer<QWidget> keyboard = QApplication::focusWidget();
        const QPointer<QWidget> keyboardWindow = keyboard ? keyboard->window() : QApplication::activeWindow();
        // It stands over the window without being its child: a reconnect replaces that window, and the dialog goes on
        // over the new one (TransientParent).
        auto* dialog = new QPrintDialog(printer.get());
        if (parent != nullptr) {
            TransientParent::set(*dialog, parent);
        }
        // The answer holds the printer, which the dialog reads to its end.
        StockDialog::open(dialog, [answer = std::move(answer), printer, keyboard, keyboardWindow](int result) {
            giveKeyboardBack(keyboard, keyboardWindow);
            answer(result == QDialog::Accepted);
        });
        return QPointer<QDialog>(dialog);
    };
}

void PdfFilePrinter::closeDialog() {
    StockDialog::close(fOpenDialog);
}

void PdfFilePrinter::print(const QString& path, QWidget* parent, StillWanted stillWanted, Done done) {
    if (fOpenDialog && fOpenDialog->isVisible()) {
        done(Result::withdrawn);
        return;
    }
    if (!startsLikePdf(path)) {
        done(Result::notPdf);
        return;
    }
    int pageCount = 0;
    {
        QPdfDocument document;
        if (document.load(path) != QPdfDocument::Error::None || document.pageCount() < 1) {
            done(Result::notPdf);
            return;
        }
        pageCount = document.pageCount();
    }
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setFullPage(true);
    printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    printer->setFromTo(1, pageCount);
    auto answer = [path, printer, pageCount, stillWanted = std::move(stillWanted),
                   done = std::move(done)](bool accepted) {
        if (!accepted) {
            done(Result::cancelled);
            return;
        }
        if (stillWanted && !stillWanted()) {
            done(Result::withdrawn);
            return;
        }
        const int first = std::clamp(printer->fromPage(), 1, pageCount) - 1;
        const int last = printer->toPage() < 1 ? pageCount - 1 : std::min(printer->toPage(), pageCount) - 1;
        WaitingThreadPool::shared().start(
            [path, printer, first, last, done, job = PrintJobsUnderWay::begin()]() mutable {
                const auto result = printPages(path, *printer, first, last);
                job.reset();
                if (!result) {
                    LOG_WARNING(LogManager::defaultLogger(),
                                "A print job was given up as the client quit: nothing was printed");
                    return;
                }
                performOnMainThread([done, result = *result] { done(result); });
            });
    };
    fOpenDialog = fDialog(parent, printer, std::move(answer));
}

} // namespace skyloom
