/*
 * Runs real 0.01 second timers on the Qt event loop and checks how often their blocks fire, also
 * when a block stops its own timer or drops the last reference to it.
 */
#include "Core/CoreTimerFactory.h"
#include "TestSupport/WaitUntil.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

using test::waitUntil;

TEST(CoreTimerFactoryTest, AOneShotTimerFiresOnceAndARepeatingOneUntilStopped) {
    CoreTimerFactory factory;
    int oneShot = 0;
    int repeating = 0;
    const auto once = factory.scheduledTimer("once", 0.01, false, [&oneShot](ICoreTimer&) { ++oneShot; });
    const auto again = factory.scheduledTimer("again", 0.01, true, [&repeating](ICoreTimer& timer) {
        if (++repeating == 3) {
            EXPECT_TRUE(timer.invalidate());
        }
    });

    ASSERT_TRUE(waitUntil([&] { return oneShot == 1 && repeating == 3; }));
    // Keeps the event loop running for about ten more intervals, so that a surplus firing would
    // show in the counts.
    QTest::qWait(100);
    EXPECT_EQ(oneShot, 1);
    EXPECT_EQ(repeating, 3);
    // Invalidating still returns true after the single firing.
    EXPECT_TRUE(once->invalidate());
}

TEST(CoreTimerFactoryTest, TheLastHolderMayLetGoFromInsideTheBlock) {
    CoreTimerFactory factory;
    std::shared_ptr<ICoreTimer> held;
    int fired = 0;
    held = factory.scheduledTimer("self-dropping", 0.01, true, [&](ICoreTimer&) {
        ++fired;
        held.reset();
    });

    ASSERT_TRUE(waitUntil([&] { return fired == 1; }));
    QTest::qWait(100);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(held, nullptr);
}

} // namespace
} // namespace skyloom
