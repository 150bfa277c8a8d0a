#include "Display/ZentraCocoaSideBySide.h"

#include "Display/ZentraCocoaBackgroundWork.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace zentra {

namespace {

// Shared with the helpers; the caller waits for all of them before it goes, so the piece outlives them.
struct Work {
    explicit Work(int count, const std::function<void(int)>& piece) : count(count), piece(piece) {}

    void take() {
        for (int index = next++; index < count; index = next++) {
            piece(index);
        }
    }

    const int count;
    const std::function<void(int)>& piece;
    std::atomic<int> next = 0;
    std::mutex mutex;
    std::condition_variable done;
    int helping = 0;
};

// Owned by the threads that run it; whichever finishes the last piece runs what follows.
struct Started {
    Started(int count, std::function<void(int)> piece, std::function<void()> done)
        : count(count), piece(std::move(piece)), done(std::move(done)) {}

    void take() {
        int finished = 0;
        for (int index = next++; index < count; index = next++) {
            piece(index);
            ++finished;
        }
        if (finished > 0 && (left -= finished) == 0) {
            done();
        }
    }

    const int count;
    const std::function<void(int)> piece;
    const std::function<void()> done;
    std::atomic<int> next = 0;
    std::atomic<int> left{count};
};

} // namespace

void ZentraCocoaSideBySide::start(QThreadPool* pool, int count, std::function<void(int)> piece,
                                  std::function<void()> done) {
    if (count <= 0) {
        pool->start(std::move(done));
        return;
    }
    auto work = std::make_shared<Started>(count, std::move(piece), std::move(done));
    // The first is queued whatever the pool is doing, so that the pieces run; the others only help if a thread is free.
    pool->start([work] { work->take(); });
    for (int i = 1; i < std::min(count, pool->maxThreadCount()); ++i) {
        if (!pool->tryStart([work] { work->take(); })) {
            break;
        }
    }
}

void ZentraCocoaSideBySide::run(QThreadPool* pool, int count, const std::function<void(int)>& piece) {
    auto work = std::make_shared<Work>(count, piece);
    const int helpers = pool ? std::min(count, pool->maxThreadCount()) - 1 : 0;
    const bool background = ZentraCocoaBackgroundWork::isEntered();
    for (int i = 0; i < helpers; ++i) {
        {
            std::lock_guard lock(work->mutex);
            ++work->helping;
        }
        const bool started = pool->tryStart([work, background] {
            if (background) {
                ZentraCocoaBackgroundWork::enter();
            }
            work->take();
            std::lock_guard lock(work->mutex);
            --work->helping;
            work->done.notify_all();
        });
        if (!started) {
            std::lock_guard lock(work->mutex);
            --work->helping;
            break;
        }
    }
    work->take();
    std::unique_lock lock(work->mutex);
    work->done.wait(lock, [&] { return work->helping == 0; });
}

} // namespace zentra
