#pragma once

#include <QColor>
#include <QImage>
#include <QRegion>
#include <QString>
#include <QStringList>

namespace skyloom::simulator {

// The picture of one head of the simulated instance, changing as a desktop does: in small places (a clock, a marker
// moving one step a frame, the last key and pointer event) on the head's colour, or, in the whole-picture mode, all
// over on every frame (a pattern that moves, for the worst case). Each drawing reports the region it changed since
// the one before; the first one, and the first after a change of size, changes everything. On the head's colour, a
// small square of its own colour marks each corner (cornerColors(): top left, top right, bottom left, bottom right),
// so that a reader of the shown picture can tell where its edges went.
//
// Threads: not shared; the display hands each picture to one encoding at a time.
class StreamingInstanceTestPicture {
public:
    // What the picture shows at one moment.
    struct Content {
        QString title;   // head index and name
        QString clock;   // wall-clock time, to the second
        QString lastKey; // the last key event, or "none"
        QString lastPointer;
        quint64 step = 0; // the marker's position and the pattern's phase
        bool whole = false;
    };

    StreamingInstanceTestPicture(QSize size, QColor background);

    // Draws the content; the region it changed.
    QRegion draw(const Content& content);
    const QImage& image() const { return fImage; }

    static constexpr int kMarkerSide = 48;
    static constexpr int kCornerMarkSide = 8;
    static const QList<QColor>& cornerColors();

private:
    QStringList linesOf(const Content& content) const;
    QRect markerRect(quint64 step) const;
    QRect lineRect(int line, int textWidth) const;
    void drawPattern(quint64 step);
    QList<QRect> cornerMarks() const;

    QImage fImage;
    const QColor fBackground;
    bool fDrawn = false;
    bool fWhole = false;
    QStringList fLines;
    QList<int> fLineWidths;
    quint64 fStep = 0;
    int fLineHeight = 0;
};

} // namespace skyloom::simulator
