#pragma once

#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QString>

#include <filesystem>
#include <fstream>

// PDF files for printing tests. Header-only, so that only the test targets that print need the PDF libraries.
namespace skyloom::test {

// Writes an A5 document of that many pages, each naming its number.
inline void writePdf(const std::filesystem::path& path, int pages) {
    QPdfWriter writer(QString::fromStdString(path.string()));
    writer.setPageSize(QPageSize(QPageSize::A5));
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        if (page > 0) {
            writer.newPage();
        }
        painter.drawText(QPointF(200, 400), QStringLiteral("Page %1").arg(page + 1));
    }
}

// Writes a one-page document of that size in points whose left half is black.
inline void writeHalfBlackPdf(const std::filesystem::path& path, const QSizeF& points) {
    QPdfWriter writer(QString::fromStdString(path.string()));
    writer.setPageSize(QPageSize(points, QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.fillRect(QRectF(0, 0, writer.width() / 2.0, writer.height()), Qt::black);
}

// Writes a two-page document whose page tree names, for one page, an object that the file does not hold: the
// document opens and counts two pages, but that page cannot be loaded.
inline void writePdfMissingPage(const std::filesystem::path& path, int missingPage) {
    const std::string kids = missingPage == 0 ? "9 0 R 3 0 R" : "3 0 R 9 0 R";
    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
        "<< /Length 16 >>\nstream\n0 0 100 200 re f\nendstream",
    };
    std::string text = "%PDF-1.4\n";
    std::string offsets;
    for (std::size_t i = 0; i < std::size(objects); ++i) {
        offsets +=
            std::string(10 - std::to_string(text.size()).size(), '0') + std::to_string(text.size()) + " 00000 n \n";
        text += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const auto table = text.size();
    text += "xref\n0 5\n0000000000 65535 f \n" + offsets + "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" +
            std::to_string(table) + "\n%%EOF\n";
    std::ofstream(path, std::ios::binary) << text;
}

// The document's number of pages; -1 when there is no readable document.
inline int pdfPageCount(const std::filesystem::path& path) {
    QPdfDocument document;
    if (!std::filesystem::exists(path) ||
        document.load(QString::fromStdString(path.string())) != QPdfDocument::Error::None) {
        return -1;
    }
    return document.pageCount();
}

// The page rendered at that size on white paper; null when there is no such page.
inline QImage renderPdfPage(const std::filesystem::path& path, int page, const QSize& size) {
    QPdfDocument document;
    if (document.load(QString::fromStdString(path.string())) != QPdfDocument::Error::None) {
        return {};
    }
    const QImage rendered = document.render(page, size);
    if (rendered.isNull()) {
        return {};
    }
    QImage paper(size, QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter(&paper).drawImage(0, 0, rendered);
    return paper;
}

} // namespace skyloom::test
