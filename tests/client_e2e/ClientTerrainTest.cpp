// The real zn binary against the test shard, looking at the rock knoll of the generated
// world north-west of the start: its ground is drawn as shaded, textured triangles with no
// gap anywhere inside its outline, and the slope facing screen-left is brighter than the
// one facing screen-right.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/ClientSession.h"
#include "support/Png.h"

namespace {

// The knoll: the peak (122, 134) at height 20, the eight points around it at 9, the ring of
// points around those at 0. The player stands at (128, 132, 0).
constexpr int kPlayerX = 128, kPlayerY = 132;
constexpr int kPeakX = 122, kPeakY = 134;

// The game-window pixel of map point (x, y) at height z, for the player standing at the start
// in a 640 x 480 window: the camera puts the player's foot point (22 c + 1, 22 s + 20) at
// (320, 237), and a cell's top corner is drawn at (22 c, 22 s - 4 z - 1) in world pixels,
// c = x - y (plus the map width) and s = x + y.
struct Point {
    int x, y;
};
Point Screen(int x, int y, int z) {
    const int dc = (x - y) - (kPlayerX - kPlayerY), ds = (x + y) - (kPlayerX + kPlayerY);
    return {22 * dc - 1 + 320, 22 * ds - 4 * z - 1 - 20 + 237};
}

struct Shot {
    std::vector<uint32_t> argb;
    int w = 0, h = 0;
    uint32_t At(int x, int y) const { return argb[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF; }
    int Brightness(int x, int y) const {
        const uint32_t p = At(x, y);
        return int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
    }
    double MeanBrightness(Point c, int radius) const {
        double sum = 0;
        int n = 0;
        for (int y = c.y - radius; y <= c.y + radius; ++y)
            for (int x = c.x - radius; x <= c.x + radius; ++x) sum += Brightness(x, y), ++n;
        return sum / n;
    }
};

// Inside the diamond a, b, c, d (top, right, bottom, left), by at least `margin` pixels.
bool Inside(Point p, Point top, Point right, Point bottom, Point left, int margin) {
    auto side = [&](Point a, Point b) {
        // Distance-like value of p to the line a-b, positive inside (the corners go clockwise
        // on screen).
        const long cross = long(b.x - a.x) * (p.y - a.y) - long(b.y - a.y) * (p.x - a.x);
        const double length = std::sqrt(double(b.x - a.x) * (b.x - a.x) + double(b.y - a.y) * (b.y - a.y));
        return cross / length;
    };
    return side(top, right) > margin && side(right, bottom) > margin && side(bottom, left) > margin &&
           side(left, top) > margin;
}

TEST(ClientTerrainTest, TheKnollIsDrawnWithoutGapsAndLitFromTheLeft) {
    zntest::ClientSession s("client-terrain");
    ASSERT_TRUE(s.Prepare("# no scenario objects\n", "PopupHelpEnabled=off\r\n"));
    ASSERT_TRUE(s.Run("until entered the world\nmove 636 476\nwait 1500\nshot\nwait 300\ndump\n", true, 40000))
        << s.Diagnostics();
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
    Shot shot;
    ASSERT_TRUE(zntest::LoadPng(s.folder + "/log/ZNShot0.png", shot.argb, shot.w, shot.h));
    ASSERT_GE(shot.w, 640);
    ASSERT_GE(shot.h, 480);

    // The outline: the ring of points at height 0 two cells from the peak. Everything inside
    // is ground (no object stands there), and no shade of the ground textures is black: a
    // black pixel is a gap between triangles that nothing was drawn into.
    const Point top = Screen(kPeakX - 2, kPeakY - 2, 0), right = Screen(kPeakX + 2, kPeakY - 2, 0),
                bottom = Screen(kPeakX + 2, kPeakY + 2, 0), left = Screen(kPeakX - 2, kPeakY + 2, 0);
    int inside = 0, gaps = 0;
    std::string where;
    for (int y = top.y; y <= bottom.y; ++y)
        for (int x = left.x; x <= right.x; ++x) {
            if (!Inside({x, y}, top, right, bottom, left, 1)) continue;
            ++inside;
            if (shot.At(x, y) == 0) {
                if (++gaps <= 10) where += " " + std::to_string(x) + "," + std::to_string(y);
            }
        }
    EXPECT_GT(inside, 5000);
    EXPECT_EQ(gaps, 0) << "black pixels at" << where;

    // The peak is drawn at its height: its top corner lies 80 pixels above the ground's, and
    // the ground there is not black.
    const Point peak = Screen(kPeakX, kPeakY, 20);
    EXPECT_NE(shot.At(peak.x, peak.y + 3), 0u);

    // The shoulder points left and right of the peak on screen: the slope facing left takes
    // level 0 there, the one facing right level 15 (17 / 32 of the texel).
    const Point leftShoulder = Screen(kPeakX - 1, kPeakY + 1, 9), rightShoulder = Screen(kPeakX + 1, kPeakY - 1, 9);
    const double lit = shot.MeanBrightness({leftShoulder.x + 6, leftShoulder.y}, 3);
    const double shaded = shot.MeanBrightness({rightShoulder.x - 6, rightShoulder.y}, 3);
    EXPECT_GT(lit, shaded * 1.4) << "left " << lit << " right " << shaded;
}

}  // namespace
