#include "Plugins/FrameworkCalls.h"

#include "Threading/ApplicationLoopEnd.h"
#include "Threading/WaitingThreadPool.h"

#include <QCoreApplication>

#include <map>
#include <mutex>
#include <vector>

namespace skyloom {

namespace {

// A waiting call holds a thread that sleeps: many may wait at once (a dozen downloads and a listing) without any of
// them queuing behind another, and idle threads go soon.
constexpr int kFrameworkCallThreads = 64;
constexpr int kFrameworkCallThreadExpiryMs = 10000;

struct FrameworkCallsState {
    std::mutex mutex;
    std::map<std::uint64_t, std::function<void()>> waiting;
    std::uint64_t lastTicket = 0;
    bool tornDown = false;
};

FrameworkCallsState& frameworkCallsState() {
    static FrameworkCallsState state;
    return state;
}

WaitingThreadPool* makeFrameworkCallPool() {
    return new WaitingThreadPool(kFrameworkCallThreads, kFrameworkCallThreadExpiryMs);
}

// Never deleted: the application's quit shuts them down with the client's other pools, after the calls they wait on
// were failed.
WaitingThreadPool* frameworkCallPool() {
    static WaitingThreadPool* pool = makeFrameworkCallPool();
    return pool;
}

// Transfers have a pool of their own: however many are under way, the calls a user waits for never queue behind
// them.
WaitingThreadPool* transferCallPool() {
    static WaitingThreadPool* pool = makeFrameworkCallPool();
    return pool;
}

void tearDownFrameworkCalls() {
    {
        std::lock_guard lock(frameworkCallsState().mutex);
        frameworkCallsState().tornDown = true;
    }
    FrameworkCalls::quitWaiting();
    frameworkCallPool()->shutDown(std::chrono::milliseconds::max());
    transferCallPool()->shutDown(std::chrono::milliseconds::max());
}

// Once per application object, as soon as there is one: the end of its event loop fails the waiting calls, and so
// does teardown, which also comes when the event loop never ran or its end was not told. The first call may come from
// any thread; the end of the loop is watched from the main thread.
void watchApplicationQuit() {
    static std::once_flag watched;
    auto* application = QCoreApplication::instance();
    if (application == nullptr) {
        return;
    }
    std::call_once(watched, [application] {
        QMetaObject::invokeMethod(application, [] {
            QObject::connect(&ApplicationLoopEnd::instance(), &ApplicationLoopEnd::reached,
                             &ApplicationLoopEnd::instance(), &FrameworkCalls::quitWaiting, Qt::DirectConnection);
        });
        qAddPostRoutine(tearDownFrameworkCalls);
    });
}

} // namespace

void FrameworkCalls::start(std::function<void()> work) {
    watchApplicationQuit();
    frameworkCallPool()->start(std::move(work));
}

void FrameworkCalls::startTransfer(std::function<void()> work) {
    watchApplicationQuit();
    transferCallPool()->start(std::move(work));
}

std::optional<std::uint64_t> FrameworkCalls::enter(std::function<void()> quit) {
    watchApplicationQuit();
    auto& state = frameworkCallsState();
    std::lock_guard lock(state.mutex);
    if (state.tornDown) {
        return std::nullopt;
    }
    const auto ticket = ++state.lastTicket;
    state.waiting.emplace(ticket, std::move(quit));
    return ticket;
}

void FrameworkCalls::leave(std::uint64_t ticket) {
    auto& state = frameworkCallsState();
    std::lock_guard lock(state.mutex);
    state.waiting.erase(ticket);
}

std::size_t FrameworkCalls::waitingCount() {
    auto& state = frameworkCallsState();
    std::lock_guard lock(state.mutex);
    return state.waiting.size();
}

void FrameworkCalls::quitWaiting() {
    std::vector<std::function<void()>> quits;
    {
        auto& state = frameworkCallsState();
        std::lock_guard lock(state.mutex);
        for (auto& [ticket, quit] : state.waiting) {
            quits.push_back(std::move(quit));
        }
        state.waiting.clear();
    }
    for (const auto& quit : quits) {
        quit();
    }
}

} // namespace skyloom
