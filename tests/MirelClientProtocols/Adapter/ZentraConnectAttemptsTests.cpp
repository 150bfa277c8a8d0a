#include "Adapter/ZentraConnectAttempts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace skyloom {
namespace {

using Next = ZentraConnectAttempts::Next;

// One failed attempt: whether its client was a QUIC client, and its code.
struct Failure {
    bool quic;
    std::int64_t code;
};

struct SequenceCase {
    const char* name;
    std::vector<Failure> failures;
    // What follows each failure, and the counters after the last one
    // (unsuccessful, fallback, retries).
    std::vector<Next> steps;
    std::int64_t unSuccessful;
    bool fallback;
    std::int64_t retries;
};

// The QUIC sequences that the loopback instance cannot produce (its QUIC
// always fails with code 8) are covered here.
TEST(ZentraConnectAttempts, DecidesRetryFallbackOrFailure) {
    const std::vector<SequenceCase> cases{
        {"QUIC code 8 falls back at once", {{true, 8}}, {Next::fallback}, 0, true, 1},
        {"QUIC failing twice falls back after the retry",
         {{true, 5}, {true, 9}},
         {Next::retry, Next::fallback},
         0,
         true,
         2},
        {"a negative code on QUIC is retried", {{true, -3}}, {Next::retry}, 1, false, 1},
        {"a code beyond 32 bits is never 8", {{true, 8 + (std::int64_t{1} << 32)}}, {Next::retry}, 1, false, 1},
        {"the whole QUIC sequence",
         {{true, 5}, {true, 5}, {false, 5}, {false, 5}},
         {Next::retry, Next::fallback, Next::retry, Next::fail},
         2,
         true,
         2},
        {"WebSocket never falls back, even on code 8",
         {{false, 8}, {false, 8}},
         {Next::retry, Next::fail},
         2,
         false,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZentraConnectAttempts attempts;
        std::vector<Next> steps;
        for (const auto& failure : c.failures) {
            steps.push_back(attempts.onFailure(failure.quic, failure.code));
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(attempts.unSuccessfulConnections, c.unSuccessful);
        EXPECT_EQ(attempts.isFallbackConnection, c.fallback);
        EXPECT_EQ(attempts.retriesBeforeFallback, c.retries);

        attempts.reset();
        EXPECT_EQ(attempts.unSuccessfulConnections, 0);
        EXPECT_FALSE(attempts.isFallbackConnection);
        EXPECT_EQ(attempts.retriesBeforeFallback, 0);
    }
}

} // namespace
} // namespace skyloom
