/*
 * Paints a synthetic desktop into one RGB32 image and reports which part of it changed. A draw
 * first decides whether the whole image must be repainted, then draws the text lines that differ
 * from the remembered ones, then the marker, and last the corner marks that the earlier steps
 * touched. The remembered lines, widths, step and mode describe what the image holds now, so they
 * are updated together with the pixels. In whole-picture mode a moving pattern replaces the plain
 * background and the corner marks are left out.
 */
#include "StreamingInstanceTestPicture.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace skyloom::simulator {

namespace {

constexpr int kPatternBlock = 16;

} // namespace

StreamingInstanceTestPicture::StreamingInstanceTestPicture(QSize size, QColor background)
    : fImage(size, QImage::Format_RGB32), fBackground(background) {
    // The same size formula is used again in draw(), so the line height measured here fits the
    // text painted there. A picture 1080 high gets a 36 pixel font; below 300 the minimum of 10
    // holds.
    QFont font;
    font.setPixelSize(std::max(10, size.height() / 30));
    fLineHeight = QFontMetrics(font).lineSpacing();
}

QStringList StreamingInstanceTestPicture::linesOf(const Content& content) const {
    return {content.title, QStringLiteral("%1 x %2").arg(fImage.width()).arg(fImage.height()), content.clock,
            QStringLiteral("Key: %1").arg(content.lastKey), QStringLiteral("Pointer: %1").arg(content.lastPointer)};
}

// The marker runs along a track below the text, one marker width a step, and starts over at the end.
QRect StreamingInstanceTestPicture::markerRect(quint64 step) const {
    // The marker moves 8 pixels a step. At a width of 1920 there are (1920 - 48) / 8 = 234
    // positions, so step 233 stands at x = 1864 and step 234 is back at 0. The minimum of 1 keeps
    // the modulo valid for a picture narrower than the marker.
    const int positions = std::max(1, (fImage.width() - kMarkerSide) / 8);
    const int x = static_cast<int>(step % static_cast<quint64>(positions)) * 8;
    // Seven line heights down clears the five text lines; a low picture pulls the marker up to its
    // bottom edge instead.
    const int y = std::min(fImage.height() - kMarkerSide, fLineHeight * 7);
    return QRect(x, std::max(0, y), kMarkerSide, kMarkerSide).intersected(fImage.rect());
}

const QList<QColor>& StreamingInstanceTestPicture::cornerColors() {
    static const QList<QColor> colors{QColor(255, 0, 0), QColor(255, 255, 0), QColor(0, 255, 255), QColor(255, 0, 255)};
    return colors;
}

// In the order of cornerColors().
QList<QRect> StreamingInstanceTestPicture::cornerMarks() const {
    const QSize side(kCornerMarkSide, kCornerMarkSide);
    const int right = fImage.width() - kCornerMarkSide;
    const int bottom = fImage.height() - kCornerMarkSide;
    return {QRect(QPoint(0, 0), side), QRect(QPoint(right, 0), side), QRect(QPoint(0, bottom), side),
            QRect(QPoint(right, bottom), side)};
}

QRect StreamingInstanceTestPicture::lineRect(int line, int textWidth) const {
    // The rectangle is one line height wider than the text, which leaves room for glyphs that
    // reach past their advance width.
    return QRect(fLineHeight, fLineHeight * line + fLineHeight / 4, textWidth + fLineHeight, fLineHeight)
        .intersected(fImage.rect());
}

QRegion StreamingInstanceTestPicture::draw(const Content& content) {
    const auto lines = linesOf(content);
    // The last condition matters when whole-picture mode has just ended: the pattern is still in
    // the image and has to be covered by the background.
    const bool everything = !fDrawn || content.whole || fWhole != content.whole;
    QRegion changed;
    if (everything) {
        if (content.whole) {
            drawPattern(content.step);
        } else {
            fImage.fill(fBackground);
        }
        // Forgetting the old lines makes the loop below draw each non-empty line again on the
        // fresh ground.
        fLines = QStringList(lines.size());
        fLineWidths = QList<int>(lines.size(), 0);
        changed = QRegion(fImage.rect());
    }
    QPainter painter(&fImage);
    QFont font;
    font.setPixelSize(std::max(10, fImage.height() / 30));
    painter.setFont(font);
    for (int line = 0; line < lines.size(); ++line) {
        if (lines.at(line) == fLines.at(line)) {
            continue;
        }
        const auto width = painter.fontMetrics().horizontalAdvance(lines.at(line));
        // The wider of the old and new text is cleared, so a long line replaced by a short one
        // leaves no tail behind.
        const auto rect = lineRect(line, std::max(width, fLineWidths.at(line)));
        if (!content.whole) {
            painter.fillRect(rect, fBackground);
        }
        painter.setPen(Qt::white);
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, lines.at(line));
        fLines[line] = lines.at(line);
        fLineWidths[line] = width;
        changed += rect;
    }
    if (everything || content.step != fStep) {
        // After a full repaint the old marker is already gone. Otherwise it is erased before the
        // new one is drawn, because neighbouring positions overlap by 40 pixels.
        if (!content.whole && !everything) {
            const auto old = markerRect(fStep);
            painter.fillRect(old, fBackground);
            changed += old;
        }
        const auto marker = markerRect(content.step);
        painter.fillRect(marker, Qt::white);
        changed += marker;
    }
    // The marks lie on the head's colour: what was drawn over one, or over the background around it, draws it again.
    if (!content.whole) {
        const auto marks = cornerMarks();
        for (int corner = 0; corner < marks.size(); ++corner) {
            if (changed.intersects(marks.at(corner))) {
                painter.fillRect(marks.at(corner), cornerColors().at(corner));
                changed += marks.at(corner);
            }
        }
    }
    fStep = content.step;
    fWhole = content.whole;
    fDrawn = true;
    return changed.intersected(fImage.rect());
}

// Blocks of colour that shift with every step: every pixel changes, as when a video plays full screen.
void StreamingInstanceTestPicture::drawPattern(quint64 step) {
    const int width = fImage.width();
    std::vector<QRgb> row(static_cast<size_t>(width));
    for (int y = 0; y < fImage.height(); ++y) {
        const auto band = static_cast<quint32>(y / kPatternBlock);
        if (y % kPatternBlock == 0) {
            for (int x = 0; x < width; ++x) {
                // The blocks slide 4 pixels a step; the modulo keeps the sum within int for large
                // step counts.
                const auto block = static_cast<quint32>((x + static_cast<int>(step % 4096) * 4) / kPatternBlock);
                // From one step to the next a pixel's value moves by 13, or by 50 when a block
                // edge passes it, so it does change modulo 256. At step 0 the top left block has
                // value 0 and colour (0, 255, 0), the one to its right 37 and (37, 218, 111).
                const auto value = (block * 37u + band * 91u + static_cast<quint32>(step) * 13u) & 0xffu;
                row[static_cast<size_t>(x)] = qRgb(static_cast<int>(value), static_cast<int>(255 - value),
                                                   static_cast<int>((value * 3u) & 0xffu));
            }
        }
        // The 16 lines of a band are equal, so the row is computed once and copied.
        std::memcpy(fImage.scanLine(y), row.data(), row.size() * sizeof(QRgb));
    }
}

} // namespace skyloom::simulator
