#pragma once

#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QString>

#include <filesystem>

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

// The document's number of pages; -1 when there is no readable document.
inline int pdfPageCount(const std::filesystem::path& path) {
    QPdfDocument document;
    if (!std::filesystem::exists(path) ||
        document.load(QString::fromStdString(path.string())) != QPdfDocument::Error::None) {
        return -1;
    }
    return document.pageCount();
}

} // namespace skyloom::test
