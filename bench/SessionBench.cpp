#include "BarePushFloor.h"
#include "BenchReport.h"
#include "BenchSession.h"
#include "Display/ZentraCocoaDisplayFrame.h"
#include "StreamingInstanceFrameEncoder.h"
#include "StreamingInstanceTestPicture.h"

#include <QFile>
#include <QThreadPool>

#include <algorithm>

namespace skyloom::bench {
namespace {

using simulator::StreamingInstanceTestPicture;

constexpr int kSeconds = 5;
constexpr int kRoundTrips = 60;
constexpr double kMiB = 1024.0 * 1024.0;

// A frame of the size the instance sends for such a change: a desktop's tick or the whole picture.
QByteArray typicalFrame(QSize size, bool whole) {
    StreamingInstanceTestPicture picture(size, QColor(31, 78, 121));
    StreamingInstanceTestPicture::Content content{"Head 0 (bench)", "10:00:00", "none", "none", 0, whole};
    picture.draw(content);
    content.step = 1;
    content.clock = "10:00:01";
    const auto changed = picture.draw(content);
    return simulator::StreamingInstanceFrameEncoder::encode(0, 2, picture.image(), changed, false,
                                                            zentra::ZentraCocoaDisplayFrame::Codec::Lossless,
                                                            QThreadPool::globalInstance());
}

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values.at(std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size()))));
}

// kB from a line of /proc/self/status.
double statusMiB(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const auto& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(static_cast<qsizetype>(std::strlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return 0;
}

// Frames per second of each head, instance to painted client, against the same bytes pushed over a bare socket.
void topRate(benchmark::State& state, int heads, QSize size, bool whole) {
    for (auto _ : state) {
        double project = 0;
        {
            BenchSession session({heads, size, whole});
            session.startStreaming();
            project = session.framesPerSecondPerHead(kSeconds);
        }
        const auto floor = BarePushFloor::framesPerSecond(typicalFrame(size, whole), kSeconds);
        report(state, "", project, floor);
    }
}

// Channel round trips while the heads stream at their top rate, against the idle round trip of the same session.
void channelRoundTrip(benchmark::State& state, int heads, QSize size) {
    for (auto _ : state) {
        BenchSession session({heads, size, true});
        const auto idle = session.roundTrips(kRoundTrips);
        session.startStreaming();
        BenchSession::run(1000);
        const auto streaming = session.roundTrips(kRoundTrips);
        report(state, "median_ms", percentile(streaming, 0.5), percentile(idle, 0.5));
        report(state, "p90_ms", percentile(streaming, 0.9), percentile(idle, 0.9));
    }
}

// Growth of the peak memory while 4 mapped 4K heads stream whole-picture changes, against their 4 frame buffers.
void peakMemory(benchmark::State& state) {
    for (auto _ : state) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly)) {
            clear.write("5"); // the peak starts over from now
        }
        const auto before = statusMiB("VmRSS:");
        {
            BenchSession session({4, QSize(3840, 2160), true});
            session.startStreaming();
            BenchSession::run(kSeconds * 1000);
        }
        const auto peak = statusMiB("VmHWM:");
        report(state, "MiB", peak - before, 4 * 3840.0 * 2160.0 * 4 / kMiB);
    }
}

BENCHMARK(peakMemory)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(topRate, fps_1080p_small_change, 1, QSize(1920, 1080), false)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(topRate, fps_1080p_full_change, 1, QSize(1920, 1080), true)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(topRate, fps_4k_small_change, 1, QSize(3840, 2160), false)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(topRate, fps_4k_full_change, 1, QSize(3840, 2160), true)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(topRate, fps_each_of_4_heads_1080p_small_change, 4, QSize(1920, 1080), false)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(channelRoundTrip, while_1_head_4k_streams, 1, QSize(3840, 2160))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(channelRoundTrip, while_4_heads_1080p_stream, 4, QSize(1920, 1080))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
} // namespace skyloom::bench
