/*
 * Checks that a repeating timer may be destroyed by its own callback and then ticks no more.
 */
#include "Notifications/CountdownTimerFactory.h"

#include "TestSupport/WaitUntil.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

TEST(CountdownTimerFactoryTests, ACountdownMayEndAndDropItsTimerInsideItsOwnTick) {
    CountdownTimerFactory factory;
    std::unique_ptr<ICountdownTimer> timer;
    int ticks = 0;
    timer = factory.startRepeating([&] {
        ++ticks;
        timer.reset();
    });
    ASSERT_TRUE(test::waitUntil([&] { return ticks == 1; }, 5000));
    // Keeps the event loop running, so that a stray second tick would be delivered and counted.
    QTest::qWait(1500);
    EXPECT_EQ(ticks, 1);
}

} // namespace
} // namespace skyloom
