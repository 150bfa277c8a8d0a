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

// Shared with the helpers. The caller waits only for pieces under way, never for a helper that has not begun: on a
// busy machine a helper's thread may wait long to be scheduled, and by then the caller has run the rest itself. A
// helper that begins after the last piece was taken finds nothing to do and never touches the piece, which may be
// gone by then.
struct Work {
    explicit Work(int count, const std::function<void(int)>& piece) : count(count), piece(piece) {}

    void take() {
        for (int index = next++; index < count; index = next++) {
            piece(index);
            if (++finished == count) {
                std::lock_guard lock(mutex);
                done.notify_all();
            }
        }
    }

    void waitForAll() {
        std::unique_lock lock(mutex);
        done.wait(lock, [this] { return finished == count; });
    }

    const int count;
    const std::function<void(int)>& piece;
    std::atomic<int> next = 0;
    std::atomic<int> finished = 0;
    std::mutex mutex;
    std::condition_variable done;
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
    if (count <= 0) {
        return;
    }
    auto work = std::make_shared<Work>(count, piece);
    const int helpers = pool ? std::min(count, pool->maxThreadCount()) - 1 : 0;
    const bool background = ZentraCocoaBackgroundWork::isEntered();
    for (int i = 0; i < helpers; ++i) {
        const bool started = pool->tryStart([work, background] {
            if (background) {
                ZentraCocoaBackgroundWork::enter();
            }
            work->take();
        });
        if (!started) {
            break;
        }
    }
    work->take();
    work->waitForAll();
}

} // namespace zentra
