#include "Notifications/PdfFilePrinter.h"

#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

namespace skyloom {

namespace {

// Fine enough for print-outs while keeping each page's image to tens of megabytes.
constexpr double kRenderDotsPerInch = 300.0;

bool startsLikePdf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}

void renderPage(QPdfDocument& document, int page, QPainter& painter, const QRectF& paper) {
    const QSizeF pagePoints = document.pagePointSize(page);
    if (pagePoints.isEmpty()) {
        return;
    }
    const QSizeF fitted = pagePoints.scaled(paper.size(), Qt::KeepAspectRatio);
    const QRectF target(paper.left() + (paper.width() - fitted.width()) / 2,
                        paper.top() + (paper.height() - fitted.height()) / 2, fitted.width(), fitted.height());
    const double scale = kRenderDotsPerInch / 72.0;
    const QSize imageSize = (pagePoints * scale).toSize();
    const QImage image = document.render(page, imageSize);
    painter.drawImage(target, image);
}

} // namespace

PdfFilePrinter::PdfFilePrinter() : PdfFilePrinter(systemPrintDialog()) {}

PdfFilePrinter::PdfFilePrinter(PrintDialog dialog) : fDialog(std::move(dialog)) {}

PdfFilePrinter::PrintDialog PdfFilePrinter::systemPrintDialog() {
    return [](QPrinter& printer) {
        QPrintDialog dialog(&printer);
        return dialog.exec() == QDialog::Accepted;
    };
}

PdfFilePrinter::Result PdfFilePrinter::print(const QString& path) const {
    if (!startsLikePdf(path)) {
        return Result::notPdf;
    }
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None || document.pageCount() < 1) {
        return Result::notPdf;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    printer.setFromTo(1, document.pageCount());
    if (!fDialog(printer)) {
        return Result::cancelled;
    }
    const int first = std::clamp(printer.fromPage(), 1, document.pageCount()) - 1;
    const int last =
        printer.toPage() < 1 ? document.pageCount() - 1 : std::min(printer.toPage(), document.pageCount()) - 1;
    QPainter painter;
    if (!painter.begin(&printer)) {
        return Result::failed;
    }
    const QRectF paper = printer.pageLayout().fullRectPixels(printer.resolution());
    for (int page = first; page <= last; ++page) {
        if (page > first) {
            printer.newPage();
        }
        renderPage(document, page, painter, paper);
    }
    painter.end();
    return Result::printed;
}

} // namespace skyloom
