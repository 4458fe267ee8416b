// The hardware report: the facts read from the system texts, the rule that decides whether
// the report is sent again, and the saved copy.
#include <gtest/gtest.h>

#include "net/login/HardwareProfile.h"
#include "platform/Services.h"
#include "platform/Settings.h"

namespace {

// Checks how HardwareReport turns processor and memory text into a HardwareProfile, when two
// profiles count as the same, and how a profile is saved to and loaded from settings. The parsing
// and comparison tests run on plain strings and structs with no services. The save test installs
// only in-memory settings through ScopedServices, so Save and LoadSaved see just that store.
TEST(HardwareProfileTest, ProcessorFactsFromCpuInfo) {
    struct Case {
        const char* text;
        uint8_t type;
        uint16_t clock;
        uint8_t count;
    } cases[] = {
        {"processor\t: 0\ncpu family\t: 6\ncpu MHz\t\t: 700.5\nprocessor\t: 1\ncpu family\t: 6\n", 4, 700, 2},
        {"processor : 0\ncpu family : 5\ncpu MHz : 3400.000\n", 3, 0, 1},  // above 750: 0
        {"processor : 0\ncpu family : 4\n", 2, 0, 1},
        {"processor : 0\ncpu family : 3\ncpu MHz : 33\n", 1, 33, 1},
        {"", 4, 0, 0},
    };
    // The cases show processor count as the number of processor lines, the clock cut to whole MHz
    // (700.5 gives 700), 0 for a missing clock line, and family 6, 5, 4 and 3 mapping to types 4,
    // 3, 2 and 1.
    for (auto& c : cases) {
        HardwareProfile p;
        HardwareReport::ParseCpuInfo(c.text, p);
        EXPECT_EQ(p.processorType, c.type) << c.text;
        EXPECT_EQ(p.processorClock, c.clock) << c.text;
        EXPECT_EQ(p.nProcessors, c.count) << c.text;
    }
}

TEST(HardwareProfileTest, MemoryIsClampedTo16Bits) {
    // 2048000 kB / 1024 is 2000 MB, and 134217728 kB is 131072 MB, which stops at 65535.
    EXPECT_EQ(HardwareReport::ParseMemTotalMB("MemTotal:        2048000 kB\n"), 2000);
    EXPECT_EQ(HardwareReport::ParseMemTotalMB("MemTotal: 134217728 kB\n"), 65535);
    EXPECT_EQ(HardwareReport::ParseMemTotalMB("nothing\n"), 0);
}

TEST(HardwareProfileTest, ClocksAreCloseWithinAQuarterOfTheSmallerLowByte) {
    HardwareProfile a, b;
    a.processorClock = 200;
    b.processorClock = 250;  // 50 <= 200 / 4
    EXPECT_TRUE(HardwareReport::SameProfile(a, b));
    // A gap of 51 exceeds 200 / 4 = 50.
    b.processorClock = 251;
    EXPECT_FALSE(HardwareReport::SameProfile(a, b));
    // 356 has low byte 100, and 110 - 100 = 10 is within 100 / 4 = 25.
    a.processorClock = 256 + 100;  // only the low byte counts
    b.processorClock = 110;
    EXPECT_TRUE(HardwareReport::SameProfile(a, b));
    b = a;
    b.nProcessors = 8;  // not compared
    EXPECT_TRUE(HardwareReport::SameProfile(a, b));
    b.szVideoCardDescrip2 = "other";
    EXPECT_FALSE(HardwareReport::SameProfile(a, b));
    b = a;
    b.timeZoneBias = -60;
    EXPECT_FALSE(HardwareReport::SameProfile(a, b));
}

TEST(HardwareProfileTest, SavedCopyRoundTripsAndMustBeComplete) {
    platform::MemorySettings settings;
    // Only the settings slot is filled, and the clock, dialog and lock slots stay null.
    platform::ScopedServices scope(platform::Services{nullptr, nullptr, &settings, nullptr});
    EXPECT_FALSE(HardwareReport::LoadSaved());
    HardwareProfile p;
    p.processorType = 4;
    p.processorClock = 700;
    p.nProcessors = 8;
    p.szVideoCardDescrip1 = "card";
    p.totalRAMInMB = 4096;
    p.largestPartitionInMB = 65535;
    p.timeZoneBias = -120;
    ASSERT_TRUE(HardwareReport::Save(p));
    EXPECT_EQ(settings.values["HWProfile\\timeZoneBias"], "-120");
    auto back = HardwareReport::LoadSaved();
    ASSERT_TRUE(back);
    EXPECT_TRUE(HardwareReport::SameProfile(p, *back));
    EXPECT_EQ(back->nProcessors, 8);
    // szModemDescrip was left empty, yet its missing key still makes the whole saved copy
    // unusable.
    settings.values.erase("HWProfile\\szModemDescrip");
    EXPECT_FALSE(HardwareReport::LoadSaved());
}

}  // namespace
