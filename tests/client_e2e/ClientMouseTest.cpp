// The real zn binary against the test shard, driven by the mouse: a click on the guard asks
// for his name once and a double click uses him once without asking; the gold
// pile dragged onto the player is picked up and dropped into the backpack; a target request
// is answered with the clicked mobile, and Escape cancels the next one.
//
// Screen points: the player's foot is drawn at (320, 237) of the 640 x 480 game window; a
// cell (dx, dy) away has its foot at (320 + 22 (dx - dy), 237 + 22 (dx + dy)). People are
// drawn with their body 24-48 pixels above the foot; the coin pile's front coin is solid 7
// pixels above the bottom of its 24-pixel image, whose bottom lies 24 pixels below the foot.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "support/ClientSession.h"
#include "support/Png.h"

namespace {

// The guard stands 3 cells west and 2 south of the start (foot at (210, 215)); the gold lies
// 2 cells east (foot at (364, 281)).
const std::string kWorld =
    "mobile 0x00100003 400 125 134 0 Tomas_the_Guard direction=2\n"
    "ground 0x4F000001 0x0EED 130 132 0 amount=500\n";
constexpr const char* kGuardPoint = "210 180";
constexpr const char* kGoldPoint = "363 298";
constexpr const char* kPlayerPoint = "320 202";

class ClientMouseTest : public ::testing::Test {
protected:
    // Runs the client with the world and the input lines (after the world entry) until the
    // script's last line has run; returns the shard's log.
    std::string Run(const std::string& world, const std::string& input) {
        // No name requests of the client's own for the mobiles it sees: every 0x09 is a click.
        EXPECT_TRUE(s.Prepare(world, "ShowIncomingNames=off\r\nPopupHelpEnabled=off\r\n"));
        EXPECT_TRUE(s.Run("until entered the world\nwait 1500\n" + input + "wait 1500\ndump\n", true, 40000))
            << s.Diagnostics();
        // The data set has every cursor image: the client draws its own cursor.
        EXPECT_EQ(s.ClientOutput().find("the system cursor is shown"), std::string::npos) << s.ClientOutput();
        const std::string log = s.ShardLog();
        EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
        return log;
    }

    static int Count(const std::string& log, const std::string& pattern) {
        const std::regex re(pattern);
        return int(std::distance(std::sregex_iterator(log.begin(), log.end(), re), std::sregex_iterator()));
    }

    zntest::ClientSession s{"client-mouse"};
};

TEST_F(ClientMouseTest, AClickOnTheGuardLooksOnce) {
    const std::string log = Run(kWorld, std::string("move ") + kGuardPoint + "\nwait 200\nclick\nwait 1500\n");
    EXPECT_EQ(Count(log, "decoded 0x09 serial=0x00100003"), 1) << log;
    EXPECT_EQ(Count(log, "decoded 0x06 "), 0) << log;
}

TEST_F(ClientMouseTest, ADoubleClickOnTheGuardUsesHimOnceAndNeverLooks) {
    const std::string log = Run(kWorld, std::string("move ") + kGuardPoint + "\nwait 200\ndclick\nwait 1500\n");
    EXPECT_EQ(Count(log, "decoded 0x06 serial=0x00100003"), 1) << log;
    EXPECT_EQ(Count(log, "decoded 0x09 "), 0) << log;
}

TEST_F(ClientMouseTest, TheGoldDraggedOntoThePlayerGoesIntoTheBackpack) {
    const std::string log = Run(kWorld, std::string("press L ") + kGoldPoint + "\nwait 100\nmove 380 300\nwait 300\n" +
                                            "move " + kPlayerPoint + "\nwait 300\nrelease L " + kPlayerPoint + "\n");
    const size_t pick = log.find("decoded 0x07 serial=0x4F000001");
    ASSERT_NE(pick, std::string::npos) << log;
    const size_t drop = log.find("decoded 0x08 serial=0x4F000001 x=65535 y=65535 z=0 container=0x0000004D");
    ASSERT_NE(drop, std::string::npos) << log;
    EXPECT_LT(pick, drop);
    EXPECT_EQ(Count(log, "decoded 0x08 "), 1) << log;
}

TEST_F(ClientMouseTest, ATargetIsAnsweredWithTheClickedGuardAndEscapeCancelsTheNext) {
    const std::string world = kWorld + "target at=1000 type=0 id=5 flags=0\ntarget at=3500 type=1 id=6 flags=0\n";
    const std::string log =
        Run(world, std::string("move ") + kGuardPoint + "\nwait 200\nclick\nwait 2500\nkey Escape\nwait 300\n");
    EXPECT_EQ(Count(log, "decoded 0x6C type=0 cursor=0x00000005 flags=0 serial=0x00100003 x=125 y=134 z=0 "
                         "graphic=0x0190"),
              1)
        << log;
    EXPECT_EQ(Count(log, "decoded 0x6C type=0 cursor=0x00000006 flags=0 serial=0x00000000 x=65535 y=65535 z=0 "
                         "graphic=0x0000"),
              1)
        << log;
    // The target took the click: no look.
    EXPECT_EQ(Count(log, "decoded 0x09 "), 0) << log;
}

// The pixel of a screenshot, and whether it is the colour of 5-bit channels (r, g, b).
bool ShowsColour(const std::vector<uint32_t>& argb, int width, int x, int y, int r, int g, int b) {
    const uint32_t p = argb[size_t(y) * size_t(width) + size_t(x)];
    auto near = [](int got, int five) { return std::abs(got - (five << 3 | five >> 2)) <= 8; };
    return near(int(p >> 16 & 0xFF), r) && near(int(p >> 8 & 0xFF), g) && near(int(p & 0xFF), b);
}

TEST_F(ClientMouseTest, TheCursorIsDrawnIntoThePictureAsTheArrowTowardsItFromThePlayer) {
    // At (200, 150) the cursor is near the player up and to the left: the walking arrow of
    // direction 7 (hot spot at its tip, (6, 6) of the image), drawn in the peace colour
    // (30, 28, 20) along the diagonal; at (400, 400) it is far below and right: the running
    // arrow of direction 4, tip (16, 30), its shaft straight up from the tip.
    Run(kWorld, "move 200 150\nwait 300\nshot\nwait 500\nmove 400 400\nwait 300\nshot\nwait 500\n");
    std::vector<uint32_t> first, second;
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    ASSERT_TRUE(zntest::LoadPng(s.folder + "/log/ZNShot0.png", first, w1, h1));
    ASSERT_TRUE(zntest::LoadPng(s.folder + "/log/ZNShot1.png", second, w2, h2));
    ASSERT_EQ(w1, 640);
    ASSERT_EQ(w2, 640);
    EXPECT_TRUE(ShowsColour(first, w1, 205, 155, 30, 28, 20));
    EXPECT_FALSE(ShowsColour(second, w2, 205, 155, 30, 28, 20));
    EXPECT_TRUE(ShowsColour(second, w2, 400, 393, 30, 28, 20));
    EXPECT_FALSE(ShowsColour(first, w1, 400, 393, 30, 28, 20));
}

}  // namespace
