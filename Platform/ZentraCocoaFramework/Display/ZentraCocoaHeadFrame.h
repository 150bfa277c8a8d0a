#pragma once

#include "Display/ZentraCocoaDisplayFrame.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRegion>

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

class QPainter;
class QThreadPool;

namespace zentra {

class ZentraCocoaHeadView;

// The picture of one mapped head, shown by the views of the widgets mapped onto it. Frames are decoded straight into
// the picture, region by region, on the decode threads; the views then repaint only what changed, on the main
// thread. A burst of frames costs one repaint of everything they changed together.
//
// Threads: the pixels are guarded by a shared mutex: decoders write disjoint regions of one frame side by side under
// the shared lock, painting takes it alone. The changed region and the pending flag have a mutex of their own. The
// views are kept and touched on the main thread only.
class ZentraCocoaHeadFrame : public std::enable_shared_from_this<ZentraCocoaHeadFrame> {
public:
    explicit ZentraCocoaHeadFrame(QSize size);

    // Decode thread. Writes the frame's regions into the picture (side by side on the pool when they are large) and
    // has the views repaint them. False, changing nothing that is shown, for a frame whose size does not match the
    // picture unless it is a full frame, which resizes the picture; false too when a region does not decode.
    bool apply(const ZentraCocoaDisplayFrame& frame, QThreadPool* pool);
    // Whether the frame fits the picture as it is and is large enough to have its regions decoded side by side.
    bool decodesSideBySide(const ZentraCocoaDisplayFrame& frame) const;
    // Decode thread. For a frame that decodesSideBySide, a region at a time, side by side: writes one region into
    // the picture (false when it does not decode); once every region is written, appliedRegions has the views
    // repaint them. Nothing else may apply a frame to this picture meanwhile.
    bool applyRegion(const ZentraCocoaDisplayFrame& frame, qsizetype index);
    void appliedRegions(const ZentraCocoaDisplayFrame& frame);

    // Any thread, without waiting for a paint or a decode.
    QSize size() const;
    // Main thread. Draws the part of the picture shown in target that falls in region (painter coordinates). A large
    // area copied pixel for pixel is copied side by side with the pool's idle threads, when a pool is given.
    void paint(QPainter& painter, const QRectF& target, const QRegion& region, QThreadPool* pool) const;
    // Main thread.
    void addView(ZentraCocoaHeadView* view);
    void removeView(ZentraCocoaHeadView* view);
    // Any thread: a copy of the picture as it is now.
    QImage snapshot() const;

private:
    bool decodeRegion(const ZentraCocoaDisplayFrame& frame, const ZentraCocoaDisplayFrame::Region& region);
    bool decodeRegions(const ZentraCocoaDisplayFrame& frame, QThreadPool* pool);
    bool copyInto(QPainter& painter, const QRectF& target, const QRegion& region, QThreadPool* pool) const;
    void changed(const QList<ZentraCocoaDisplayFrame::Region>& regions, bool resized);
    void repaint();

    // Pixels lock held (exclusive).
    void keepSize();

    mutable std::shared_mutex fPixelsMutex;
    QImage fImage;
    // The picture's width and height, for a look that does not wait for the pixels.
    std::atomic<quint64> fSize = 0;

    std::mutex fChangeMutex;
    // Made a region on the main thread, when it repaints: adding to a region costs more than a decode of a small
    // change.
    std::vector<QRect> fChanged;
    bool fResized = false;
    bool fRepaintPending = false;

    // Main thread only.
    QList<QPointer<ZentraCocoaHeadView>> fViews;
};

} // namespace zentra
