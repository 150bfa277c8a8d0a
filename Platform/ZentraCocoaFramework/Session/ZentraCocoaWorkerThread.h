#pragma once

#include <functional>

class QThread;

namespace zentra {

// The framework's worker thread: every connection lives on it, and every callback of the framework runs on it. One
// per process, started on first use and stopped when the application object is destroyed.
class ZentraCocoaWorkerThread {
public:
    ZentraCocoaWorkerThread() = delete;

    static QThread* instance();
    // Runs the task on the worker thread, after the caller's call has returned.
    static void post(std::function<void()> task);
    // Runs the task on the worker thread once the delay has passed.
    static void postAfter(int delayMs, std::function<void()> task);
};

} // namespace zentra
