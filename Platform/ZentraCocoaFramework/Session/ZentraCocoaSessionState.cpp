/*
 * Holds the figures that the connection writes and the client reads, each access under the mutex.
 * connectStarted() begins a measurement, the next recordFrame() completes it, and the frame rate
 * is worked out from stored frame times whenever statistics() is called.
 */
#include "Session/ZentraCocoaSessionState.h"

#include <algorithm>

namespace zentra {

std::optional<QString> ZentraCocoaSessionState::serverExtensionData() const {
    std::lock_guard lock(fMutex);
    return fServerExtensionData;
}

void ZentraCocoaSessionState::setServerExtensionData(const std::optional<QString>& extensionData) {
    std::lock_guard lock(fMutex);
    fServerExtensionData = extensionData;
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFrameRateWindow = std::chrono::seconds(1);

} // namespace

ZentraCocoaStatistics ZentraCocoaSessionState::statistics() const {
    std::lock_guard lock(fMutex);
    auto statistics = fStatistics;
    // Old times are removed only when a frame arrives, so they are filtered again here; without
    // that, a stalled picture would keep its last rate instead of falling to 0.
    const auto since = Clock::now() - kFrameRateWindow;
    statistics.fps = static_cast<quint32>(
        std::count_if(fFrameTimes.begin(), fFrameTimes.end(), [since](Clock::time_point t) { return t > since; }));
    return statistics;
}

void ZentraCocoaSessionState::setLatency(qint64 milliseconds) {
    std::lock_guard lock(fMutex);
    fStatistics.latency = milliseconds;
}

void ZentraCocoaSessionState::connectStarted() {
    std::lock_guard lock(fMutex);
    fConnectStart = Clock::now();
    fStatistics.connectToFirstFrameDuration = 0;
    fFrameTimes.clear();
}

void ZentraCocoaSessionState::recordFrame() {
    std::lock_guard lock(fMutex);
    const auto now = Clock::now();
    if (fConnectStart) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - *fConnectStart);
        // At least 1, so that a first frame within the same millisecond differs from the 0 set by
        // connectStarted().
        fStatistics.connectToFirstFrameDuration = std::max<qint64>(elapsed.count(), 1);
        // Cleared so that later frames do not overwrite the time to the first.
        fConnectStart.reset();
    }
    fFrameTimes.push_back(now);
    while (!fFrameTimes.empty() && fFrameTimes.front() <= now - kFrameRateWindow) {
        fFrameTimes.pop_front();
    }
}

} // namespace zentra
