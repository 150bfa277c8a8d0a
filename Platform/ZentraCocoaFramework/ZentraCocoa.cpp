/*
 * Passes log lines at or above the installed level to a single callback, stamped with the current
 * UTC time; installing and logging meet in one mutex-guarded state.
 */
#include "ZentraCocoa.h"

#include <mutex>

namespace zentra {

namespace {

const QString kCategory = QStringLiteral("ZentraCocoa");

// The installed callback and level, read by every thread that logs.
struct LogState {
    std::mutex mutex;
    ZentraCocoa::LogCallback callback;
    qint32 level = static_cast<qint32>(ZentraCocoaLogLevel::Info);
};

LogState& logState() {
    // Never deleted, so a thread still logging during static destruction finds it intact.
    static auto* state = new LogState();
    return *state;
}

} // namespace

void ZentraCocoa::loggingWithCallback(LogCallback callback, qint32 level) {
    auto& state = logState();
    std::lock_guard lock(state.mutex);
    state.callback = std::move(callback);
    state.level = level;
}

void ZentraCocoa::log(ZentraCocoaLogLevel level, const QString& line) {
    LogCallback callback;
    {
        auto& state = logState();
        std::lock_guard lock(state.mutex);
        if (!state.callback || static_cast<qint32>(level) < state.level) {
            return;
        }
        callback = state.callback;
    }
    // Called on the copy after unlocking: a callback that logs or installs another would otherwise
    // lock the mutex twice.
    callback(kCategory, QDateTime::currentDateTimeUtc(), static_cast<qint32>(level), line);
}

} // namespace zentra
