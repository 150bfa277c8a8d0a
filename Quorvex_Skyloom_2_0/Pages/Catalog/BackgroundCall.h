#pragma once

#include "Threading/MainThread.h"
#include "Threading/WaitingThreadPool.h"

#include <QObject>
#include <QPointer>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace skyloom {

// The outcome of a blocking call made on a worker: its value, or its error.
template <class T> struct BackgroundOutcome {
    std::optional<T> value;
    std::exception_ptr error;
};

// Runs `work` (a blocking call that returns a value) on the pool for
// waiting work, or on the pool given, and hands its outcome to `done` on the main thread, unless `owner` is
// gone by then. The main thread never waits for the call. Once the application's quit has begun, the outcome is
// dropped: `done` never runs on the worker. What `work` holds (a service, the client manager) goes back with the
// outcome, so that the worker never lets go of the last reference to it.
template <class Work, class Done>
void callInBackground(QObject* owner, Work work, Done done, WaitingThreadPool& pool = WaitingThreadPool::shared()) {
    using Result = std::invoke_result_t<Work&>;
    QPointer<QObject> guard = owner;
    pool.start([guard, work = std::move(work), done = std::move(done)]() mutable {
        auto outcome = std::make_shared<BackgroundOutcome<Result>>();
        try {
            outcome->value.emplace(work());
        } catch (...) {
            outcome->error = std::current_exception();
        }
        performOnMainThread([guard, done = std::move(done), outcome, work = std::move(work)]() mutable {
            if (guard) {
                done(std::move(*outcome));
            }
        });
    });
}

} // namespace skyloom
