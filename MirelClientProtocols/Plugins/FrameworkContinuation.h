#pragma once

#include "Logging/LogManager.h"
#include "Plugins/FrameworkCalls.h"
#include "Plugins/ProtocolPluginError.h"
#include "Threading/MainThread.h"
#include "ZentraCocoaError.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace skyloom {

// Hands the one outcome of a framework call from its completion, on the framework's thread, to the caller that waits
// for it. The framework promises one completion per call; should one run again, the first outcome stands and the
// repeat is only logged, so a caller is never resumed twice.
//
// The wait is bounded: it fails with ProtocolPluginError::timedOut once nothing was heard of the call for the
// time-out, so a framework that never completes cannot hang the caller. Progress of a transfer (keepAlive) starts
// the time-out again. The framework's own time-out is shorter and normally ends the call first, with its own error.
//
// Threads: resume, fail, complete and keepAlive may be called from any thread; wait blocks its caller until the first
// of them or the time-out. A mutex guards the outcome.
template <typename T> class FrameworkContinuation {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::milliseconds kDefaultTimeout = std::chrono::seconds(60);

    FrameworkContinuation(LoggerPtr logger, std::string operation, Clock::duration timeout = kDefaultTimeout)
        : logger(std::move(logger)), fOperation(std::move(operation)), fTimeout(timeout), fLastHeard(Clock::now()) {}

    // Makes the framework call on the main thread, handing it the continuation, and waits for its outcome: the value,
    // or the error thrown. Blocks the caller, so it is refused on the main thread.
    template <typename Call>
    static T run(LoggerPtr logger, std::string operation, Call call, Clock::duration timeout = kDefaultTimeout) {
        if (!mayBlockHere(operation.c_str())) {
            LOG_ERROR(logger, "{} was called on the main thread, which must not wait for the framework", operation);
            throw ProtocolPluginError::blockedOnMainThread(operation);
        }
        auto continuation = std::make_shared<FrameworkContinuation>(std::move(logger), std::move(operation), timeout);
        const auto ticket = FrameworkCalls::enter([weakContinuation = std::weak_ptr(continuation)] {
            if (const auto waiting = weakContinuation.lock()) {
                waiting->quit();
            }
        });
        if (!ticket) {
            continuation->quit();
            return continuation->wait();
        }
        const Leaving leaving{*ticket};
        // Refused once the quit has begun: the call is never made, so nothing is waited for. Taken, it is still let go
        // unmade when the quit begins before the main thread gets to it, and that ends the wait as well (Unrun).
        if (!performOnMainThread([unrun = std::make_shared<Unrun>(continuation), call = std::move(call)] {
                call(std::exchange(unrun->continuation, nullptr));
            })) {
            continuation->quit();
        }
        return continuation->wait();
    }

    // False when an outcome had already been given; this one is then dropped.
    bool resume(T value) {
        return settle([&] { fValue = std::move(value); });
    }

    bool fail(const ProtocolPluginError& error) {
        return settle([&] { fError = std::make_exception_ptr(error); });
    }

    // A framework completion: its error when there is one, else the value.
    bool complete(const std::optional<zentra::ZentraCocoaError>& error, T value) {
        return error ? fail(ProtocolPluginError::fromFramework(*error)) : resume(std::move(value));
    }

    // The call is still under way (a transfer reported progress): its time-out starts again.
    void keepAlive() {
        std::lock_guard lock(fMutex);
        fLastHeard = Clock::now();
    }

    // The application quits: the caller stops waiting and gets ProtocolPluginError::applicationQuit. Nothing
    // happens when the outcome came first.
    void quit() {
        {
            std::lock_guard lock(fMutex);
            if (fDone) {
                return;
            }
            fDone = true;
            fLateReason = "after the application began to quit";
            fError = std::make_exception_ptr(ProtocolPluginError::applicationQuit(fOperation));
            fSettled.notify_all();
        }
        LOG_WARNING(logger, "{} was waiting for the framework when the application quit and failed", fOperation);
    }

    T wait() {
        std::unique_lock lock(fMutex);
        while (!fDone) {
            fSettled.wait_until(lock, fLastHeard + fTimeout);
            if (!fDone && Clock::now() >= fLastHeard + fTimeout) {
                fDone = true;
                fLateReason = "after its time-out";
                fError = std::make_exception_ptr(ProtocolPluginError::timedOut(fOperation));
                LOG_ERROR(logger, "{} got no answer from the framework in time and failed", fOperation);
            }
        }
        if (fError) {
            std::rethrow_exception(fError);
        }
        return std::move(*fValue);
    }

private:
    struct Leaving {
        std::uint64_t ticket;
        ~Leaving() { FrameworkCalls::leave(ticket); }
    };

    // The continuation of a framework call not made yet, held only by the block that makes the call: a block let go
    // unrun (the main thread drops those still waiting when the quit begins) fails its caller as the quit does,
    // instead of leaving it to wait for the time-out while the quit waits for it. Main thread only, where the block
    // runs or is let go.
    struct Unrun {
        explicit Unrun(std::shared_ptr<FrameworkContinuation> waiting) : continuation(std::move(waiting)) {}
        Unrun(const Unrun&) = delete;
        Unrun& operator=(const Unrun&) = delete;
        ~Unrun() {
            if (continuation) {
                continuation->quit();
            }
        }
        std::shared_ptr<FrameworkContinuation> continuation;
    };

    template <typename Store> bool settle(Store store) {
        const char* lateReason = nullptr;
        {
            std::lock_guard lock(fMutex);
            if (!fDone) {
                fDone = true;
                store();
                fSettled.notify_all();
                return true;
            }
            lateReason = fLateReason;
        }
        if (lateReason) {
            LOG_WARNING(logger, "{} completed {}; the completion is ignored", fOperation, lateReason);
        } else {
            LOG_WARNING(logger, "{} completed more than once; the repeated completion is ignored", fOperation);
        }
        return false;
    }

    LoggerPtr logger;
    const std::string fOperation;
    const Clock::duration fTimeout;
    std::mutex fMutex;
    std::condition_variable fSettled;
    Clock::time_point fLastHeard;
    bool fDone = false;
    // Why the call ended before the framework answered, if it did.
    const char* fLateReason = nullptr;
    std::optional<T> fValue;
    std::exception_ptr fError;
};

} // namespace skyloom
