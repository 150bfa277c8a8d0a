#pragma once

class QThreadPool;

namespace skyloom {

// The threads for work that waits on the network, the instance or a printer: a logon, a portal call, a session's
// close, a launch in the session, a health check, an update feed, a print job. Qt's global pool has one thread per
// core, so that a few such waits (a logon may wait a minute, a host that never answers holds its call until the
// transport gives up) would hold every thread and queue everything else behind them, the main thread's painting
// included, which shares large fills out to that pool and waits for them. Waiting threads cost no processor time, so
// this pool has many; the global pool is left to work that computes. Any thread.
class WaitingThreadPool {
public:
    // Enough that several calls to hosts that do not answer still leave threads for the session's own calls.
    static constexpr int maximumThreads = 32;
    static constexpr int idleThreadExpiryMs = 30000;

    static QThreadPool& shared();
};

} // namespace skyloom
