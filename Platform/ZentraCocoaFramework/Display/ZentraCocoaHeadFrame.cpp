#include "Display/ZentraCocoaHeadFrame.h"

#include "Display/ZentraCocoaHeadView.h"
#include "Display/ZentraCocoaRectCodec.h"
#include "Display/ZentraCocoaSideBySide.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPaintEngine>
#include <QPainter>
#include <QThreadPool>

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zentra {

namespace {

// Below this many pixels a frame is decoded on one thread: handing regions out costs more than it saves.
constexpr qint64 kParallelPixels = 256 * 1024;
// A repaint copying at least this much shares the copy with idle threads, in slices of about kCopySliceBytes: less
// would not pay for waking them.
constexpr qint64 kSideBySideCopyBytes = 2 * 1024 * 1024;
constexpr qint64 kCopySliceBytes = 1024 * 1024;
// Changed rectangles kept for the next repaint, at most.
constexpr size_t kMaxChangedRects = 256;

bool worthSplitting(const ZentraCocoaDisplayFrame& frame) {
    return frame.regions.size() > 1 && frame.changedPixels() >= kParallelPixels;
}

#ifdef MADV_HUGEPAGE
// The size of a huge page on the machines the client runs on.
constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

struct MappedPixels {
    void* start = nullptr;
    std::size_t length = 0;
};

void unmapPixels(void* info) {
    const auto* pixels = static_cast<MappedPixels*>(info);
    ::munmap(pixels->start, pixels->length);
    delete pixels;
}

// Pixels in memory of their own, starting on a huge page and marked for huge pages, so that the system may back them
// with a few huge pages rather than a page of 4 KiB at a time: a head's picture is touched whole as soon as it is
// made, and on a virtual machine the fault of every small page cost more than the whole picture's drawing. Null when
// the memory cannot be had; the picture then takes ordinary memory.
QImage pictureInHugePages(QSize size) {
    const auto bytesPerLine = static_cast<qsizetype>(size.width()) * 4;
    const auto bytes = static_cast<std::size_t>(bytesPerLine) * static_cast<std::size_t>(size.height());
    // Whole huge pages: a last one only in part would be taken in small pages.
    const auto length = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    const auto reserved = length + kHugePageBytes;
    void* area = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) {
        return {};
    }
    // What lies before the first huge page and after the picture goes back at once.
    const auto first = reinterpret_cast<std::uintptr_t>(area);
    const auto start = (first + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    if (start > first) {
        ::munmap(area, start - first);
    }
    if (const auto end = start + length; end < first + reserved) {
        ::munmap(reinterpret_cast<void*>(end), first + reserved - end);
    }
    auto* pixels = new MappedPixels{reinterpret_cast<void*>(start), length};
    ::madvise(pixels->start, length, MADV_HUGEPAGE);
    return QImage(static_cast<uchar*>(pixels->start), size.width(), size.height(), bytesPerLine, QImage::Format_RGB32,
                  unmapPixels, pixels);
}
#endif

// A black picture of the size.
QImage blackPicture(QSize size) {
    QImage picture;
#ifdef MADV_HUGEPAGE
    if (static_cast<qint64>(size.width()) * size.height() * 4 >= static_cast<qint64>(kHugePageBytes)) {
        picture = pictureInHugePages(size);
    }
#endif
    if (picture.isNull()) {
        picture = QImage(size, QImage::Format_RGB32);
    }
    picture.fill(Qt::black);
    return picture;
}

} // namespace

ZentraCocoaHeadFrame::ZentraCocoaHeadFrame(QSize size) : fImage(blackPicture(size)) {
    keepSize();
}

bool ZentraCocoaHeadFrame::apply(const ZentraCocoaDisplayFrame& frame, QThreadPool* pool) {
    bool resized = false;
    bool decoded = false;
    {
        std::shared_lock lock(fPixelsMutex);
        if (frame.size != fImage.size()) {
            if (!frame.full) {
                return false;
            }
            lock.unlock();
            std::unique_lock resizing(fPixelsMutex);
            fImage = blackPicture(frame.size);
            keepSize();
            resized = true;
            resizing.unlock();
            lock.lock();
        }
        decoded = decodeRegions(frame, pool);
    }
    changed(frame.regions, resized);
    return decoded;
}

bool ZentraCocoaHeadFrame::decodesSideBySide(const ZentraCocoaDisplayFrame& frame) const {
    return worthSplitting(frame) && frame.size == size();
}

bool ZentraCocoaHeadFrame::applyRegion(const ZentraCocoaDisplayFrame& frame, qsizetype index) {
    std::shared_lock lock(fPixelsMutex);
    return decodeRegion(frame, frame.regions.at(index));
}

void ZentraCocoaHeadFrame::appliedRegions(const ZentraCocoaDisplayFrame& frame) {
    changed(frame.regions, false);
}

// Pixels lock held (shared).
bool ZentraCocoaHeadFrame::decodeRegion(const ZentraCocoaDisplayFrame& frame,
                                        const ZentraCocoaDisplayFrame::Region& region) {
    return ZentraCocoaRectCodec::decode(frame.dataOf(region), region.length, region.codec, fImage, region.rect);
}

// Pixels lock held (shared).
bool ZentraCocoaHeadFrame::decodeRegions(const ZentraCocoaDisplayFrame& frame, QThreadPool* pool) {
    const auto decodeOne = [&](const ZentraCocoaDisplayFrame::Region& region) {
        return decodeRegion(frame, region);
    };
    if (!pool || !worthSplitting(frame)) {
        bool decoded = true;
        for (const auto& region : frame.regions) {
            decoded = decodeOne(region) && decoded;
        }
        return decoded;
    }
    std::atomic<bool> decoded = true;
    ZentraCocoaSideBySide::run(pool, static_cast<int>(frame.regions.size()), [&](int index) {
        if (!decodeOne(frame.regions.at(index))) {
            decoded = false;
        }
    });
    return decoded;
}

QSize ZentraCocoaHeadFrame::size() const {
    const auto packed = fSize.load();
    return QSize(static_cast<int>(packed >> 32), static_cast<int>(packed & 0xffffffff));
}

void ZentraCocoaHeadFrame::keepSize() {
    fSize = (static_cast<quint64>(fImage.width()) << 32) | static_cast<quint32>(fImage.height());
}

void ZentraCocoaHeadFrame::paint(QPainter& painter, const QRectF& target, const QRegion& region,
                                 QThreadPool* pool) const {
    std::unique_lock lock(fPixelsMutex);
    if (fImage.isNull() || target.isEmpty() || copyInto(painter, target, region, pool)) {
        return;
    }
    const auto devicePixels = target.size() * painter.device()->devicePixelRatioF();
    const bool scaled = devicePixels != QSizeF(fImage.size());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scaled);
    const auto scaleX = fImage.width() / target.width();
    const auto scaleY = fImage.height() / target.height();
    // Rectangle by rectangle: a clip of many rectangles would have the whole picture walked through. Scaled, each
    // rectangle is drawn from a little more of the picture and clipped, so that smoothing leaves no seams.
    const int margin = scaled ? 2 : 0;
    const auto shown = target.toAlignedRect();
    for (const auto& changed : region) {
        const auto rect = changed.intersected(shown);
        if (rect.isEmpty()) {
            continue;
        }
        const auto area = rect.adjusted(-margin, -margin, margin, margin);
        const auto source = QRectF((area.x() - target.x()) * scaleX, (area.y() - target.y()) * scaleY,
                                   area.width() * scaleX, area.height() * scaleY)
                                .intersected(QRectF(fImage.rect()));
        const QRectF drawn(target.x() + source.x() / scaleX, target.y() + source.y() / scaleY, source.width() / scaleX,
                           source.height() / scaleY);
        if (scaled) {
            painter.setClipRect(rect);
        }
        painter.drawImage(drawn, fImage, source);
    }
}

// Drawing the picture pixel for pixel onto a 32-bit raster image, with the painter only moved by whole pixels, puts
// exactly the picture's opaque pixels there: the rows are copied straight into the image, inside the painter's
// clip and the region being painted, without the painter's set-up for each rectangle. Rows that span the whole width
// of both images go in one copy. A large area goes in slices of rows, side by side: one thread alone cannot read
// pixels that another core has just written as fast as several can. False, having drawn nothing, when the painter's
// state asks for more than a copy.
bool ZentraCocoaHeadFrame::copyInto(QPainter& painter, const QRectF& target, const QRegion& region,
                                    QThreadPool* pool) const {
    auto* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice() ||
        engine->paintDevice()->devType() != QInternal::Image || painter.opacity() != 1.0 ||
        (painter.compositionMode() != QPainter::CompositionMode_SourceOver &&
         painter.compositionMode() != QPainter::CompositionMode_Source)) {
        return false;
    }
    auto* device = static_cast<QImage*>(engine->paintDevice());
    const auto format = device->format();
    if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
         format != QImage::Format_ARGB32_Premultiplied) ||
        !device->isDetached()) {
        return false;
    }
    const auto transform = painter.deviceTransform();
    const QPointF origin = transform.map(target.topLeft());
    const QPoint offset = origin.toPoint();
    if (transform.type() > QTransform::TxTranslate || origin != QPointF(offset) ||
        target.size() != QSizeF(fImage.size())) {
        return false;
    }
    // In device pixels: what the painter may touch, and the part of it the picture covers.
    auto allowed = QRegion(QRect(offset, fImage.size()).intersected(device->rect()));
    if (const auto system = engine->systemClip(); !system.isEmpty()) {
        allowed &= system;
    }
    if (painter.hasClipping()) {
        allowed &= transform.map(painter.clipRegion());
    }
    const auto shown = transform.map(region) & allowed;
    const auto stride = device->bytesPerLine();
    uchar* const bits = device->bits();
    const auto copy = [&](const QRect& rect) {
        const auto rowBytes = static_cast<size_t>(rect.width()) * 4;
        const uchar* from = fImage.constScanLine(rect.y() - offset.y()) + (rect.x() - offset.x()) * 4;
        uchar* to = bits + rect.y() * stride + rect.x() * 4;
        if (stride == fImage.bytesPerLine() && rowBytes == static_cast<size_t>(stride)) {
            std::memcpy(to, from, rowBytes * static_cast<size_t>(rect.height()));
            return;
        }
        for (int y = 0; y < rect.height(); ++y, from += fImage.bytesPerLine(), to += stride) {
            std::memcpy(to, from, rowBytes);
        }
    };
    qint64 bytes = 0;
    for (const auto& rect : shown) {
        bytes += static_cast<qint64>(rect.width()) * rect.height() * 4;
    }
    if (!pool || bytes < kSideBySideCopyBytes) {
        for (const auto& rect : shown) {
            copy(rect);
        }
        return true;
    }
    std::vector<QRect> slices;
    for (const auto& rect : shown) {
        const auto rows = std::max<qint64>(1, kCopySliceBytes / (static_cast<qint64>(rect.width()) * 4));
        for (int top = rect.top(); top <= rect.bottom(); top += static_cast<int>(rows)) {
            slices.emplace_back(rect.left(), top, rect.width(),
                                static_cast<int>(std::min<qint64>(rows, rect.bottom() + 1 - top)));
        }
    }
    ZentraCocoaSideBySide::run(pool, static_cast<int>(slices.size()), [&](int index) { copy(slices[index]); });
    return true;
}

void ZentraCocoaHeadFrame::addView(ZentraCocoaHeadView* view) {
    fViews.append(view);
}

void ZentraCocoaHeadFrame::removeView(ZentraCocoaHeadView* view) {
    fViews.removeAll(view);
}

QImage ZentraCocoaHeadFrame::snapshot() const {
    std::unique_lock lock(fPixelsMutex);
    return fImage.copy();
}

void ZentraCocoaHeadFrame::changed(const QList<ZentraCocoaDisplayFrame::Region>& regions, bool resized) {
    {
        std::lock_guard lock(fChangeMutex);
        // A main thread far behind gets one rectangle around everything that changed rather than an ever longer list.
        if (fChanged.size() + static_cast<size_t>(regions.size()) > kMaxChangedRects) {
            QRect around;
            for (const auto& rect : fChanged) {
                around |= rect;
            }
            fChanged.assign(1, around);
        }
        for (const auto& region : regions) {
            fChanged.push_back(region.rect);
        }
        fResized = fResized || resized;
        if (std::exchange(fRepaintPending, true)) {
            return;
        }
    }
    // Widgets live on the application's thread; the application object lives there too and outlives every frame.
    if (auto* application = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            application, [self = shared_from_this()] { self->repaint(); }, Qt::QueuedConnection);
    }
}

void ZentraCocoaHeadFrame::repaint() {
    QRegion region;
    bool resized = false;
    {
        std::lock_guard lock(fChangeMutex);
        for (const auto& rect : fChanged) {
            region += rect;
        }
        fChanged.clear();
        resized = std::exchange(fResized, false);
        fRepaintPending = false;
    }
    for (const auto& view : std::as_const(fViews)) {
        if (view) {
            view->headChanged(resized ? QRegion(QRect(QPoint(0, 0), size())) : region);
        }
    }
}

} // namespace zentra
