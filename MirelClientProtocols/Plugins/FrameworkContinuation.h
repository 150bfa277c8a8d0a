#pragma once

#include "Plugins/ProtocolPluginError.h"
#include "Logging/LogManager.h"
#include "Threading/MainThread.h"
#include "ZentraCocoaError.h"

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace skyloom {

// Hands the one outcome of a framework call from its completion, on the framework's thread, to the caller that waits
// for it. The framework promises one completion per call; should one run again, the first outcome stands and the
// repeat is only logged, so a caller is never resumed twice.
//
// Threads: resume, fail and complete may be called from any thread; wait blocks its caller until the first of them.
template <typename T> class FrameworkContinuation {
public:
    FrameworkContinuation(LoggerPtr logger, std::string operation)
        : logger(std::move(logger)), fOperation(std::move(operation)), fFuture(fPromise.get_future()) {}

    // Makes the framework call on the main thread, handing it the continuation, and waits for its outcome: the value,
    // or the error thrown. Blocks the caller, so call it off the main thread.
    template <typename Call> static T run(LoggerPtr logger, std::string operation, Call call) {
        auto continuation = std::make_shared<FrameworkContinuation>(std::move(logger), std::move(operation));
        performOnMainThread([continuation, call = std::move(call)] { call(continuation); });
        return continuation->wait();
    }

    // False when an outcome had already been given; this one is then dropped.
    bool resume(T value) {
        if (!claim()) {
            return false;
        }
        fPromise.set_value(std::move(value));
        return true;
    }

    bool fail(const ProtocolPluginError& error) {
        if (!claim()) {
            return false;
        }
        fPromise.set_exception(std::make_exception_ptr(error));
        return true;
    }

    // A framework completion: its error when there is one, else the value.
    bool complete(const std::optional<zentra::ZentraCocoaError>& error, T value) {
        return error ? fail(ProtocolPluginError::fromFramework(*error)) : resume(std::move(value));
    }

    T wait() { return fFuture.get(); }

private:
    bool claim() {
        if (!fDone.exchange(true)) {
            return true;
        }
        LOG_WARNING(logger, "{} completed more than once; the repeated completion is ignored", fOperation);
        return false;
    }

    LoggerPtr logger;
    const std::string fOperation;
    std::atomic<bool> fDone = false;
    std::promise<T> fPromise;
    std::future<T> fFuture;
};

} // namespace skyloom
