// The real zn binary against the test shard: at global light 0 the picture is the one the
// world paints; at light 31 the far corners of the view go dark while the lamp post next to
// the start keeps its surroundings lit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ClientSession.h"
#include "support/Png.h"

namespace {

int Brightness(uint32_t argb) { return int((argb >> 16) & 0xFF) + int((argb >> 8) & 0xFF) + int(argb & 0xFF); }

TEST(ClientLightTest, NightDarkensTheViewButNotAroundTheLamp) {
    zntest::ClientSession s("client-light");
    ASSERT_TRUE(s.Prepare("light 0\nlight 31 at=2\n", "PopupHelpEnabled=off\r\n"));
    ASSERT_TRUE(s.Run("until entered the world\nmove 636 476\nwait 1500\nshot\nwait 2500\nshot\ndump\n", false));
    ASSERT_TRUE(s.zn->WaitForOutput("ClientHooks::Screenshot: saved", 40000, 2)) << s.Diagnostics();
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
    EXPECT_NE(s.Snapshot().find("\nlight=31\n"), std::string::npos) << s.Snapshot();

    std::vector<uint32_t> day, night;
    int w = 0, h = 0, w2 = 0, h2 = 0;
    ASSERT_TRUE(zntest::LoadPng(s.folder + "/log/ZNShot0.png", day, w, h));
    ASSERT_TRUE(zntest::LoadPng(s.folder + "/log/ZNShot1.png", night, w2, h2));
    ASSERT_TRUE(w == w2 && h == h2 && w >= 640 && h >= 480);
    auto mean = [&](const std::vector<uint32_t>& img, int x0, int y0, int x1, int y1) {
        long sum = 0, n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n) sum += Brightness(img[size_t(y) * size_t(w) + size_t(x)]);
        return double(sum) / double(n);
    };
    // A far corner: almost black at night.
    const double farDay = mean(day, 0, 0, 80, 60), farNight = mean(night, 0, 0, 80, 60);
    EXPECT_LT(farNight, farDay * 0.15) << farDay << " -> " << farNight;
    // Around the lamp post's foot (its cell's centre at about (318, 150)): lit, many times
    // brighter than the dark.
    const double lampDay = mean(day, 310, 142, 326, 158), lampNight = mean(night, 310, 142, 326, 158);
    EXPECT_GT(lampNight, lampDay * 0.4) << lampDay << " -> " << lampNight;
    EXPECT_GT(lampNight, farNight * 5) << farNight << " / " << lampNight;
}

}  // namespace
