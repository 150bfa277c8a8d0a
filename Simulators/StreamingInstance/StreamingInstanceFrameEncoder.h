#pragma once

#include "Display/ZentraCocoaDisplayFrame.h"

#include <QByteArray>
#include <QImage>
#include <QRegion>

class QThreadPool;

namespace skyloom::simulator {

// Turns the changed region of a head's picture into a display frame: the region's rectangles, cut into bands of a
// few rows so that a client can decode them side by side, each encoded on its own (on the pool when there are
// several). A lossless change of at most kRawPixels goes as raw rows: a desktop's usual change (a clock, a caret, a
// pointer's trail) is then a copy for the client rather than a decompression several times as long, for a few
// hundred kilobytes at most on the wire.
class StreamingInstanceFrameEncoder {
public:
    StreamingInstanceFrameEncoder() = delete;

    static constexpr int kBandRows = 64;
    static constexpr qint64 kRawPixels = 128 * 1024;

    static QByteArray encode(quint32 head, quint64 number, const QImage& picture, const QRegion& changed, bool full,
                             zentra::ZentraCocoaDisplayFrame::Codec codec, QThreadPool* pool);
};

} // namespace skyloom::simulator
