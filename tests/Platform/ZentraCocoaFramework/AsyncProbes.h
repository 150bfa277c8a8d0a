#pragma once

#include "LoopbackInstance.h"
#include "ZentraCocoaError.h"

#include <QCoreApplication>
#include <QThread>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace skyloom::test {

// Records every report of one asynchronous call, from whichever thread, so that a test can wait for it and check
// that it came exactly once. Each report carries the error (absent on success) and a value (the path of a fetched
// file, the entries of a listing, ...).
template <typename Value> class Outcome {
public:
    using Report = std::pair<std::optional<zentra::ZentraCocoaError>, Value>;

    std::function<void(const std::optional<zentra::ZentraCocoaError>&, const Value&)> handler() const {
        return [state = fState](const std::optional<zentra::ZentraCocoaError>& error, const Value& value) {
            std::lock_guard lock(state->mutex);
            state->reports.emplace_back(error, value);
            state->onMainThread = state->onMainThread || QThread::currentThread() == qApp->thread();
        };
    }

    size_t count() const {
        std::lock_guard lock(fState->mutex);
        return fState->reports.size();
    }
    bool wait(size_t count = 1) const;
    // The last report; the test has waited for one.
    Report last() const {
        std::lock_guard lock(fState->mutex);
        return fState->reports.back();
    }
    // True when no report came on the main thread (where the tests run).
    bool calledOffMainThread() const {
        std::lock_guard lock(fState->mutex);
        return !fState->onMainThread;
    }
    std::optional<qint64> errorCode() const {
        const auto error = last().first;
        return error ? std::optional<qint64>(error->code()) : std::nullopt;
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<Report> reports;
        bool onMainThread = false;
    };
    std::shared_ptr<State> fState = std::make_shared<State>();
};

// A completion that brings an error only.
class Completion : public Outcome<bool> {
public:
    std::function<void(const std::optional<zentra::ZentraCocoaError>&)> handler() const {
        return [inner = Outcome<bool>::handler()](const std::optional<zentra::ZentraCocoaError>& error) {
            inner(error, true);
        };
    }
};

// Progress reports (done or bytes, total), from whichever thread.
class ProgressProbe {
public:
    std::function<void(quint64, quint64)> handler() const;
    std::vector<std::pair<quint64, quint64>> reports() const;

private:
    struct State {
        std::mutex mutex;
        std::vector<std::pair<quint64, quint64>> reports;
    };
    std::shared_ptr<State> fState = std::make_shared<State>();
};

template <typename Value> bool Outcome<Value>::wait(size_t count) const {
    return waitUntil([this, count] { return this->count() >= count; }, 20000);
}

} // namespace skyloom::test
