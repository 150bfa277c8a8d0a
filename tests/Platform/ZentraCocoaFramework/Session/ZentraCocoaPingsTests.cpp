#include "Session/ZentraCocoaPings.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace skyloom::test {
namespace {

using zentra::ZentraCocoaPings;

QJsonObject release(int key) {
    return QJsonObject{{"type", "key"}, {"key", key}, {"pressed", false}};
}

QList<QJsonObject> releases(std::initializer_list<int> keys) {
    QList<QJsonObject> list;
    for (const auto key : keys) {
        list.append(release(key));
    }
    return list;
}

// Releases 1 and 2 are written before the first ping, 3 before the second, 4 after both: each case answers with its
// pongs and leaves the releases whose reading no pong has shown.
TEST(ZentraCocoaPings, OnlyAnEchoOfAPingSentHereAndNotYetAnsweredConfirmsTheReleasesBeforeIt) {
    struct Case {
        const char* name;
        std::function<std::vector<QByteArray>(const QByteArray& first, const QByteArray& second)> pongs;
        QList<QJsonObject> unconfirmed;
    };
    const Case cases[] = {
        {"the first ping answered", [](auto first, auto) { return std::vector{first}; }, releases({3, 4})},
        {"only the second answered, as a peer may", [](auto, auto second) { return std::vector{second}; },
         releases({4})},
        {"numbers, as a heartbeat carries",
         [](auto, auto) {
             return std::vector<QByteArray>{"1", "2", "3", "100"};
         },
         releases({1, 2, 3, 4})},
        {"an empty echo, as a gateway answering for the instance", [](auto, auto) { return std::vector{QByteArray()}; },
         releases({1, 2, 3, 4})},
        {"a ping of another connection",
         [](auto first, auto) { return std::vector{"0123456789abcdef:" + first.split(':').last()}; },
         releases({1, 2, 3, 4})},
        {"the first answered again once the second was",
         [](auto first, auto second) {
             return std::vector{second, first};
         },
         releases({4})},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ZentraCocoaPings pings;
        pings.releaseWritten(release(1));
        pings.releaseWritten(release(2));
        const auto first = pings.next(0);
        pings.releaseWritten(release(3));
        const auto second = pings.next(10);
        pings.releaseWritten(release(4));
        for (const auto& pong : testCase.pongs(first, second)) {
            pings.onPong(pong, 100);
        }
        EXPECT_EQ(pings.takeUnconfirmed(), testCase.unconfirmed);
        EXPECT_TRUE(pings.takeUnconfirmed().isEmpty());
    }
}

TEST(ZentraCocoaPings, TheTimeThereAndBackIsThatOfThePingAnswered) {
    ZentraCocoaPings pings;
    const auto first = pings.next(1000);
    const auto second = pings.next(3000);
    EXPECT_NE(first, second);
    EXPECT_EQ(pings.onPong(second, 3040), 40);
    EXPECT_EQ(pings.onPong(first, 3050), std::nullopt);
    EXPECT_EQ(pings.onPong("3000", 3060), std::nullopt);
    // Another connection's pings never look like this one's.
    EXPECT_NE(ZentraCocoaPings().next(1000), ZentraCocoaPings().next(1000));
}

// A peer that never answers a ping of ours (a gateway echoing nothing) leaves the releases unconfirmed: only as many as
// a session can be owed are kept, the latest.
TEST(ZentraCocoaPings, UnconfirmedReleasesAreBounded) {
    ZentraCocoaPings pings;
    const int written = ZentraCocoaPings::kMaxUnconfirmedReleases + 10;
    for (int key = 1; key <= written; ++key) {
        pings.releaseWritten(release(key));
        pings.next(key);
        pings.onPong(QByteArray(), key);
    }
    const auto unconfirmed = pings.takeUnconfirmed();
    ASSERT_EQ(unconfirmed.size(), ZentraCocoaPings::kMaxUnconfirmedReleases);
    EXPECT_EQ(unconfirmed.first(), release(11));
    EXPECT_EQ(unconfirmed.last(), release(written));
}

} // namespace
} // namespace skyloom::test
