#include "BenchReport.h"
#include "Display/ZentraCocoaDisplayFrame.h"
#include "Display/ZentraCocoaFrameDecoder.h"
#include "Display/ZentraCocoaHeadFrame.h"
#include "StreamingInstanceFrameEncoder.h"
#include "StreamingInstanceTestPicture.h"

#include <QPainter>
#include <QThreadPool>

#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace skyloom::bench {
namespace {

using simulator::StreamingInstanceFrameEncoder;
using simulator::StreamingInstanceTestPicture;
using zentra::ZentraCocoaDisplayFrame;
using Clock = std::chrono::steady_clock;

constexpr int kFrames = 16;
// A round of small changes lasts about a tenth of a millisecond, where one interrupt shows: rounds go on until both
// enough of them and enough time have passed, so that the median is of a steady sample.
constexpr int kMinimumRounds = 7;
constexpr int kMaximumRounds = 401;
constexpr double kMinimumMilliseconds = 250;

bool moreRounds(const std::vector<double>& rounds, Clock::time_point start) {
    return rounds.size() < static_cast<size_t>(kMinimumRounds) ||
           (rounds.size() < static_cast<size_t>(kMaximumRounds) &&
            std::chrono::duration<double, std::milli>(Clock::now() - start).count() < kMinimumMilliseconds);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Frames of the test picture as the instance sends them: a desktop's tick (the marker moves, the clock and the last
// key change) or the whole picture changing.
struct Frames {
    std::vector<QByteArray> bytes;
    std::vector<QRegion> regions;
};

Frames makeFrames(QSize size, bool whole,
                  ZentraCocoaDisplayFrame::Codec codec = ZentraCocoaDisplayFrame::Codec::Lossless) {
    StreamingInstanceTestPicture picture(size, QColor(31, 78, 121));
    StreamingInstanceTestPicture::Content content{"Head 0 (bench)", "10:00:00", "none", "none", 0, whole};
    picture.draw(content);
    Frames frames;
    for (int i = 1; i <= kFrames; ++i) {
        content.step = static_cast<quint64>(i);
        content.clock = QStringLiteral("10:00:%1").arg(i, 2, 10, QLatin1Char('0'));
        content.lastKey = QStringLiteral("press %1").arg(QChar('A' + i));
        const auto changed = picture.draw(content);
        frames.bytes.push_back(StreamingInstanceFrameEncoder::encode(
            0, static_cast<quint64>(i), picture.image(), changed, false, codec, QThreadPool::globalInstance()));
        frames.regions.push_back(changed);
    }
    return frames;
}

// A small region of the picture, somewhere else in each frame, as one JPEG.
Frames makeJpegRegionFrames(QSize size, QSize region) {
    StreamingInstanceTestPicture picture(size, QColor(31, 78, 121));
    picture.draw({"Head 0 (bench)", "10:00:00", "none", "none", 0, true});
    Frames frames;
    for (int i = 1; i <= kFrames; ++i) {
        const QRegion changed(QRect(QPoint(i * region.width(), i * region.height() / 2), region));
        frames.bytes.push_back(
            StreamingInstanceFrameEncoder::encode(0, static_cast<quint64>(i), picture.image(), changed, false,
                                                  ZentraCocoaDisplayFrame::Codec::Jpeg, QThreadPool::globalInstance()));
        frames.regions.push_back(changed);
    }
    return frames;
}

// What the client does with each frame: reads it, has the decode threads write it into the head's picture, and
// (when paints) paints the changed region into a window-sized backing image, as a head's view does: at a ratio
// other than 1 the head is in logical pixels (no display scaling) and the backing image in device pixels.
double projectMsPerFrame(QSize size, const Frames& frames, bool paints = true, qreal ratio = 1) {
    auto head = std::make_shared<zentra::ZentraCocoaHeadFrame>(size);
    std::mutex mutex;
    std::condition_variable applied;
    quint64 acknowledged = 0;
    zentra::ZentraCocoaFrameDecoder decoder([&](quint32, quint64) {
        std::lock_guard lock(mutex);
        ++acknowledged;
        applied.notify_one();
    });
    decoder.setHeads({{0, head}});
    QImage backing(size * ratio, QImage::Format_RGB32);
    backing.setDevicePixelRatio(ratio);
    std::vector<double> rounds;
    for (const auto began = Clock::now(); moreRounds(rounds, began);) {
        const auto start = Clock::now();
        for (const auto& bytes : frames.bytes) {
            auto frame = ZentraCocoaDisplayFrame::read(*zentra::ZentraCocoaWireProtocol::decodeBinary(bytes));
            QRegion region;
            for (const auto& entry : frame->regions) {
                region += entry.rect;
            }
            std::unique_lock lock(mutex);
            const auto wanted = acknowledged + 1;
            lock.unlock();
            // A small change may be acknowledged before submit returns, on this thread.
            decoder.submit(std::move(*frame));
            lock.lock();
            applied.wait(lock, [&] { return acknowledged >= wanted; });
            lock.unlock();
            if (!paints) {
                continue;
            }
            QPainter painter(&backing);
            head->paint(painter, QRectF(QPointF(0, 0), size), region, zentra::ZentraCocoaFrameDecoder::pool());
        }
        rounds.push_back(millisecondsSince(start) / kFrames);
    }
    return median(rounds);
}

// One memcpy of the changed pixels between two frame buffers: of the changed region, row by row, or of the whole
// buffer.
double floorMsPerFrame(QSize size, const Frames& frames, bool whole) {
    QImage source(size, QImage::Format_RGB32);
    source.fill(Qt::gray);
    QImage target(size, QImage::Format_RGB32);
    target.fill(Qt::black);
    std::vector<double> rounds;
    for (const auto began = Clock::now(); moreRounds(rounds, began);) {
        const auto start = Clock::now();
        for (const auto& region : frames.regions) {
            if (whole) {
                std::memcpy(target.bits(), source.constBits(), static_cast<size_t>(source.sizeInBytes()));
                continue;
            }
            for (const auto& rect : region) {
                for (int y = rect.top(); y <= rect.bottom(); ++y) {
                    std::memcpy(target.scanLine(y) + rect.x() * 4, source.constScanLine(y) + rect.x() * 4,
                                static_cast<size_t>(rect.width()) * 4);
                }
            }
        }
        benchmark::DoNotOptimize(target.bits());
        rounds.push_back(millisecondsSince(start) / kFrames);
    }
    return median(rounds);
}

void clientCostPerFrame(benchmark::State& state, QSize size, bool whole) {
    const auto frames = makeFrames(size, whole);
    for (auto _ : state) {
        const auto project = projectMsPerFrame(size, frames);
        const auto floor = floorMsPerFrame(size, frames, whole);
        state.SetIterationTime(project / 1000);
        report(state, "", project, floor);
    }
}

// The changed regions of each frame scaled, smoothly, from a picture of the head's size onto a surface of the backing
// image's size at the ratio, with a bare painter: the least a scaled repaint costs.
double scaledFloorMsPerFrame(QSize size, const Frames& frames, qreal ratio) {
    QImage source(size, QImage::Format_RGB32);
    source.fill(Qt::gray);
    QImage target(size * ratio, QImage::Format_RGB32);
    target.setDevicePixelRatio(ratio);
    target.fill(Qt::black);
    std::vector<double> rounds;
    for (const auto began = Clock::now(); moreRounds(rounds, began);) {
        const auto start = Clock::now();
        for (const auto& region : frames.regions) {
            QPainter painter(&target);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            for (const auto& rect : region) {
                painter.drawImage(QRectF(rect), source, QRectF(rect));
            }
        }
        benchmark::DoNotOptimize(target.bits());
        rounds.push_back(millisecondsSince(start) / kFrames);
    }
    return median(rounds);
}

// The same on a screen of a ratio other than 1, where a head asked in logical pixels is scaled to the screen.
void scaledClientCostPerFrame(benchmark::State& state, QSize size, bool whole, qreal ratio) {
    const auto frames = makeFrames(size, whole);
    for (auto _ : state) {
        const auto project = projectMsPerFrame(size, frames, true, ratio);
        const auto floor = scaledFloorMsPerFrame(size, frames, ratio);
        state.SetIterationTime(project / 1000);
        report(state, "", project, floor);
    }
}

// The bare decode of the same JPEG bytes: each region of each frame decoded by the library, one after another on one
// thread with one decompressor, into its place in a picture of the head's format.
double jpegFloorMsPerFrame(QSize size, const Frames& frames) {
    std::vector<std::pair<QRect, QByteArray>> regions;
    for (const auto& bytes : frames.bytes) {
        const auto frame = ZentraCocoaDisplayFrame::read(*zentra::ZentraCocoaWireProtocol::decodeBinary(bytes));
        for (const auto& region : frame->regions) {
            regions.emplace_back(region.rect, QByteArray(frame->dataOf(region), region.length));
        }
    }
    QImage target(size, QImage::Format_RGB32);
    target.fill(Qt::black);
    tjhandle decompressor = tjInitDecompress();
    std::vector<double> rounds;
    for (const auto began = Clock::now(); moreRounds(rounds, began);) {
        const auto start = Clock::now();
        for (const auto& [rect, bytes] : regions) {
            const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
            int width = 0;
            int height = 0;
            int subsampling = 0;
            int colorspace = 0;
            tjDecompressHeader3(decompressor, data, static_cast<unsigned long>(bytes.size()), &width, &height,
                                &subsampling, &colorspace);
            tjDecompress2(decompressor, data, static_cast<unsigned long>(bytes.size()),
                          target.bits() + rect.y() * target.bytesPerLine() + rect.x() * 4, width,
                          static_cast<int>(target.bytesPerLine()), height, TJPF_BGRA, 0);
        }
        benchmark::DoNotOptimize(target.bits());
        rounds.push_back(millisecondsSince(start) / kFrames);
    }
    tjDestroy(decompressor);
    return median(rounds);
}

// JPEG changes: the client's decode of each frame into the head's picture (its repaint is the same as for any other
// change) against the library's bare decode of the same bytes. Small regions in µs, pictures in ms.
void jpegDecodePerFrame(benchmark::State& state, QSize size, QSize region) {
    const auto frames = region.isEmpty() ? makeFrames(size, true, ZentraCocoaDisplayFrame::Codec::Jpeg)
                                         : makeJpegRegionFrames(size, region);
    const double scale = region.isEmpty() ? 1 : 1000;
    for (auto _ : state) {
        const auto project = projectMsPerFrame(size, frames, false);
        const auto floor = jpegFloorMsPerFrame(size, frames);
        state.SetIterationTime(project / 1000);
        report(state, "", project * scale, floor * scale);
    }
}

BENCHMARK_CAPTURE(jpegDecodePerFrame, ms_1080p_jpeg_change, QSize(1920, 1080), QSize())
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(jpegDecodePerFrame, ms_4k_jpeg_change, QSize(3840, 2160), QSize())
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(jpegDecodePerFrame, us_56x48_jpeg_region, QSize(1920, 1080), QSize(56, 48))
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(clientCostPerFrame, ms_1080p_small_change, QSize(1920, 1080), false)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(clientCostPerFrame, ms_1080p_full_change, QSize(1920, 1080), true)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scaledClientCostPerFrame, ms_1080p_small_change_at_150_percent, QSize(1920, 1080), false, 1.5)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scaledClientCostPerFrame, ms_1080p_full_change_at_150_percent, QSize(1920, 1080), true, 1.5)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(clientCostPerFrame, ms_4k_small_change, QSize(3840, 2160), false)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(clientCostPerFrame, ms_4k_full_change, QSize(3840, 2160), true)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace skyloom::bench
