// Frame pacing: how many ticks run and where the schedule's base goes.
#include "app/Pacing.h"

#include <gtest/gtest.h>

namespace {

// newBase is the value Pace leaves in base, which it takes by reference; firstSkips says whether
// the first tick skips drawing.
struct PaceCase {
    const char* name;
    uint32_t base, now;
    bool frameSkipping;
    int ticks;
    bool firstSkips;
    uint32_t newBase;
};

// The wrap cases show elapsed time is counted modulo 2^32. From 0xFFFFFFF0, 0x10 is 32 ms, 0x22 is
// 50 ms, and 0x60 is 112 ms, which is two periods.
const PaceCase kCases[] = {
    {"too early", 1000, 1049, false, 0, false, 1000},
    {"one period keeps phase", 1000, 1050, false, 1, false, 1050},
    {"slow frame keeps phase", 1000, 1099, false, 1, false, 1050},
    {"two periods restart from now", 1000, 1100, false, 1, false, 1100},
    {"two periods with skipping", 1000, 1100, true, 2, true, 1100},
    {"long stall with skipping", 1000, 9000, true, 2, true, 9000},
    {"across the wrap, early", 0xFFFFFFF0u, 0x10u, false, 0, false, 0xFFFFFFF0u},
    {"across the wrap, one period", 0xFFFFFFF0u, 0x22u, false, 1, false, 0x22u},
    {"across the wrap, two periods", 0xFFFFFFF0u, 0x60u, true, 2, true, 0x60u},
};

TEST(Pacing, TableOfElapsedTimes) {
    for (const auto& c : kCases) {
        uint32_t base = c.base;
        PaceStep step = Pace(base, c.now, 50, c.frameSkipping);
        EXPECT_EQ(step.ticks, c.ticks) << c.name;
        EXPECT_EQ(step.firstSkipsDrawing, c.firstSkips) << c.name;
        EXPECT_EQ(base, c.newBase) << c.name;
    }
}

TEST(Pacing, SlowFrameIsFollowedByAPromptOne) {
    uint32_t base = 0;
    // From base 0 at time 80 one period is due. The base moves to 50 rather than 80, keeping the
    // phase, so the next tick falls at 100.
    EXPECT_EQ(Pace(base, 80, 50, false).ticks, 1);  // 30 ms late
    EXPECT_EQ(base, 50u);
    EXPECT_EQ(UntilNextTick(base, 80, 50), 20u);  // the next one comes 20 ms later, not 50
    EXPECT_EQ(Pace(base, 100, 50, false).ticks, 1);
    EXPECT_EQ(UntilNextTick(base, 100, 50), 50u);
}

}  // namespace
