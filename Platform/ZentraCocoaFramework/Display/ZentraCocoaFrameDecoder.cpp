#include "Display/ZentraCocoaFrameDecoder.h"

#include "Display/ZentraCocoaBackgroundWork.h"
#include "Display/ZentraCocoaHeadFrame.h"
#include "ZentraCocoa.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace zentra {

namespace {

// A frame that is expected to decode in less than this, arriving while its head has nothing queued, is decoded at
// once on the submitting thread. A desktop's usual change (a clock, a caret, a pointer's trail) decodes in some
// microseconds: less than waking a decode thread would cost, and short enough that the connection's other messages
// do not notice. The cost is counted in pixels of LZ4 rows, about a nanosecond each.
constexpr qint64 kInlineCost = 32 * 1024;

// Raw rows are a copy, several times cheaper than LZ4 rows; JPEG decodes an order of magnitude slower.
qint64 expectedCost(const ZentraCocoaDisplayFrame& frame) {
    qint64 cost = 0;
    for (const auto& region : frame.regions) {
        const auto pixels = static_cast<qint64>(region.rect.width()) * region.rect.height();
        switch (region.codec) {
        case ZentraCocoaDisplayFrame::Codec::Raw:
            cost += pixels / 8;
            break;
        case ZentraCocoaDisplayFrame::Codec::Jpeg:
            cost += pixels * 12;
            break;
        case ZentraCocoaDisplayFrame::Codec::Lossless:
            cost += pixels;
            break;
        }
    }
    return cost;
}

QRegion regionOf(const ZentraCocoaDisplayFrame& frame) {
    if (frame.full) {
        return QRegion(QRect(QPoint(0, 0), frame.size));
    }
    QRegion region;
    for (const auto& entry : frame.regions) {
        region += entry.rect;
    }
    return region;
}

} // namespace

ZentraCocoaFrameDecoder::ZentraCocoaFrameDecoder(Acknowledge acknowledge) : fState(std::make_shared<State>()) {
    if (acknowledge) {
        fState->acknowledge = std::make_shared<const Acknowledge>(std::move(acknowledge));
    }
}

ZentraCocoaFrameDecoder::~ZentraCocoaFrameDecoder() {
    std::lock_guard lock(fState->mutex);
    fState->queues.clear();
    fState->heads.clear();
    fState->acknowledge.reset();
}

QThreadPool* ZentraCocoaFrameDecoder::pool() {
    static QThreadPool* decodePool = [] {
        auto* created = new QThreadPool();
        created->setObjectName(QStringLiteral("ZentraCocoaDecode"));
        created->setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 2, 4));
        // Frames still being decoded finish before the application goes.
        qAddPostRoutine([] { pool()->waitForDone(); });
        return created;
    }();
    return decodePool;
}

void ZentraCocoaFrameDecoder::submit(ZentraCocoaDisplayFrame frame, bool callerAwaited) {
    const auto head = frame.head;
    const bool small = !callerAwaited && !frame.full && expectedCost(frame) < kInlineCost;
    std::shared_ptr<ZentraCocoaHeadFrame> target;
    {
        std::lock_guard lock(fState->mutex);
        auto& queue = fState->queues[head];
        const bool wasRunning = std::exchange(queue.running, true);
        if (!small || wasRunning) {
            // The region is only wanted to find the frames a newer one overwrites, so a frame decoded at once goes
            // without it.
            auto region = regionOf(frame);
            // The newer frame overwrites every pixel of these: decoding them would be wasted.
            std::erase_if(queue.pending, [&](const Pending& waiting) {
                return waiting.frame.size == frame.size && waiting.region.subtracted(region).isEmpty();
            });
            queue.pending.push_back(Pending{std::move(frame), std::move(region)});
            if (!wasRunning) {
                pool()->start([state = fState, head] { run(state, head); });
            }
            return;
        }
        target = fState->heads.value(head);
    }
    decode(fState, frame, target);
    // Frames that came meanwhile queued behind this one; a decode thread takes them on.
    {
        std::lock_guard lock(fState->mutex);
        auto& queue = fState->queues[head];
        if (queue.pending.empty()) {
            queue.running = false;
            return;
        }
    }
    pool()->start([state = fState, head] { run(state, head); });
}

void ZentraCocoaFrameDecoder::setHeads(QHash<quint32, std::shared_ptr<ZentraCocoaHeadFrame>> heads) {
    std::lock_guard lock(fState->mutex);
    fState->heads = std::move(heads);
}

void ZentraCocoaFrameDecoder::clear() {
    std::lock_guard lock(fState->mutex);
    for (auto& queue : fState->queues) {
        queue.pending.clear();
    }
}

void ZentraCocoaFrameDecoder::run(const std::shared_ptr<State>& state, quint32 head) {
    ZentraCocoaBackgroundWork::enter();
    for (;;) {
        std::optional<Pending> next;
        std::shared_ptr<ZentraCocoaHeadFrame> target;
        {
            std::lock_guard lock(state->mutex);
            auto& queue = state->queues[head];
            if (queue.pending.empty()) {
                queue.running = false;
                return;
            }
            next.emplace(std::move(queue.pending.front()));
            queue.pending.pop_front();
            target = state->heads.value(head);
        }
        decode(state, next->frame, target);
    }
}

void ZentraCocoaFrameDecoder::decode(const std::shared_ptr<State>& state, const ZentraCocoaDisplayFrame& frame,
                                     const std::shared_ptr<ZentraCocoaHeadFrame>& target) {
    if (target && !target->apply(frame, pool())) {
        ZentraCocoa::log(ZentraCocoaLogLevel::Warning,
                         QStringLiteral("Undecodable frame %1 of head %2 dropped").arg(frame.number).arg(frame.head));
    }
    std::shared_ptr<const Acknowledge> acknowledge;
    {
        std::lock_guard lock(state->mutex);
        acknowledge = state->acknowledge;
    }
    if (acknowledge) {
        (*acknowledge)(frame.head, frame.number);
    }
}

} // namespace zentra
