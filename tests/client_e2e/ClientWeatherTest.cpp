// The real zn binary against the test shard: the shard's weather packet starts rain with the
// message "It begins to rain.", the drops are drawn over the world as their 3 x 3 image, and
// the shard placing the player again (0x20) ends the weather.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ClientSession.h"
#include "support/Png.h"

namespace {

// Rain with count 10 (0x65: kind 0, count 10, temperature 20) one second after the entry;
// three seconds later 0x20 places the player where it stands: serial 77, body 400, hue 0,
// flags 0, x 128, y 132, direction 0, z 0.
const std::string kWorld =
    "weather 0 10 20 at=1000\n"
    "packet 20 0000004D 0190 00 0000 00 0080 0084 0000 00 00 at=4000\n";

// The rain drop's image: A B B / A B A / B B A, with B pure blue.
int CountDrops(const std::vector<uint32_t>& argb, int w, int h) {
    int drops = 0;
    for (int y = 0; y + 3 <= h; ++y)
        for (int x = 0; x + 3 <= w; ++x) {
            auto at = [&](int dx, int dy) { return argb[size_t(y + dy) * size_t(w) + size_t(x + dx)] & 0xFFFFFF; };
            const uint32_t a = at(0, 0), b = at(1, 0);
            if (a == b || (b & 0xFFFF00) != 0 || (b & 0xFF) < 0xF0) continue;
            if (at(2, 0) == b && at(0, 1) == a && at(1, 1) == b && at(2, 1) == a && at(0, 2) == b && at(1, 2) == b &&
                at(2, 2) == a)
                ++drops;
        }
    return drops;
}

TEST(ClientWeatherTest, RainShowsItsDropsAndItsMessageAndEndsWhenThePlayerIsPlacedAgain) {
    zntest::ClientSession s("client-weather");
    ASSERT_TRUE(s.Prepare(kWorld, "PopupHelpEnabled=off\r\n"));
    ASSERT_TRUE(s.Run("until entered the world\nmove 636 476\nwait 300\nshot\nwait 2500\nshot\ndump\n"
                      "wait 2500\ndump\n",
                      false));
    ASSERT_TRUE(s.zn->WaitForOutput("ClientHooks::DumpWorld: wrote ", 40000, 2)) << s.Diagnostics();
    const std::string last = s.Snapshot();
    EXPECT_NE(s.ShardLog().find("scenario packet 0x65 (4 bytes)"), std::string::npos) << s.ShardLog();
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();

    std::vector<uint32_t> before, raining;
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    ASSERT_TRUE(zntest::LoadPng(s.folder + "/log/ZNShot0.png", before, w1, h1));
    ASSERT_TRUE(zntest::LoadPng(s.folder + "/log/ZNShot1.png", raining, w2, h2));
    EXPECT_EQ(CountDrops(before, w1, h1), 0);
    // Ten drops stay once the first 23 have thinned out; a few may overlap.
    EXPECT_GE(CountDrops(raining, w2, h2), 6);

    // After the player was placed again: no weather and no particles.
    EXPECT_NE(last.find("weather=255 intensity="), std::string::npos) << last;
    EXPECT_NE(last.find(" particles=0 "), std::string::npos) << last;
    EXPECT_EQ(last.find("gump=ParticleGump"), std::string::npos) << last;
    // The journal kept the message.
    EXPECT_NE(last.find("It begins to rain."), std::string::npos) << last;
}

}  // namespace
