#pragma once

#include <functional>
#include <memory>

namespace skyloom {

// True on the thread that runs the application's event loop.
bool isMainThread();

// Runs the block on the main thread: at once when called there, else queued to
// the main event loop (blocks queued from other threads run in queuing order)
// and returns without waiting. A block is never run on another thread: handed
// over once the application's quit has begun (closeMainThreadHandBacks) or
// when there is no application object, it is dropped without running, and the
// result is false. A dropped block is never destroyed on the caller's thread,
// so that what it holds, the last reference to a window or a controller among
// them, does not end there: it goes on the main thread at the quit's end
// (releaseDroppedHandBacks), or is kept for the rest of the process.
bool performOnMainThread(std::function<void()> block);

// The application's windows and menus call the same hop by this name.
inline constexpr auto& runOnMainThread = performOnMainThread;

// Lets go of the reference on the main thread: for objects that own parts of the main thread and so must be
// released there, whichever thread held them last. Once the quit has begun, it goes with the dropped blocks.
void releaseOnMainThread(std::shared_ptr<void> object);

// Runs the block on the main thread and returns only after it has run. From a
// worker it blocks until the main thread is free to run the block, so never
// call it from code that the main thread may be waiting on. A block that is
// dropped (see performOnMainThread), or still waiting when the quit begins,
// never runs and the caller returns at once with false.
bool performOnMainThreadSync(std::function<void()> block);

// The quit has begun: the event loop has ended and will not run again. Blocks still waiting for the main thread are
// let go here without running, and every block handed over from now on is dropped. Main thread only.
void closeMainThreadHandBacks();

// The end of the quit, once no worker of the client's own hands anything back any more, while the application object
// still stands: the blocks dropped since the quit began are let go here, and any dropped later is kept for the rest
// of the process. Main thread only; nothing before closeMainThreadHandBacks.
void releaseDroppedHandBacks();

// For a call that blocks its caller until another thread answers: false when
// made on the main thread, which must never wait. Debug builds stop here at
// once; release builds let the caller log and fail the call instead.
bool mayBlockHere(const char* operation);

} // namespace skyloom
