// The real zn opens the backpack the shard describes (0x24 and 0x3C): the window lists its
// serial in the snapshot and the screenshot shows the pile of coins twice and the bag at
// the positions the shard gave; the bag opens in a window of its own; the coins dragged into
// it go out as a pick-up and a drop naming the bag and a place in its item area; a right
// click closes it. A trade offered by a creature of the ignore list is refused at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ClientSession.h"
#include "support/Png.h"

namespace {

// The character of the account is serial 77: its items are 0x40000000 | 77 << 4 | number.
constexpr uint32_t kBackpack = 0x400004D1, kCoins = 0x400004D7, kBag = 0x400004D8;

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// The snapshot's gump line of a serial, or "".
std::string GumpLine(const std::string& snapshot, uint32_t serial) {
    const std::string key = "serial=" + Hex(serial);
    for (size_t at = snapshot.find("gump="); at != std::string::npos; at = snapshot.find("gump=", at + 1)) {
        const std::string line = snapshot.substr(at, snapshot.find('\n', at) - at);
        if (line.find(key) != std::string::npos) return line;
    }
    return "";
}

int Field(const std::string& line, const std::string& name) {
    const size_t at = line.find(" " + name + "=");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + name.size() + 2);
}

// The pixel of a screenshot is the colour of 5-bit channels (r, g, b).
bool ShowsColour(const std::vector<uint32_t>& argb, int width, int x, int y, int r, int g, int b) {
    const uint32_t p = argb[size_t(y) * size_t(width) + size_t(x)];
    auto near = [](int got, int five) { return std::abs(got - (five << 3 | five >> 2)) <= 8; };
    return near(int(p >> 16 & 0xFF), r) && near(int(p >> 8 & 0xFF), g) && near(int(p & 0xFF), b);
}

TEST(ClientContainerTest, TheBackpackOpensAndCoinsDragIntoTheBag) {
    zntest::ClientSession s("client-container");
    // 25 coins of the graphic without amount images: a pile, drawn twice.
    ASSERT_TRUE(s.Prepare("carry 7 0x0EEE 60 80 amount=25\ncarry 8 0x0E76 120 90\n"));
    // F6 is the macro that opens the backpack (0x06 with its serial). The backpack window
    // opens at (32, 32) (the first step of the cascade) and the bag's at (48, 48), over it:
    // the bag's window is moved aside by pressing its empty space, then the coins are dragged
    // from the backpack into it and a right click closes it.
    ASSERT_TRUE(s.Run("until entered the world\nwait 500\nkey F6\nwait 1200\nmove 636 476\nshot\ndump\n"
                      "move 166 127\ndclick\nwait 1200\n"
                      "press L 220 60\nmove 300 70\nmove 400 80\nrelease L 470 80\nwait 300\ndump\n"
                      "press L 98 126\nmove 110 126\nmove 200 126\nmove 380 140\nrelease L 380 140\nwait 1200\n"
                      "press R 380 140\nrelease R 380 140\nwait 600\ndump\nwait 100000\n"))
        << s.Diagnostics();
    const std::string first = s.Snapshot();
    const std::string pack = GumpLine(first, kBackpack);
    ASSERT_NE(pack, "") << s.Diagnostics();
    EXPECT_NE(pack.find("gump=CContainerGump"), std::string::npos) << pack;
    EXPECT_EQ(Field(pack, "x"), 32);
    EXPECT_EQ(Field(pack, "y"), 32);

    // The coins at (60, 80) of the window: the copy at (+5, +5) alone reaches screen
    // (115, 131), the last coin (18, 14) of its image. The bag at (120, 90): its flap
    // (11..18, 3..8) and its seam (row 14).
    std::vector<uint32_t> shot;
    int w = 0, h = 0;
    ASSERT_TRUE(zntest::LoadPng(s.folder + "/log/ZNShot0.png", shot, w, h));
    EXPECT_TRUE(ShowsColour(shot, w, 32 + 60 + 5 + 18, 32 + 80 + 5 + 14, 30, 24, 4));
    EXPECT_TRUE(ShowsColour(shot, w, 32 + 60 + 6, 32 + 80 + 14, 30, 24, 4));
    EXPECT_TRUE(ShowsColour(shot, w, 32 + 120 + 14, 32 + 90 + 5, 12, 7, 3));
    EXPECT_TRUE(ShowsColour(shot, w, 32 + 120 + 14, 32 + 90 + 14, 8, 5, 2));

    // Pressing the bag window's empty space and moving by (250, 20) took it along.
    ASSERT_TRUE(s.zn->WaitForOutput("ClientHooks::DumpWorld: wrote ", 20000, 2)) << s.Diagnostics();
    const std::string moved = GumpLine(s.Snapshot(), kBag);
    EXPECT_EQ(Field(moved, "x"), 48 + 250) << moved;
    EXPECT_EQ(Field(moved, "y"), 48 + 20) << moved;

    ASSERT_TRUE(s.zn->WaitForOutput("ClientHooks::DumpWorld: wrote ", 20000, 3)) << s.Diagnostics();
    const std::string log = s.ShardLog();
    const size_t pick = log.find("decoded 0x07 serial=" + Hex(kCoins) + " amount=25");
    // Dropped at (380, 140) over the bag's window moved to (298, 68): the 24 x 20 image
    // centred on (82, 72) is (70, 62), inside the item area of art 61 (29, 34, 137, 128).
    const size_t drop = log.find("decoded 0x08 serial=" + Hex(kCoins) + " x=70 y=62 z=0 container=" + Hex(kBag));
    ASSERT_NE(pick, std::string::npos) << log;
    ASSERT_NE(drop, std::string::npos) << log;
    EXPECT_LT(pick, drop);
    EXPECT_NE(log.find(Hex(kCoins) + " put in " + Hex(kBag) + " at 70,62"), std::string::npos) << log;

    // The bag's window was open (and moved) before the right click, and is gone after it.
    const std::string last = s.Snapshot();
    EXPECT_EQ(GumpLine(last, kBag), "") << last;
    EXPECT_NE(GumpLine(last, kBackpack), "") << last;
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
}

TEST(ClientContainerTest, ATradeFromAnIgnoredCreatureIsRefusedWithoutAWindow) {
    zntest::ClientSession s("client-trade");
    // 0x123 is on the data set's ignore list. The offer: action 0, partner, the two trade
    // containers, no name (17 bytes).
    ASSERT_TRUE(s.Prepare("mobile 0x123 400 129 133 0 Loudmouth\n"
                          "packet 6F 0011 00 00000123 40000AAA 40000BBB 00 at=800\n"));
    ASSERT_TRUE(s.Run("until entered the world\nwait 2000\ndump\nwait 100000\n")) << s.Diagnostics();
    const std::string log = s.ShardLog();
    EXPECT_NE(log.find("decoded 0x6F action=1 container=0x40000AAA value=0"), std::string::npos) << log;
    EXPECT_EQ(s.Snapshot().find("CTradeGump"), std::string::npos) << s.Snapshot();
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
}

}  // namespace
