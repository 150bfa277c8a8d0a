#include "Display/ZentraCocoaFrameDecoder.h"

#include "Display/ZentraCocoaBackgroundWork.h"
#include "Display/ZentraCocoaHeadFrame.h"
#include "Display/ZentraCocoaSideBySide.h"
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
        if (wasRunning) {
            // The region is only wanted to find the frames a newer one overwrites, so a frame decoded at once goes
            // without it.
            auto region = regionOf(frame);
            Pending newer{std::move(frame), std::move(region)};
            // Decoding what the newer frame overwrites would be wasted.
            std::erase_if(queue.pending, [&](const Pending& waiting) { return overwrites(newer, waiting); });
            if (queue.starting && !queue.starting->started && overwrites(newer, queue.starting->pending)) {
                queue.starting->dropped = true;
            }
            queue.pending.push_back(std::move(newer));
            return;
        }
        target = fState->heads.value(head);
    }
    // The head is this call's to decode until it hands it on: frames that come meanwhile queue behind this one.
    if (small) {
        finish(fState, frame, !target || target->apply(frame, pool()));
        {
            std::lock_guard lock(fState->mutex);
            auto& queue = fState->queues[head];
            if (queue.pending.empty()) {
                queue.running = false;
                return;
            }
        }
        pool()->start([state = fState, head] { run(state, head); });
        return;
    }
    auto region = regionOf(frame);
    if (target && target->decodesSideBySide(frame)) {
        decodeSideBySide(fState, Pending{std::move(frame), std::move(region)}, target);
        return;
    }
    {
        std::lock_guard lock(fState->mutex);
        fState->queues[head].pending.push_front(Pending{std::move(frame), std::move(region)});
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
        if (queue.starting && !queue.starting->started) {
            queue.starting->dropped = true;
        }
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
        if (target && target->decodesSideBySide(next->frame)) {
            // This thread goes back to the pool, where it may well take one of the frame's regions.
            decodeSideBySide(state, std::move(*next), target);
            return;
        }
        finish(state, next->frame, !target || target->apply(next->frame, pool()));
    }
}

// The regions go straight to the decode threads rather than to one thread that then calls for help, so that they
// start together: waking a sleeping thread may take longer than decoding a band.
void ZentraCocoaFrameDecoder::decodeSideBySide(const std::shared_ptr<State>& state, Pending next,
                                               const std::shared_ptr<ZentraCocoaHeadFrame>& target) {
    auto starting = std::make_shared<Starting>();
    starting->pending = std::move(next);
    const auto head = starting->pending.frame.head;
    {
        std::lock_guard lock(state->mutex);
        state->queues[head].starting = starting;
    }
    const auto begin = [state, starting, head] {
        std::lock_guard lock(state->mutex);
        if (!starting->started.exchange(true)) {
            auto& queue = state->queues[head];
            if (queue.starting == starting) {
                queue.starting.reset();
            }
        }
    };
    ZentraCocoaSideBySide::start(
        pool(), static_cast<int>(starting->pending.frame.regions.size()),
        [starting, target, begin](int index) {
            // The pool's threads may not have decoded before: they yield to the message threads all the same.
            ZentraCocoaBackgroundWork::enter();
            if (!starting->started) {
                begin();
            }
            if (!starting->dropped && !target->applyRegion(starting->pending.frame, index)) {
                starting->failed = true;
            }
        },
        [state, starting, target, head] {
            if (!starting->dropped) {
                target->appliedRegions(starting->pending.frame);
                finish(state, starting->pending.frame, !starting->failed);
            }
            // Frames that came meanwhile, on the thread that wrote the frame's last region.
            run(state, head);
        });
}

bool ZentraCocoaFrameDecoder::overwrites(const Pending& newer, const Pending& waiting) {
    return waiting.frame.size == newer.frame.size && waiting.region.subtracted(newer.region).isEmpty();
}

void ZentraCocoaFrameDecoder::finish(const std::shared_ptr<State>& state, const ZentraCocoaDisplayFrame& frame,
                                     bool decoded) {
    if (!decoded) {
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
