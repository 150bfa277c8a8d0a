#include "MirelClientViewerLib/Viewer/ViewerManagerFixture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <mutex>

namespace skyloom::test {
namespace {

// The longest the main thread may be kept busy at once. Code built with the address sanitizer and no optimisation
// runs several times slower, and the bound scales with it.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::int64_t kLongestMainThreadBlockMs = 200;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::int64_t kLongestMainThreadBlockMs = 200;
#else
constexpr std::int64_t kLongestMainThreadBlockMs = 50;
#endif
#else
constexpr std::int64_t kLongestMainThreadBlockMs = 50;
#endif

using ::testing::_;
using Instance = simulator::StreamingInstanceServer;

// Ticks on the main loop and keeps the longest time the main thread spent waiting between two ticks: the time
// between them beyond the tick's interval, less what the thread ran and what it stood ready to run while the machine
// was busy with other work (both from the scheduler's figures of the thread). What is left is the thread blocked:
// on a lock, a sleep or another thread.
class MainLoopWatchdog {
public:
    static constexpr qint64 kIntervalMs = 5;

    MainLoopWatchdog() {
        fTimer.setTimerType(Qt::PreciseTimer);
        fTimer.setInterval(static_cast<int>(kIntervalMs));
        QObject::connect(&fTimer, &QTimer::timeout, [this] { tick(); });
        fLastScheduled = scheduledMs();
        fSinceTick.start();
        fTimer.start();
    }

    qint64 longestWaitMs() const { return fLongestWaitMs; }

private:
    // Milliseconds this thread has run plus those it has waited to run, as the scheduler counts them.
    static qint64 scheduledMs() {
        std::ifstream figures("/proc/thread-self/schedstat");
        std::uint64_t ranNs = 0;
        std::uint64_t readyNs = 0;
        figures >> ranNs >> readyNs;
        return static_cast<qint64>((ranNs + readyNs) / 1000000);
    }

    void tick() {
        const auto scheduled = scheduledMs();
        const auto waited = fSinceTick.restart() - kIntervalMs - (scheduled - fLastScheduled);
        fLastScheduled = scheduled;
        fLongestWaitMs = std::max(fLongestWaitMs, waited);
    }

    QTimer fTimer;
    QElapsedTimer fSinceTick;
    qint64 fLastScheduled = 0;
    qint64 fLongestWaitMs = 0;
};

class ViewerReconnectStorm : public ViewerManagerFixture {
protected:
    // Runs the main loop until the condition holds; unlike a wait with pauses, the loop itself never sleeps, so
    // the watchdog measures the viewer's work alone.
    static bool waitOnLoop(const std::function<bool()>& condition, int timeoutMs = 15000) {
        if (condition()) {
            return true;
        }
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (condition()) {
                loop.quit();
            }
        });
        poll.start(2);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        return condition();
    }

    bool connectedAgain() {
        const auto adapter = viewer->getProtocolAdapter();
        return adapter && adapter->state() == ProtocolState::streaming &&
               harness.server().establishedSessionCount() == 1 && !layoutManager->isRequestDisplayLayoutInProgress();
    }

    int disconnectsHeard() const {
        std::lock_guard lock(fHeardMutex);
        return fDisconnects;
    }

    void countDisconnects() {
        ON_CALL(*delegate, onProtocolDisconnected(_)).WillByDefault([this](const auto&) {
            std::lock_guard lock(fHeardMutex);
            ++fDisconnects;
        });
    }

private:
    mutable std::mutex fHeardMutex;
    int fDisconnects = 0;
};

// Twenty drops at varied moments, each reconnected by the viewer itself; then the instance goes for good and the
// disconnect is reported once. The main thread is never held up on the way.
TEST_F(ViewerReconnectStorm, EveryDropIsReconnectedAndTheLastOneReportedOnceWithoutBlockingTheMainThread) {
    countDisconnects();
    auto config = configuration();
    config->viewerFeatureConfiguration->autoReconnectFeature = true;
    config->viewerFeatureConfiguration->autoReconnectMaxTry = 3;
    startStreaming(config);
    MainLoopWatchdog watchdog;

    // What a drop "during connect" and one "during a data-channel request" wait for.
    bool dropAtNextAcceptance = false;
    bool dropAtNextChannelMessage = false;
    QObject::connect(&harness.server(), &Instance::sessionAccepted, &harness.server(), [&](const QString&) {
        if (std::exchange(dropAtNextAcceptance, false)) {
            harness.server().dropConnections();
        }
    });
    QObject::connect(&harness.server(), &Instance::channelMessageReceived, &harness.server(),
                     [&](const QString&, const QString&, const QByteArray&) {
                         if (std::exchange(dropAtNextChannelMessage, false)) {
                             harness.server().disconnectSessions(4);
                         }
                     });
    const ViewerCustomChannel channel{"quasel", "QuaselMessageChannel"};
    // The channel opens a moment after the pictures stream: the request is repeated until the instance has it.
    QElapsedTimer sinceRequest;
    const auto requestUntilReceived = [&] {
        if (!dropAtNextChannelMessage) {
            return true;
        }
        if (!sinceRequest.isValid() || sinceRequest.elapsed() > 50) {
            viewer->sendCustomChannelMessage(channel, "{\"request\":1}");
            sinceRequest.start();
        }
        return false;
    };
    for (int drop = 0; drop < 20; ++drop) {
        SCOPED_TRACE(drop);
        const auto adaptersBefore = adapterFactory->adapterCount();
        switch (drop % 3) {
        case 0:
            // Mid-frame: the pictures are streaming.
            harness.server().disconnectSessions(4);
            break;
        case 1:
            // During connect: the reconnect's own connection is cut as soon as the instance accepted it.
            dropAtNextAcceptance = true;
            harness.server().disconnectSessions(4);
            break;
        case 2:
            // During a data-channel request.
            dropAtNextChannelMessage = true;
            sinceRequest.invalidate();
            ASSERT_TRUE(waitOnLoop(requestUntilReceived));
            break;
        }
        ASSERT_TRUE(waitOnLoop(
            [&] {
                return !dropAtNextAcceptance && adapterFactory->adapterCount() > adaptersBefore && connectedAgain();
            },
            30000));
    }
    EXPECT_EQ(disconnectsHeard(), 0);

    harness.server().shutdown();
    ASSERT_TRUE(waitOnLoop([&] { return disconnectsHeard() > 0; }, 30000));
    waitOnLoop([] { return false; }, 500);
    EXPECT_EQ(disconnectsHeard(), 1);
    EXPECT_LT(watchdog.longestWaitMs(), kLongestMainThreadBlockMs);

    // The application stops the viewer: nothing of the storm is left.
    viewer->stop(false);
    EXPECT_TRUE(waitOnLoop([&] {
        return layoutManager->windowControllers().empty() && QThreadPool::globalInstance()->activeThreadCount() == 0 &&
               adapterFactory->liveAdapterCount() <= 1;
    }));
    EXPECT_EQ(disconnectsHeard(), 1);
}

} // namespace
} // namespace skyloom::test
