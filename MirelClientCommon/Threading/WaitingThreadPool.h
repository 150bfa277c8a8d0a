#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

class QThreadPool;

namespace skyloom {

// The threads for work that waits on the network, the instance or a printer: a logon, a portal call, a session's
// close, a launch in the session, a health check, an update feed, a print job. Qt's global pool has one thread per
// core, so that a few such waits (a logon may wait a minute, a host that never answers holds its call until the
// transport gives up) would hold every thread and queue everything else behind them, the main thread's painting
// included, which shares large fills out to that pool and waits for them. Waiting threads cost no processor time, so
// this pool has many; the global pool is left to work that computes.
//
// The client's pools end before the application object does (shutDownAll): tasks not yet started are dropped, the
// running ones are asked to stop (a blocking transfer reads currentStopToken and is abandoned) and waited for, so that
// no task outlives the application it would hand its result to. A task that must not be cut off short checks
// currentStopToken at its own safe points.
//
// Threads: any thread; the mutex guards whether the pool still takes tasks.
class WaitingThreadPool {
public:
    // Enough that several calls to hosts that do not answer still leave threads for the session's own calls.
    static constexpr int maximumThreads = 32;
    static constexpr int idleThreadExpiryMs = 30000;

    explicit WaitingThreadPool(int threads = maximumThreads, int idleExpiryMs = idleThreadExpiryMs);
    // Shuts the pool down and waits for its tasks however long they take.
    ~WaitingThreadPool();
    WaitingThreadPool(const WaitingThreadPool&) = delete;
    WaitingThreadPool& operator=(const WaitingThreadPool&) = delete;

    // The pool for the client's waiting work. Never deleted: shutDownAll ends its tasks.
    static WaitingThreadPool& shared();

    // Runs the task on a thread of the pool; false, and the task is dropped, once the pool was shut down.
    bool start(std::function<void()> task);

    // The quit: no new task is taken, tasks not started are dropped, the running ones are told to stop and waited
    // for up to the bound. True when none runs any more.
    bool shutDown(std::chrono::milliseconds bound);
    // Shuts every pool of the client down, all within the one bound. True when no task of any runs any more.
    static bool shutDownAll(std::chrono::milliseconds bound);

    // Waits until every task taken has ended, however long that takes. Not on the main thread of a running client.
    void waitForDone();
    // How many tasks run now.
    int activeThreadCount() const;

    // Asked by a task on a pool's thread: its pool is shutting down. Elsewhere a token that never stops.
    static std::stop_token currentStopToken();

private:
    // Takes no more tasks, drops those not started and tells the running ones to stop.
    void stop();
    bool waitFor(std::chrono::milliseconds bound);

    std::unique_ptr<QThreadPool> fPool;
    std::stop_source fStop;
    mutable std::mutex fMutex;
    bool fShutDown = false;
};

} // namespace skyloom
