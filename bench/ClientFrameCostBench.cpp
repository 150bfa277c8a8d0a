#include "BenchReport.h"
#include "Display/ZentraCocoaDisplayFrame.h"
#include "Display/ZentraCocoaFrameDecoder.h"
#include "Display/ZentraCocoaHeadFrame.h"
#include "StreamingInstanceFrameEncoder.h"
#include "StreamingInstanceTestPicture.h"

#include <QPainter>
#include <QThreadPool>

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

Frames makeFrames(QSize size, bool whole) {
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
            0, static_cast<quint64>(i), picture.image(), changed, false, ZentraCocoaDisplayFrame::Codec::Lossless,
            QThreadPool::globalInstance()));
        frames.regions.push_back(changed);
    }
    return frames;
}

// What the client does with each frame: reads it, has the decode threads write it into the head's picture, and
// paints the changed region into a window-sized backing image, as a head's view does.
double projectMsPerFrame(QSize size, const Frames& frames) {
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
    QImage backing(size, QImage::Format_RGB32);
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

BENCHMARK_CAPTURE(clientCostPerFrame, ms_1080p_small_change, QSize(1920, 1080), false)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(clientCostPerFrame, ms_1080p_full_change, QSize(1920, 1080), true)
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
