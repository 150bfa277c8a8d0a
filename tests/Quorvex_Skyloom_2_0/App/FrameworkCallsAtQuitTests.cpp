#include "App/SkyloomApplication.h"
#include "Plugins/FrameworkCalls.h"
#include "Plugins/FrameworkContinuation.h"
#include "Plugins/ProtocolPluginError.h"
#include "Threading/ApplicationLoopEnd.h"
#include "Threading/MainThread.h"
#include "Threading/WaitingThreadPool.h"
#include "MirelClientProtocols/Support/MemoryLog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

namespace skyloom::test {
namespace {

// Holds back the main thread's call that runs the hand-backs, and tells when it came: what a worker queued then
// waits, unrun, until the quit lets it go.
class HandBacksHeld : public QObject {
public:
    bool came() const { return fCame; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != QCoreApplication::instance() || event->type() != QEvent::MetaCall) {
            return false;
        }
        fCame = true;
        return true;
    }

private:
    bool fCame = false;
};

// A plug-in's framework call queued after the quit began (the calls waiting then were failed at once) and let go
// unmade when the event loop has ended: its caller fails at once as the quit fails it, so the client's pools end
// within the quit's bound instead of one of them waiting for the call's time-out. The quit cannot be undone, so it
// happens in a child process.
TEST(FrameworkCallsAtQuitTest, ACallLetGoUnmadeFailsItsCallerWithinTheQuitsBound) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto* application = QCoreApplication::instance();
            HandBacksHeld held;
            application->installEventFilter(&held);
            ApplicationLoopEnd::reach();
            const auto logger = MemoryLog::make().second;
            std::atomic<bool> made{false};
            std::atomic<std::int64_t> failedWith{0};
            FrameworkCalls::start([&made, &failedWith, logger] {
                try {
                    FrameworkContinuation<int>::run(logger, "listFolder", [&made](const auto&) { made = true; });
                } catch (const ProtocolPluginError& error) {
                    failedWith = error.code();
                }
            });
            const auto queuedBy = std::chrono::steady_clock::now() + FrameworkContinuation<int>::kDefaultTimeout;
            while (!held.came() && std::chrono::steady_clock::now() < queuedBy) {
                QCoreApplication::sendPostedEvents(application, QEvent::MetaCall);
                std::this_thread::yield();
            }
            closeMainThreadHandBacks();
            const bool poolsEnded = WaitingThreadPool::shutDownAll(SkyloomApplication::kPoolsEndBound);
            const auto quitCode = ProtocolPluginError::applicationQuit("listFolder").code();
            std::_Exit((held.came() ? 0 : 1) | (poolsEnded ? 0 : 2) | (made ? 4 : 0) |
                       (failedWith == quitCode ? 0 : 8));
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace skyloom::test
