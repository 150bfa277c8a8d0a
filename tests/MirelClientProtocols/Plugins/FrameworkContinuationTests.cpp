/*
 * Checks how FrameworkContinuation turns a framework's completion callback into a blocking call.
 * One side completes, resumes or fails the continuation, and wait() on the other side returns the
 * value or throws a ProtocolPluginError. The first outcome is kept and repeats are only logged,
 * silence for the length of the time-out ends the wait, and run() refuses to start on the main
 * thread.
 */
#include "MirelClientProtocols/Support/MemoryLog.h"

#include "Plugins/FrameworkContinuation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace skyloom::test {
namespace {

using zentra::ZentraCocoaError;
using zentra::ZentraCocoaErrorCode;

// A framework that completes a call twice must not resume the waiting caller twice: the first outcome stands. An
// error wins over a value that comes with it.
TEST(FrameworkContinuationTests, TheFirstOutcomeStandsAndARepeatedCompletionIsOnlyLogged) {
    const ZentraCocoaError refused(ZentraCocoaErrorCode::NotFound, "gone");
    // Each row completes a continuation twice and names the outcome of the first call. Exactly one
    // of value and code is set: value when wait() must return, code when it must throw.
    const struct {
        const char* what;
        // The completing calls return true when their outcome was taken and false when one was
        // already there, which the rows check as they go.
        std::function<void(FrameworkContinuation<int>&)> complete;
        std::optional<int> value;
        std::optional<std::int64_t> code;
    } table[] = {
        {"value, then an error",
         [&](auto& c) {
             EXPECT_TRUE(c.complete(std::nullopt, 1));
             EXPECT_FALSE(c.complete(refused, 2));
         },
         1, std::nullopt},
        {"value twice",
         [](auto& c) {
             EXPECT_TRUE(c.resume(1));
             EXPECT_FALSE(c.resume(2));
         },
         1, std::nullopt},
        {"an error with a value",
         [&](auto& c) {
             EXPECT_TRUE(c.complete(refused, 5));
             EXPECT_FALSE(c.complete(std::nullopt, 6));
         },
         std::nullopt, static_cast<std::int64_t>(ZentraCocoaErrorCode::NotFound)},
        {"error, then a value",
         [&](auto& c) {
             EXPECT_TRUE(c.complete(refused, 1));
             EXPECT_FALSE(c.resume(2));
         },
         std::nullopt, static_cast<std::int64_t>(ZentraCocoaErrorCode::NotFound)},
        {"the plug-in's error, then the framework's",
         [&](auto& c) {
             EXPECT_TRUE(c.fail(ProtocolPluginError::noItemsAndNoError()));
             EXPECT_FALSE(c.complete(refused, 0));
         },
         std::nullopt, -1},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        auto [captured, logger] = MemoryLog::make();
        FrameworkContinuation<int> continuation(logger, "listFolder");
        row.complete(continuation);
        try {
            // Completed before wait() is called, so the outcome has to be stored and wait()
            // returns without blocking. If a value comes back where an error was due, it is
            // compared with an absent value and fails.
            EXPECT_EQ(continuation.wait(), row.value);
        } catch (const ProtocolPluginError& error) {
            // The framework's own error code is passed on unchanged, while the plug-in's error for
            // a missing result has the code -1.
            EXPECT_EQ(error.code(), row.code);
        }
        // Compares the whole list, so one repeat must log exactly one warning.
        EXPECT_EQ(captured->messagesAt(LogLevel::Warning),
                  std::vector<std::string>{"listFolder completed more than once; the repeated completion is ignored"});
    }
}

// A framework that never completes must not hold the caller for ever; a transfer that keeps reporting progress is
// still under way and is not cut off.
TEST(FrameworkContinuationTests, TheWaitEndsAfterTheTimeOutWithoutNewsButNotWhileProgressComes) {
    using namespace std::chrono_literals;
    // In the second row 12 signals come 50 ms apart, which makes at least 600 ms against a
    // time-out of 400 ms. It passes only if each keepAlive() starts the time-out again; a fixed
    // deadline would fail it.
    const struct {
        const char* what;
        int keepAlives;
        std::optional<int> value;
    } table[] = {
        {"nothing heard", 0, std::nullopt},
        {"progress well past the time-out, then the value", 12, 7},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        auto [captured, logger] = MemoryLog::make();
        // Shared with the thread, so the continuation stays alive until both sides have let go of
        // it.
        auto continuation = std::make_shared<FrameworkContinuation<int>>(logger, "retrieveFile", 400ms);
        const auto started = std::chrono::steady_clock::now();
        std::thread framework([continuation, keepAlives = row.keepAlives, value = row.value] {
            for (int i = 0; i < keepAlives; ++i) {
                std::this_thread::sleep_for(50ms);
                continuation->keepAlive();
            }
            if (value) {
                continuation->resume(*value);
            }
        });
        try {
            EXPECT_EQ(continuation->wait(), row.value);
            // Reached only when wait() returned a value. It shows that the wait really went on
            // past the 400 ms.
            EXPECT_GE(std::chrono::steady_clock::now() - started, 12 * 50ms);
        } catch (const ProtocolPluginError& error) {
            // A time-out in the row that has a value is a failure, so an early cut-off cannot pass
            // unnoticed here.
            EXPECT_FALSE(row.value);
            EXPECT_EQ(error.domain(), ProtocolPluginError::kPluginDomain);
            EXPECT_EQ(error.code(), -2);
            EXPECT_STREQ(error.what(), "retrieveFile got no answer in time.");
            // A wide upper bound, so a slow machine does not fail the test while a much longer
            // default time-out would.
            EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
            EXPECT_EQ(captured->messagesAt(LogLevel::Error),
                      std::vector<std::string>{"retrieveFile got no answer from the framework in time and failed"});
        }
        // Needed on both paths: destroying a thread that can still be joined ends the process.
        framework.join();
    }
}

TEST(FrameworkContinuationTests, ABlockingCallOnTheMainThreadIsRefusedBeforeTheFrameworkIsCalled) {
#ifndef QT_NO_DEBUG
    GTEST_SKIP() << "debug builds stop at the assertion instead";
#endif
    auto [captured, logger] = MemoryLog::make();
    bool called = false;
    try {
        // The test body runs on the main thread. The tests above call wait() there without being
        // refused, so the check belongs to run().
        FrameworkContinuation<int>::run(logger, "listFolder", [&called](const auto&) { called = true; });
        ADD_FAILURE() << "the call was not refused";
    } catch (const ProtocolPluginError& error) {
        EXPECT_EQ(error.code(), -3);
        EXPECT_STREQ(error.what(), "listFolder waits for the framework and cannot run on the main thread.");
    }
    // The refusal must come before the callback, or the framework would start work that nobody
    // waits for.
    EXPECT_FALSE(called);
    EXPECT_EQ(
        captured->messagesAt(LogLevel::Error),
        std::vector<std::string>{"listFolder was called on the main thread, which must not wait for the framework"});
}

} // namespace
} // namespace skyloom::test
