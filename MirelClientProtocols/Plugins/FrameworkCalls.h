#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace skyloom {

// Where the plug-ins' blocking framework calls run and wait, and how they end when the application quits.
//
// A blocking call waits for a framework call queued to the main thread. Two things must never follow from that:
// - Waiting callers hold threads of Qt's global pool, which painting and image work need too, so that a few long
//   transfers freeze the windows: the calls run on threads of their own instead (start).
// - A call queued after the event loop stopped never runs, and its caller would wait for its time-out while the
//   process waits for it: when the application is about to quit, and again when it is torn down, every waiting call
//   is failed at once, and after teardown new calls are refused.
//
// Threads: any thread; a mutex guards the calls waiting.
class FrameworkCalls {
public:
    FrameworkCalls() = delete;

    // Runs work on a thread of the plug-ins' own pool, as many at once as there are calls under way.
    static void start(std::function<void()> work);
    // Runs a transfer (a download or an upload, which lasts as long as its bytes take) on a pool of its own, so that
    // the calls start runs never wait behind transfers; transfers past the pool's size queue behind each other.
    static void startTransfer(std::function<void()> work);

    // A caller that is about to wait: quit fails it (once, from the quitting thread) unless it left before. Returns
    // its ticket for leave, or nothing once the application was torn down: the caller then fails at once.
    static std::optional<std::uint64_t> enter(std::function<void()> quit);
    static void leave(std::uint64_t ticket);

    // How many callers wait now.
    static std::size_t waitingCount();

    // Fails every caller waiting now; they leave by themselves. The application's quit and teardown call it.
    static void quitWaiting();
};

} // namespace skyloom
