// The real zn against the test shard: double-clicking the player opens the paperdoll, whose
// worn items show in their hues and can be dragged off; another mobile's items cannot. Status
// bars torn off mobiles ask for the status, show the hits as the fill's width, and tell the
// server when they close; a party's members get their bars.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "render/HueManager.h"
#include "support/ClientSession.h"
#include "support/Png.h"

namespace {

// The player (serial 77) stands at the view's centre; the guard 3 cells west, 2 south.
constexpr const char* kPlayerPoint = "320 202";
constexpr const char* kGuardPoint = "210 180";
const std::string kConfig = "ShowIncomingNames=off\r\nPopupHelpEnabled=off\r\n";
const std::string kWorld =
    "wear 7 0x0F61 1\n"
    "wear 8 0x1F03 22 hue=0x0480\n"
    "mobile 0x00100003 400 125 134 0 Tomas_the_Guard direction=2\n"
    "equip 0x00100003 0x4F000103 0x0F61 1\n";
// The paperdoll stands at the screen's right edge (640 - 262, 0); its figure at (8, 19).
// The generated robe image fills (60, 46)-(120, 226) with grey level 12, the sword is a line
// at x 130 from y 60 to 170.
constexpr int kDollX = 378, kDollY = 0, kFigureX = 8, kFigureY = 19;
constexpr int kRobeX = kDollX + kFigureX + 90, kRobeY = kDollY + kFigureY + 120;
constexpr int kSwordX = kDollX + kFigureX + 130, kSwordY = kDollY + kFigureY + 100;
constexpr uint32_t kSwordSerial = 0x40000000u | 77u << 4 | 7u;

std::string Point(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

uint32_t Pixel(const std::vector<uint32_t>& argb, int width, int x, int y) {
    return argb[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF;
}
// Whether a screenshot pixel shows a 5-5-5 colour (each channel within one step).
bool Shows(uint32_t pixel, uint16_t c) {
    auto near = [](uint32_t got, int five) { return std::abs(int(got & 0xFF) - (five << 3)) <= 8; };
    return near(pixel >> 16, c >> 10 & 31) && near(pixel >> 8, c >> 5 & 31) && near(pixel, c & 31);
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::vector<std::string> GumpLines(const std::string& snapshot, const std::string& type) {
    std::vector<std::string> out;
    std::istringstream in(snapshot);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("gump=", 0) == 0 && line.find("type=\"" + type + "\"") != std::string::npos)
            out.push_back(line);
    return out;
}

int Field(const std::string& line, const std::string& name) {
    const size_t at = line.find(" " + name + "=");
    return at == std::string::npos ? -1 : std::stoi(line.substr(at + name.size() + 2));
}

// A press, a drag in steps and a release.
std::string Drag(int fromX, int fromY, int toX, int toY) {
    return "press L " + Point(fromX, fromY) + "\nwait 100\nmove " + Point(fromX + 8, fromY + 8) + "\nwait 100\nmove " +
           Point((fromX + toX) / 2, (fromY + toY) / 2) + "\nwait 100\nmove " + Point(toX, toY) + "\nwait 300\nrelease L " +
           Point(toX, toY) + "\nwait 800\n";
}

TEST(ClientPaperdollTest, TheOwnPaperdollShowsTheRobeInItsHueAndGivesUpTheSword) {
    zntest::ClientSession s("client-doll");
    ASSERT_TRUE(s.Prepare(kWorld, kConfig));
    ASSERT_TRUE(s.Run(std::string("until entered the world\nwait 1500\nmove ") + kPlayerPoint +
                      "\nwait 200\ndclick\nwait 1500\nmove 636 476\nwait 300\nshot\nwait 300\n" +
                      Drag(kSwordX, kSwordY, 300, 300) + "dump\n"))
        << s.Diagnostics();
    const std::string log = s.ShardLog();
    // The player's own paperdoll is asked for with bit 31 and comes with 0x88.
    EXPECT_NE(log.find("decoded 0x06 serial=0x8000004D"), std::string::npos) << log;
    EXPECT_NE(log.find("paperdoll of the player"), std::string::npos) << log;
    const std::vector<std::string> dolls = GumpLines(s.Snapshot(), "paperdoll gump");
    ASSERT_EQ(dolls.size(), 1u) << s.Snapshot();
    EXPECT_EQ(Field(dolls[0], "x"), kDollX);
    EXPECT_EQ(Field(dolls[0], "y"), kDollY);
    EXPECT_NE(dolls[0].find("serial=0x0000004D"), std::string::npos) << dolls[0];

    // The robe's grey level 12 is drawn in hue 0x480 (table entry 0x47F), as the client's
    // own hue table has it.
    std::ifstream hues(s.folder + "/data/hues.mul", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(hues)), std::istreambuf_iterator<char>());
    ASSERT_GT(HueManager::Load(bytes.data(), bytes.size()), 0x480);
    std::vector<uint32_t> shot;
    int w = 0, h = 0;
    ASSERT_TRUE(zntest::LoadPng(s.folder + "/log/ZNShot0.png", shot, w, h));
    ASSERT_EQ(w, 640);
    EXPECT_TRUE(Shows(Pixel(shot, w, kRobeX, kRobeY), HueManager::Ramp(0x47F)[12]))
        << std::hex << Pixel(shot, w, kRobeX, kRobeY) << " " << HueManager::Ramp(0x47F)[12];

    // Dragging the sword off picks it up.
    EXPECT_NE(log.find("decoded 0x07 serial=0x" + [] {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08X", kSwordSerial);
        return std::string(hex);
    }()), std::string::npos) << log;
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
}

TEST(ClientPaperdollTest, TheGuardsItemsCannotBeDraggedOffItsPaperdoll) {
    zntest::ClientSession s("client-doll-guard");
    ASSERT_TRUE(s.Prepare(kWorld, kConfig));
    ASSERT_TRUE(s.Run(std::string("until entered the world\nwait 1500\nmove ") + kGuardPoint +
                      "\nwait 200\ndclick\nwait 1500\n" + Drag(kSwordX, kSwordY, 300, 300) + "dump\n"))
        << s.Diagnostics();
    const std::string log = s.ShardLog();
    EXPECT_NE(log.find("decoded 0x06 serial=0x00100003"), std::string::npos) << log;
    const std::vector<std::string> dolls = GumpLines(s.Snapshot(), "paperdoll gump");
    ASSERT_EQ(dolls.size(), 1u) << s.Snapshot();
    EXPECT_NE(dolls[0].find("serial=0x00100003"), std::string::npos) << dolls[0];
    EXPECT_EQ(Count(log, "decoded 0x07 "), 0u) << log;
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
}

// The fill of the hits bar: the run of the blue fill colour from the bar's left end.
int FillRun(const std::vector<uint32_t>& shot, int width, int barX, int barY) {
    const uint16_t blue = uint16_t(4 << 10 | 8 << 5 | 28);
    int n = 0;
    while (n < 109 && Shows(Pixel(shot, width, barX + 34 + n, barY + 12 + 5), blue)) ++n;
    return n;
}

TEST(ClientPaperdollTest, ThePlayersBarShowsTheHitsAsTheFillWidthAndGrowsWithRegeneration) {
    zntest::ClientSession s("client-status");
    // Strength 30: 20 of 30 hits at the entry, one more each second.
    ASSERT_TRUE(s.Prepare(kWorld + "wounds 10 0 0\n", kConfig));
    // Torn off the player: the full status under the cursor; its minimize area turns it into
    // the bar.
    ASSERT_TRUE(s.Run(std::string("until entered the world\nwait 300\n") + Drag(320, 202, 300, 300) +
                      "move 422 340\nwait 100\nclick\nwait 300\nmove 636 476\nwait 300\nshot\nwait 2500\nshot\n"
                      "wait 300\ndump\n"))
        << s.Diagnostics();
    const std::string log = s.ShardLog();
    EXPECT_NE(log.find("decoded 0x34 kind=4 serial=0x0000004D"), std::string::npos) << log;
    const std::vector<std::string> bars = GumpLines(s.Snapshot(), "status gump");
    ASSERT_EQ(bars.size(), 1u) << s.Snapshot();
    ASSERT_EQ(Field(bars[0], "minimized"), 1) << bars[0];
    const int bx = Field(bars[0], "x"), by = Field(bars[0], "y");
    std::vector<uint32_t> first, second;
    int w = 0, h = 0;
    ASSERT_TRUE(zntest::LoadPng(s.folder + "/log/ZNShot0.png", first, w, h));
    ASSERT_TRUE(zntest::LoadPng(s.folder + "/log/ZNShot1.png", second, w, h));
    const int before = FillRun(first, w, bx, by), after = FillRun(second, w, bx, by);
    bool matches = false;
    for (int hits = 20; hits <= 30; ++hits) matches = matches || before == 109 * hits / 30;
    EXPECT_TRUE(matches) << "fill " << before << " is 109 * hits / 30 for no hits from 20 to 30";
    EXPECT_GT(after, before) << "the hits came back";
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
}

TEST(ClientPaperdollTest, TheGuardsBarAsksForTheStatusAndTellsTheServerWhenItCloses) {
    zntest::ClientSession s("client-guard-bar");
    ASSERT_TRUE(s.Prepare(kWorld, kConfig));
    ASSERT_TRUE(s.Run(std::string("until entered the world\nwait 1000\n") + Drag(210, 180, 300, 300) +
                      "wait 300\npress R 300 300\nwait 100\nrelease R 300 300\nwait 800\ndump\n"))
        << s.Diagnostics();
    const std::string log = s.ShardLog();
    EXPECT_NE(log.find("decoded 0x34 kind=4 serial=0x00100003"), std::string::npos) << log;
    EXPECT_NE(log.find("decoded 0xBF 12 serial=0x00100003"), std::string::npos) << log;
    EXPECT_TRUE(GumpLines(s.Snapshot(), "status gump").empty()) << s.Snapshot();
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
}

TEST(ClientPaperdollTest, ARenamableMobilesBarOpensItsNameFieldAndSendsTheNewName) {
    zntest::ClientSession s("client-rename");
    std::string world = kWorld;
    world.replace(world.find("direction=2"), 11, "direction=2 rename=1");
    ASSERT_TRUE(s.Prepare(world, kConfig));
    ASSERT_TRUE(s.Run(std::string("until entered the world\nwait 1000\n") + Drag(210, 180, 300, 300) +
                      "wait 500\ntype x\nkey Enter\nwait 800\ndump\n"))
        << s.Diagnostics();
    const std::string log = s.ShardLog();
    // The status answer carries the rename flag; the field holds the name, the typed letter
    // goes to its end, and Enter sends the rename request.
    EXPECT_NE(log.find("decoded 0x34 kind=4 serial=0x00100003"), std::string::npos) << log;
    const size_t rename = log.find("decoded 0x75 serial=0x00100003 name=");
    ASSERT_NE(rename, std::string::npos) << log;
    EXPECT_NE(log.substr(rename, log.find('\n', rename) - rename).find("Tomas the Guardx"), std::string::npos) << log;
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
}

TEST(ClientPaperdollTest, APartyOfTwoShowsTwoBarsAndAsksForEachStatus) {
    zntest::ClientSession s("client-party");
    ASSERT_TRUE(s.Prepare(kWorld + "party 0x4D 0x00100003 at=1500\n", kConfig));
    ASSERT_TRUE(s.Run("until entered the world\nwait 3000\ndump\n")) << s.Diagnostics();
    const std::string log = s.ShardLog();
    EXPECT_NE(log.find("decoded 0x34 kind=4 serial=0x0000004D"), std::string::npos) << log;
    EXPECT_NE(log.find("decoded 0x34 kind=4 serial=0x00100003"), std::string::npos) << log;
    const std::vector<std::string> bars = GumpLines(s.Snapshot(), "status gump");
    ASSERT_EQ(bars.size(), 2u) << s.Snapshot();
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
}

}  // namespace
