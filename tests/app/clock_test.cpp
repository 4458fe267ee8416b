// The game clock, the map availability mask and the install folder rule.
#include <gtest/gtest.h>

#include "core/App.h"

TEST(GameClock, TwentySecondsMakeAMinuteAndTheDayWraps) {
    CApp::SetClock(23, 59, 0);
    // Nineteen ticks from 23:59 leave the minute at 59 and the sub-minute at 19, one tick short of
    // a carry.
    for (int s = 0; s < 19; ++s) CApp::AdvanceClock();
    EXPECT_EQ(CApp::clockMinute, 59);
    EXPECT_EQ(CApp::clockSubMinute, 19);
    // The twentieth tick carries the sub-minute into the minute and the minute into the hour, so
    // 23:59 wraps to 00:00.
    CApp::AdvanceClock();
    EXPECT_EQ(CApp::clockHour, 0);
    EXPECT_EQ(CApp::clockMinute, 0);
    EXPECT_EQ(CApp::clockSubMinute, 0);
}

TEST(GameClock, ServerValuesOutOfRangeAreReset) {
    // Each value is past its range (hours 0-23, minutes 0-59, sub-minutes 0-19), and all three
    // read back as zero.
    CApp::SetClock(24, 61, 25);
    EXPECT_EQ(CApp::clockHour, 0);
    EXPECT_EQ(CApp::clockMinute, 0);
    EXPECT_EQ(CApp::clockSubMinute, 0);
}

TEST(MapMask, MapOneFollowsMapZero) {
    // Bit n stands for map n, and map 0 also sets bit 1. For example, {0, 2, 15} gives bits 0, 1,
    // 2 and 15, which is 0x8007.
    struct Case {
        std::vector<unsigned> present;
        uint32_t mask;
    } cases[] = {
        {{0}, 3u},
        {{}, 0u},
        {{1}, 0u},  // a map1 file alone does not make map 1 usable
        {{2}, 4u},
        {{0, 2, 15}, 0x8007u},
    };
    for (const auto& c : cases) {
        auto exists = [&](unsigned n) {
            for (unsigned p : c.present)
                if (p == n) return true;
            return false;
        };
        EXPECT_EQ(CApp::ComputeMapMask(exists), c.mask);
    }
}

TEST(InstallDirectory, CutAfterTheLastSeparator) {
    // The result keeps everything up to and including the last '/' or '\\'. A name with no
    // separator gives an empty string.
    EXPECT_EQ(CApp::InstallDirectoryFrom("/opt/zn/zn"), "/opt/zn/");
    EXPECT_EQ(CApp::InstallDirectoryFrom("C:\\Games\\ZN\\client.exe"), "C:\\Games\\ZN\\");
    EXPECT_EQ(CApp::InstallDirectoryFrom("client.exe"), "");
    EXPECT_EQ(CApp::InstallDirectoryFrom("/data/"), "/data/");
}
