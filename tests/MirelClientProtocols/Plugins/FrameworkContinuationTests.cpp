#include "MirelClientProtocols/Support/MemoryLog.h"

#include "Plugins/FrameworkContinuation.h"

#include <gtest/gtest.h>

namespace skyloom::test {
namespace {

using zentra::ZentraCocoaError;
using zentra::ZentraCocoaErrorCode;

// A framework that completes a call twice must not resume the waiting caller twice: the first outcome stands. An
// error wins over a value that comes with it.
TEST(FrameworkContinuationTests, TheFirstOutcomeStandsAndARepeatedCompletionIsOnlyLogged) {
    const ZentraCocoaError refused(ZentraCocoaErrorCode::NotFound, "gone");
    const struct {
        const char* what;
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
            EXPECT_EQ(continuation.wait(), row.value);
        } catch (const ProtocolPluginError& error) {
            EXPECT_EQ(error.code(), row.code);
        }
        EXPECT_EQ(captured->messagesAt(LogLevel::Warning),
                  std::vector<std::string>{"listFolder completed more than once; the repeated completion is ignored"});
    }
}

} // namespace
} // namespace skyloom::test
