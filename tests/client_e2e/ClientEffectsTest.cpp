// The real zn binary against the test shard: a fireball flies from a creature to the player
// and explodes there, a recorded sequence plays its effects one at a time, and a hued effect
// is drawn in its hue's colours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/ClientSession.h"
#include "support/Png.h"

namespace {

struct Shot {
    std::vector<uint32_t> argb;
    int w = 0, h = 0;
    uint32_t At(int x, int y) const { return argb[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF; }
};

bool Load(const std::string& path, Shot& s) { return zntest::LoadPng(path, s.argb, s.w, s.h); }

// Pixels that differ between two shots inside a box.
int Differing(const Shot& a, const Shot& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1 && y < a.h && y < b.h; ++y)
        for (int x = x0; x < x1 && x < a.w && x < b.w; ++x) n += a.At(x, y) != b.At(x, y);
    return n;
}

int Field(const std::string& snapshot, const std::string& key) {
    const size_t at = snapshot.find("\n" + key + "=");
    return at == std::string::npos ? -1 : std::atoi(snapshot.c_str() + at + key.size() + 2);
}

int FieldAfter(const std::string& snapshot, const std::string& key) {
    const size_t at = snapshot.find(" " + key + "=");
    return at == std::string::npos ? -1 : std::atoi(snapshot.c_str() + at + key.size() + 2);
}

// The player (serial 77) stands at 128,132; the creature four cells north-west of it, so the
// fireball flies straight down the middle of the game window.
const std::string kCreature = "mobile 0x00100003 1 124 128 0 Imp\n";

TEST(ClientEffectsTest, AFireballFliesFromACreatureToThePlayerAndExplodes) {
    // 0x70 type 0: source the creature, target the player, graphic 0x36D4, from 124,128,0 to
    // 128,132,0, speed 0, no duration, not backwards, no bounce, turning, exploding.
    const std::string world = kCreature +
        "packet 70 00 00100003 0000004D 36D4 007C 0080 00 0080 0084 00 00 00 00 00 00 01 at=3000\n";
    zntest::ClientSession s("client-effects-fireball");
    ASSERT_TRUE(s.Prepare(world, "PopupHelpEnabled=off\r\n"));
    ASSERT_TRUE(s.Run("until entered the world\nmove 636 476\nwait 2500\nshot\nwait 900\nshot\nwait 250\nshot\n"
                      "wait 4000\nshot\ndump\n",
                      true, 40000))
        << s.Diagnostics();
    const std::string snapshot = s.Snapshot();
    EXPECT_NE(s.ShardLog().find("scenario packet 0x70 (28 bytes)"), std::string::npos) << s.ShardLog();
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();

    // The flight and the explosion at the player were made, and both are over.
    EXPECT_EQ(Field(snapshot, "effects"), 0) << snapshot;
    EXPECT_EQ(FieldAfter(snapshot, "made"), 2) << snapshot;

    Shot before, early, later, after;
    ASSERT_TRUE(Load(s.folder + "/log/ZNShot0.png", before));
    ASSERT_TRUE(Load(s.folder + "/log/ZNShot1.png", early));
    ASSERT_TRUE(Load(s.folder + "/log/ZNShot2.png", later));
    ASSERT_TRUE(Load(s.folder + "/log/ZNShot3.png", after));
    // The column between the creature and the player: the fireball is in it at both times,
    // at different places, and the picture before and after is the same.
    const int x0 = 290, x1 = 350, y0 = 40, y1 = 190;
    EXPECT_GT(Differing(before, early, x0, y0, x1, y1), 20);
    EXPECT_GT(Differing(early, later, x0, y0, x1, y1), 20);
    EXPECT_GT(Differing(before, later, x0, y0, x1, y1), 20);
    EXPECT_LT(Differing(before, after, x0, y0, x1, y1), 10);
}

TEST(ClientEffectsTest, ARecordedPairPlayedTwiceShowsFourEffectsOneAtATime) {
    // 0x7B 0 records; two stationary effects (type 2) of the four-frame spark 0x3728 east of
    // the player, speed 10, 20 updates each; 0x7B 2 plays them twice.
    const std::string world =
        "packet 7B 00 at=1000\n"
        "packet 70 02 00000000 00000000 3728 0082 0084 00 0082 0084 00 0A 14 00 00 00 00 at=1100\n"
        "packet 70 02 00000000 00000000 3728 0083 0083 00 0083 0083 00 0A 14 00 01 00 00 at=1200\n"
        "packet 7B 02 at=1300\n";
    zntest::ClientSession s("client-effects-sequence");
    ASSERT_TRUE(s.Prepare(world, "PopupHelpEnabled=off\r\n"));
    ASSERT_TRUE(s.Run("until entered the world\nwait 7000\ndump\n", true, 40000)) << s.Diagnostics();
    const std::string snapshot = s.Snapshot();
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
    EXPECT_EQ(Field(snapshot, "effects"), 0) << snapshot;
    EXPECT_EQ(FieldAfter(snapshot, "made"), 4) << snapshot;
    EXPECT_EQ(FieldAfter(snapshot, "most"), 1) << snapshot;
}

// The ramp of hue table entry e from the data set's "hues.mul" (8 entries of 88 bytes behind
// a 4-byte header per group; 32 little-endian 5-5-5 colours first).
std::vector<uint16_t> Ramp(const std::string& path, int e) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint16_t> ramp;
    const size_t at = size_t(e / 8) * (4 + 8 * 88) + 4 + size_t(e % 8) * 88;
    for (int l = 0; l < 32 && at + 2 * size_t(l) + 1 < b.size(); ++l)
        ramp.push_back(uint16_t(b[at + 2 * size_t(l)] | b[at + 2 * size_t(l) + 1] << 8));
    return ramp;
}

bool OnRamp(uint32_t rgb, const std::vector<uint16_t>& ramp) {
    const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
    for (uint16_t c : ramp) {
        const int cr = (c >> 10 & 31) * 255 / 31, cg = (c >> 5 & 31) * 255 / 31, cb = (c & 31) * 255 / 31;
        if (std::abs(cr - r) <= 8 && std::abs(cg - g) <= 8 && std::abs(cb - b) <= 8) return true;
    }
    return false;
}

TEST(ClientEffectsTest, AHuedEffectIsDrawnInItsHuesColours) {
    // 0xC0 type 2 at 131,129 (three cells east of the player on screen), graphic 0x3728,
    // speed 10, 60 updates, hue 4 (a green ramp), render mode 0.
    const std::string world =
        "packet C0 02 00000000 00000000 3728 0083 0081 00 0083 0081 00 0A 3C 00 00 00 00 00000004 00000000 "
        "at=1000\n";
    zntest::ClientSession s("client-effects-hue");
    ASSERT_TRUE(s.Prepare(world, "PopupHelpEnabled=off\r\n"));
    ASSERT_TRUE(s.Run("until entered the world\nmove 636 476\nwait 1800\nshot\nwait 10000\nshot\ndump\n", true, 40000))
        << s.Diagnostics();
    const std::string snapshot = s.Snapshot();
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
    EXPECT_EQ(Field(snapshot, "effects"), 0) << snapshot;
    Shot with, without;
    ASSERT_TRUE(Load(s.folder + "/log/ZNShot0.png", with));
    ASSERT_TRUE(Load(s.folder + "/log/ZNShot1.png", without));
    const std::vector<uint16_t> ramp = Ramp(s.folder + "/data/hues.mul", 4);
    ASSERT_EQ(ramp.size(), 32u);
    int changed = 0, onRamp = 0;
    for (int y = 120; y < 330; ++y)
        for (int x = 380; x < 540; ++x)
            if (with.At(x, y) != without.At(x, y)) {
                ++changed;
                onRamp += OnRamp(with.At(x, y), ramp);
            }
    EXPECT_GT(changed, 30);
    EXPECT_EQ(onRamp, changed);
}

}  // namespace
