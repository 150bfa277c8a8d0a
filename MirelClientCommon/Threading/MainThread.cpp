#include "Threading/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace skyloom {

namespace {

// Blocks handed over from other threads wait here, in order, and the event loop is handed only a call that runs
// them, which holds nothing. So a block never waits inside the loop's own queue: when the application is torn down
// with blocks still waiting, the loop's teardown, which destroys what is queued while it holds the queue's lock, never
// destroys what a block holds (a window among them, whose end would take that lock again), and the quit lets them go
// on the main thread instead.
//
// A block that can no longer run is never destroyed on the thread that handed it over either: what it holds may be
// the last reference to a window, a controller or a client whose end belongs to the main thread. It is kept until
// the main thread lets it go at the end of the quit, or, once that has passed or when there is no application, for
// the rest of the process.
//
// Threads: any thread; the mutex guards every field.
struct HandBacks {
    std::mutex mutex;
    std::deque<std::function<void()>> waiting;
    bool closed = false;
    // Dropped since the quit began, for releaseDroppedHandBacks.
    std::vector<std::function<void()>> dropped;
    bool droppedReleased = false;
    // Dropped with no main thread left to let them go.
    std::vector<std::function<void()>> keptToTheEnd;
};

// Never destroyed: a worker may hand something back while the process's static objects are destroyed.
HandBacks& handBacks() {
    static auto* const state = new HandBacks();
    return *state;
}

void runWaiting() {
    auto& state = handBacks();
    for (;;) {
        std::function<void()> block;
        {
            std::lock_guard lock(state.mutex);
            if (state.waiting.empty()) {
                return;
            }
            block = std::move(state.waiting.front());
            state.waiting.pop_front();
        }
        block();
    }
}

// Queues the block for the main thread; false when the quit has begun or there is no application to run it, and the
// block is kept instead (see HandBacks).
bool enqueue(std::function<void()>& block) {
    auto& state = handBacks();
    std::lock_guard lock(state.mutex);
    auto* application = QCoreApplication::instance();
    if (application == nullptr || (state.closed && state.droppedReleased)) {
        state.keptToTheEnd.push_back(std::move(block));
        return false;
    }
    if (state.closed) {
        state.dropped.push_back(std::move(block));
        return false;
    }
    state.waiting.push_back(std::move(block));
    if (state.waiting.size() == 1) {
        QMetaObject::invokeMethod(application, &runWaiting, Qt::QueuedConnection);
    }
    return true;
}

} // namespace

bool isMainThread() {
    const auto* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

bool performOnMainThread(std::function<void()> block) {
    if (isMainThread()) {
        block();
        return true;
    }
    return enqueue(block);
}

void releaseOnMainThread(std::shared_ptr<void> object) {
    if (!object || isMainThread()) {
        return;
    }
    std::function<void()> release = [object = std::move(object)] {
    };
    enqueue(release);
}

bool mayBlockHere(const char* operation) {
    const bool onMain = isMainThread();
    Q_ASSERT_X(!onMain, operation, "a blocking call was made on the main thread");
    return !onMain;
}

bool performOnMainThreadSync(std::function<void()> block) {
    if (isMainThread()) {
        return performOnMainThread(std::move(block));
    }
    struct Outcome {
        std::mutex mutex;
        std::condition_variable settled;
        bool ran = false;
        bool over = false;
    };
    // Ends the wait when the block has run or is let go without running, whichever thread lets it go.
    struct Over {
        explicit Over(std::shared_ptr<Outcome> settling) : outcome(std::move(settling)) {}
        Over(const Over&) = delete;
        Over& operator=(const Over&) = delete;
        ~Over() {
            std::lock_guard lock(outcome->mutex);
            outcome->over = true;
            outcome->settled.notify_all();
        }
        const std::shared_ptr<Outcome> outcome;
    };
    auto outcome = std::make_shared<Outcome>();
    std::function<void()> run = [block = std::move(block), outcome, over = std::make_shared<Over>(outcome)] {
        block();
        std::lock_guard lock(outcome->mutex);
        outcome->ran = true;
    };
    // A block that was not taken is kept, and so is what ends the wait: nothing is waited for then.
    if (!enqueue(run)) {
        return false;
    }
    std::unique_lock lock(outcome->mutex);
    outcome->settled.wait(lock, [&] { return outcome->over; });
    return outcome->ran;
}

void closeMainThreadHandBacks() {
    auto& state = handBacks();
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(state.mutex);
        state.closed = true;
        dropped.swap(state.waiting);
    }
}

void releaseDroppedHandBacks() {
    auto& state = handBacks();
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard lock(state.mutex);
        if (!state.closed) {
            return;
        }
        state.droppedReleased = true;
        dropped.swap(state.dropped);
    }
}

} // namespace skyloom
