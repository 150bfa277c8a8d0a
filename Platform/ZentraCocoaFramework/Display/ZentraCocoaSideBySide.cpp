#include "Display/ZentraCocoaSideBySide.h"

#include "Display/ZentraCocoaBackgroundWork.h"

#include <QThreadPool>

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

} // namespace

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
