// The real zn binary against the test shard: the shard's house (multi 0 of the data set: a
// 5 x 5 floor with walls, a door and a roof) is listed with its pieces and drawn; moved one
// cell east its picture moves 22 pixels right and 22 down. The data set's fence (multi 2,
// nine pieces eastward, radius 9) stays listed 27 cells west of the player and goes at 28.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/ClientSession.h"
#include "support/Png.h"

namespace {

// The player stands at 128,132. The house 5 cells east, moved one cell east after 3 s.
const std::string kWorld =
    "multi 0x40000200 0 133 132 0 move=1,0 at=3000\n"
    "multi 0x40000201 2 101 132 0\n"
    "multi 0x40000202 2 100 132 0\n";

std::string ObjectLine(const std::string& snapshot, const std::string& serial) {
    const size_t at = snapshot.find("serial=" + serial);
    return at == std::string::npos ? std::string() : snapshot.substr(at, snapshot.find('\n', at) - at);
}

TEST(ClientMultiTest, AHouseIsListedDrawnAndMovedWithItsPieces) {
    zntest::ClientSession s("client-multi");
    ASSERT_TRUE(s.Prepare(kWorld, "PopupHelpEnabled=off\r\n"));
    ASSERT_TRUE(s.Run("until entered the world\nmove 636 476\nwait 1500\nshot\ndump\nwait 3000\nshot\n", false));
    ASSERT_TRUE(s.zn->WaitForOutput("ClientHooks::Screenshot: saved", 40000, 2)) << s.Diagnostics();
    const std::string snapshot = s.Snapshot();
    EXPECT_NE(s.ShardLog().find("0x40000200 moves to 134,132,0"), std::string::npos) << s.ShardLog();
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();

    // 5 x 5 floor less the object's own cell, 16 wall or door pieces, 25 roof pieces.
    const std::string house = ObjectLine(snapshot, "0x40000200");
    EXPECT_NE(house.find("x=133 y=132 z=0"), std::string::npos) << house;
    EXPECT_NE(house.find("multi=0 components=65 shown=65 radius=2"), std::string::npos) << house;
    const std::string nearFence = ObjectLine(snapshot, "0x40000201");
    // Its pieces stand 18 to 26 cells away: only the farthest east is in view.
    EXPECT_NE(nearFence.find("multi=2 components=9 shown=1 radius=9"), std::string::npos) << snapshot;
    EXPECT_EQ(ObjectLine(snapshot, "0x40000202"), "") << snapshot;

    // The house's roof, around its centre, seen 22 pixels right and down after the move. The
    // player's foot is drawn at (320, 237); the house's centre cell 5 east is 110 right and
    // 110 down of it, the roof 20 units (80 pixels) higher.
    std::vector<uint32_t> before, after;
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    ASSERT_TRUE(zntest::LoadPng(s.folder + "/log/ZNShot0.png", before, w1, h1));
    ASSERT_TRUE(zntest::LoadPng(s.folder + "/log/ZNShot1.png", after, w2, h2));
    ASSERT_TRUE(w1 == w2 && h1 == h2 && w1 >= 640 && h1 >= 480);
    auto at = [&](const std::vector<uint32_t>& img, int x, int y) { return img[size_t(y) * size_t(w1) + size_t(x)]; };
    int same = 0, total = 0;
    for (int y = 267 - 20; y < 267 + 20; ++y)
        for (int x = 430 - 30; x < 430 + 30; ++x) {
            ++total;
            same += at(before, x, y) == at(after, x + 22, y + 22);
        }
    EXPECT_GE(same * 10, total * 9) << same << " of " << total;
    // Around the whole house the picture changed (its edges moved), while the player's corner
    // of the view stayed as it was.
    int changed = 0, area = 0, changedElsewhere = 0;
    for (int y = 140; y < 460; ++y)
        for (int x = 300; x < 600; ++x) {
            ++area;
            changed += at(before, x, y) != at(after, x, y);
        }
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 180; ++x) changedElsewhere += at(before, x, y) != at(after, x, y);
    EXPECT_GT(changed, area / 20) << changed << " of " << area;
    EXPECT_EQ(changedElsewhere, 0);
}

}  // namespace

namespace {

// 0x99 one second after the entry: type 1, cursor 7, flags 0, eleven unused bytes, multi 0
// (the house: 67 entries, the first at its own cell), x offset 1, y offset 0, z offset 3.
const std::string kPlacementWorld =
    "packet 99 01 00000007 00 0000000000000000000000 0000 0001 0000 0003 at=1000\n";

TEST(ClientMultiTest, ThePlacementCursorShowsTheHouseAtTheCursorCellAndAnswersWithTheCell) {
    zntest::ClientSession s("client-multi-preview");
    ASSERT_TRUE(s.Prepare(kPlacementWorld, "PopupHelpEnabled=off\r\n"));
    // The cell two east of the player (128,132) is drawn around (364, 281).
    ASSERT_TRUE(s.Run("until entered the world\nwait 2500\nmove 364 281\nwait 400\ndump\nwait 1500\n"
                      "click\nwait 1000\ndump\n"));
    const std::string placing = s.Snapshot();
    ASSERT_TRUE(s.zn->WaitForOutput("ClientHooks::DumpWorld: wrote ", 40000, 2)) << s.Diagnostics();
    const std::string placed = s.Snapshot();
    const std::string log = s.ShardLog();
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();

    EXPECT_NE(placing.find("targeting=1 cursor=0x00000007 target_type=1"), std::string::npos) << placing;
    // Every entry of the record, the first at the cursor cell less the x offset, raised by the
    // z offset above the ground.
    EXPECT_NE(placing.find("preview=67 first=129,132,3\n"), std::string::npos) << placing;
    // The choice is the cell under the preview, and the preview goes with the cursor.
    EXPECT_NE(log.find("decoded 0x6C type=1 cursor=0x00000007 flags=0 serial=0x00000000 x=130 y=132"),
              std::string::npos)
        << log;
    EXPECT_NE(placed.find("targeting=0 "), std::string::npos) << placed;
    EXPECT_NE(placed.find("preview=0 "), std::string::npos) << placed;
}

}  // namespace
