#pragma once

#include <functional>

class QThreadPool;

namespace zentra {

// Runs count independent pieces of work side by side: the calling thread works too, helped by as many of the pool's
// threads as are idle at the start. Safe from a thread of the same pool, even when every other thread of it is
// busy: nothing waits for a thread to become free. Helpers of a caller that does background work (see
// ZentraCocoaBackgroundWork) do it in the background too.
class ZentraCocoaSideBySide {
public:
    ZentraCocoaSideBySide() = delete;

    // Returns when every piece has run.
    static void run(QThreadPool* pool, int count, const std::function<void(int)>& piece);
    // Returns at once: the pieces run on the pool's threads alone, as many side by side as are idle (at least one
    // runs them all), and the thread that finishes the last piece then runs done. The pool must have a thread.
    static void start(QThreadPool* pool, int count, std::function<void(int)> piece, std::function<void()> done);
};

} // namespace zentra
