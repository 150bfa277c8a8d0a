#pragma once

#include <functional>
#include <memory>

namespace skyloom {

// True on the thread that runs the application's event loop.
bool isMainThread();

// Runs the block on the main thread: at once when called there, else queued to
// the main event loop (blocks queued from other threads run in queuing order)
// and returns without waiting.
void performOnMainThread(std::function<void()> block);

// The application's windows and menus call the same hop by this name.
inline constexpr auto& runOnMainThread = performOnMainThread;

// Lets go of the reference on the main thread: for objects that own parts of the main thread and so must be
// released there, whichever thread held them last.
template <typename T> void releaseOnMainThread(std::shared_ptr<T> object) {
    if (object) {
        performOnMainThread([object = std::move(object)] {});
    }
}

// Runs the block on the main thread and returns only after it has run. From a
// worker it blocks until the main thread is free to run the block, so never
// call it from code that the main thread may be waiting on.
void performOnMainThreadSync(std::function<void()> block);

// For a call that blocks its caller until another thread answers: false when
// made on the main thread, which must never wait. Debug builds stop here at
// once; release builds let the caller log and fail the call instead.
bool mayBlockHere(const char* operation);

} // namespace skyloom
