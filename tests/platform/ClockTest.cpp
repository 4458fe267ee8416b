// The clocks: the scripted clock's tick count wraps at 2^32 and its calendar advances by
// the whole seconds that passed; the system clock moves forward and sleeps.
#include <gtest/gtest.h>

#include "platform/Clock.h"

namespace platform {
namespace {

TEST(ManualClockTest, TickCountWrapsAtTwoToThe32) {
    ManualClock clock(0xFFFFFFF0u, 100);
    clock.Advance(0x20);
    EXPECT_EQ(clock.TickCount(), 0x10u);
    // Elapsed time across the wrap is the unsigned difference.
    EXPECT_EQ(clock.TickCount() - 0xFFFFFFF0u, 0x20u);
}

TEST(ManualClockTest, CalendarAdvancesByWholeSecondsCarryingTheRest) {
    ManualClock clock(0, 1000);
    clock.Advance(600);
    EXPECT_EQ(clock.CalendarTime(), 1000);
    clock.Advance(600);  // 1200 ms in all
    EXPECT_EQ(clock.CalendarTime(), 1001);
    clock.Advance(2800);  // 4000 ms in all
    EXPECT_EQ(clock.CalendarTime(), 1004);
    clock.Sleep(1000);  // a scripted sleep advances instead of waiting
    EXPECT_EQ(clock.CalendarTime(), 1005);
    EXPECT_EQ(clock.TickCount(), 5000u);
}

TEST(SystemClockTest, SleepWaitsAndTheTickCountFollows) {
    Clock& clock = SystemClock();
    uint32_t before = clock.TickCount();
    clock.Sleep(20);
    uint32_t elapsed = clock.TickCount() - before;
    EXPECT_GE(elapsed, 19u);
    EXPECT_LT(elapsed, 5000u);
    EXPECT_GT(clock.CalendarTime(), 1600000000);
}

}  // namespace
}  // namespace platform
