// The real zn binary against the test shard: the windows open when the player quits come back
// when the player returns. The new-player layout minimizes the journal at a smaller height
// and shows the status bar; the player moves the bar, opens the backpack and a pouch in it
// and moves the pouch's window; after a quit and a new start the snapshot shows the same
// windows at the same places, and the shard saw the backpack asked for first and the pouch
// three seconds later at the earliest. A desktop file written by hand names a container that
// never opens (given up after three requests), a ghost gets neither paperdoll nor containers,
// and a cut-short, absurd or unknown file is reported while play goes on.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ClientSession.h"

namespace {

// The character of the account is serial 77: its items are 0x40000000 | 77 << 4 | number.
constexpr uint32_t kPlayer = 77;
constexpr uint32_t kBackpack = 0x400004D1, kPouch = 0x400004D8, kSealed = 0x400004D9;
const std::string kWorld = "carry 8 0x0E76 120 90\ncarry 9 0x0E76 60 60\nsealed 9\n";

// Little-endian fields of the desktop file as its table lays them out.
struct Bytes {
    std::string b;
    Bytes& U8(uint8_t v) {
        b.push_back(char(v));
        return *this;
    }
    Bytes& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    Bytes& I32(int32_t v) { return U16(uint16_t(uint32_t(v))).U16(uint16_t(uint32_t(v) >> 16)); }
};

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// The snapshot's gump lines of one class (and serial, when given), in the snapshot's order.
std::vector<std::string> GumpLines(const std::string& snapshot, const std::string& cls, uint32_t serial = 0) {
    std::vector<std::string> out;
    for (size_t at = snapshot.find("gump=" + cls + " "); at != std::string::npos;
         at = snapshot.find("gump=" + cls + " ", at + 1)) {
        std::string line = snapshot.substr(at, snapshot.find('\n', at) - at);
        if (serial == 0 || line.find("serial=" + Hex(serial)) != std::string::npos) {
            // The texts and the focus change with what the player did last, not with the place.
            line = line.substr(0, line.find(" focus="));
            out.push_back(line);
        }
    }
    return out;
}

// Milliseconds of the day of the shard log line holding `needle` (after `from`), or -1.
long LogTime(const std::string& log, const std::string& needle, size_t from = 0) {
    const size_t at = log.find(needle, from);
    if (at == std::string::npos) return -1;
    const size_t start = log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
    int h = 0, m = 0, s = 0, ms = 0;
    if (std::sscanf(log.c_str() + start, "%d:%d:%d.%d", &h, &m, &s, &ms) != 4) return -1;
    return ((h * 60L + m) * 60L + s) * 1000L + ms;
}

class ClientDesktopTest : public ::testing::Test {
protected:
    bool Prepare(const std::string& world = kWorld) {
        return s.Prepare(world, "PopupHelpEnabled=off\r\nAllowWindowResize=off\r\n");
    }
    std::string CharacterFolder() const { return s.folder + "/data/Desktop/demo/Test Shard/Wanderer"; }
    void WriteCharacterDesktop(const std::string& bytes) {
        std::filesystem::create_directories(CharacterFolder());
        std::ofstream(CharacterFolder() + "/desktop.zns", std::ios::binary) << bytes;
    }
    zntest::ClientSession s{"client-desktop"};
};

TEST_F(ClientDesktopTest, QuittingAndStartingAgainRestoresTheWindows) {
    ASSERT_TRUE(Prepare());
    // The new-player layout: the journal minimized at (300, 150) with a height of 260, the
    // status bar at (400, 40).
    Bytes layout;
    layout.I32(0);
    layout.U8(2).I32(300).I32(150).U8(1).U16(272).U16(260);
    layout.U8(1).I32(400).I32(40).U8(1);
    std::ofstream(s.folder + "/data/desktop.nwb", std::ios::binary) << layout.b;
    // The data set's slot file (of no character) would be chosen before the layout.
    std::filesystem::remove(s.folder + "/data/desktop.zn1");

    // The layout's status bar goes beside the game window: right of it, kept on the screen at
    // (490, 40). F6 opens the backpack at (32, 32), a double click on the pouch opens its
    // window at (48, 48), which is then dragged by (250, 20); the status bar is dragged by
    // (-60, 60).
    ASSERT_TRUE(s.Run("until entered the world\nwait 1500\nkey F6\nwait 1200\n"
                      "move 166 127\ndclick\nwait 1200\n"
                      "press L 220 60\nmove 300 70\nmove 400 80\nrelease L 470 80\nwait 300\n"
                      "press L 494 44\nmove 470 70\nmove 434 104\nrelease L 434 104\nwait 300\n"
                      "move 636 476\nwait 300\ndump\nwait 100000\n",
                      true, 40000))
        << s.Diagnostics();
    const std::string before = s.Snapshot();
    EXPECT_EQ(s.Stop(), 0);
    ASSERT_TRUE(std::filesystem::exists(CharacterFolder() + "/desktop.zns")) << s.Diagnostics();

    ASSERT_EQ(GumpLines(before, "CContainerGump", kBackpack).size(), 1u) << before;
    ASSERT_EQ(GumpLines(before, "CContainerGump", kPouch).size(), 1u) << before;
    ASSERT_EQ(GumpLines(before, "CTextGump").size(), 1u) << before;
    ASSERT_EQ(GumpLines(before, "CStatusGump").size(), 1u) << before;
    EXPECT_NE(GumpLines(before, "CTextGump")[0].find("minimized=1"), std::string::npos) << before;
    EXPECT_NE(GumpLines(before, "CContainerGump", kPouch)[0].find(" x=298 y=68 "), std::string::npos) << before;
    EXPECT_NE(GumpLines(before, "CStatusGump")[0].find(" x=430 y=100 "), std::string::npos) << before;

    ASSERT_TRUE(s.Run("until entered the world\nwait 8000\nmove 636 476\nwait 300\ndump\nwait 100000\n", true, 40000))
        << s.Diagnostics();
    const std::string after = s.Snapshot();
    const std::string log = s.ShardLog();
    EXPECT_EQ(s.Stop(), 0);
    for (const auto& [cls, serial] : std::vector<std::pair<std::string, uint32_t>>{
             {"CTextGump", 0}, {"CStatusGump", 0}, {"CContainerGump", kBackpack}, {"CContainerGump", kPouch}}) {
        SCOPED_TRACE(cls + " " + Hex(serial));
        EXPECT_EQ(GumpLines(after, cls, serial), GumpLines(before, cls, serial)) << after;
    }
    // The shard log holds both runs: the second one's requests come after its start line.
    const size_t second = log.rfind("Shard::Start:");
    ASSERT_NE(second, std::string::npos) << log;
    const long pack = LogTime(log, "decoded 0x06 serial=" + Hex(kBackpack), second);
    const long pouch = LogTime(log, "decoded 0x06 serial=" + Hex(kPouch), second);
    ASSERT_GE(pack, 0) << log;
    ASSERT_GE(pouch, 0) << log;
    EXPECT_GE(pouch - pack, 3000) << log;
}

TEST_F(ClientDesktopTest, AContainerThatNeverOpensIsGivenUpAfterThreeRequests) {
    ASSERT_TRUE(Prepare());
    Bytes file;
    file.I32(int32_t(kPlayer));
    file.U8(3).I32(100).I32(100).I32(int32_t(kSealed)).U8(0);
    file.U8(3).I32(200).I32(120).I32(int32_t(kBackpack)).U8(0);
    WriteCharacterDesktop(file.b);
    ASSERT_TRUE(s.Run("until entered the world\nwait 1000\ndump\nwait 100000\n", true, 40000)) << s.Diagnostics();
    EXPECT_TRUE(s.zn->WaitForOutput("0x400004D9 did not open after 3 requests; given up", 25000)) << s.Diagnostics();
    // The next in the list is asked for after it, and opens at its place.
    EXPECT_TRUE(s.zn->WaitForOutput("opened gump CContainerGump", 8000)) << s.Diagnostics();
    const std::string log = s.ShardLog();
    EXPECT_EQ(s.Stop(), 0);
    size_t sealedRequests = 0;
    for (size_t at = log.find("0x400004D9 is sealed"); at != std::string::npos;
         at = log.find("0x400004D9 is sealed", at + 1))
        ++sealedRequests;
    EXPECT_EQ(sealedRequests, 3u) << log;
    EXPECT_NE(log.find("decoded 0x06 serial=" + Hex(kBackpack)), std::string::npos) << log;
}

TEST_F(ClientDesktopTest, AGhostGetsNoPaperdollAndNoContainers) {
    ASSERT_TRUE(Prepare(kWorld + "ghost\n"));
    Bytes file;
    file.I32(int32_t(kPlayer));
    file.U8(0).I32(300).I32(20).U8(0);
    file.U8(3).I32(200).I32(120).I32(int32_t(kBackpack)).U8(0);
    file.U8(1).I32(10).I32(10).U8(1);
    WriteCharacterDesktop(file.b);
    ASSERT_TRUE(s.Run("until entered the world\nwait 4500\ndump\nwait 100000\n", true, 40000)) << s.Diagnostics();
    const std::string log = s.ShardLog();
    const std::string snapshot = s.Snapshot();
    EXPECT_EQ(s.Stop(), 0);
    EXPECT_EQ(log.find("decoded 0x06"), std::string::npos) << log;
    EXPECT_TRUE(GumpLines(snapshot, "CPaperdollGump").empty()) << snapshot;
    EXPECT_TRUE(GumpLines(snapshot, "CContainerGump").empty()) << snapshot;
    // The windows the client builds itself still come back.
    EXPECT_EQ(GumpLines(snapshot, "CStatusGump").size(), 1u) << snapshot;
}

TEST_F(ClientDesktopTest, ABrokenDesktopFileIsReportedAndPlayGoesOn) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* report;
    };
    Bytes cut, absurd, unknown;
    cut.I32(int32_t(kPlayer)).U8(2).I32(300).I32(150).U8(1).U16(272);
    absurd.I32(int32_t(kPlayer)).U8(16).I32(1 << 30).I32(-5).I32(-99999).I32(1 << 30).I32(1 << 30).I32(-1).U8(9);
    absurd.U8(1).I32(1 << 30).I32(-(1 << 30)).U8(7);
    unknown.I32(int32_t(kPlayer)).U8(200).U8(99).U8(17);
    const Case cases[] = {{"cut short", cut.b, "ends inside a record of type 2"},
                          {"absurd", absurd.b, "the window record asks for"},
                          {"unknown", unknown.b, "bytes of unknown record types; skipped"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zntest::ClientSession session{"client-desktop-broken"};
        ASSERT_TRUE(session.Prepare(kWorld, "PopupHelpEnabled=off\r\nAllowWindowResize=off\r\n"));
        const std::string folder = session.folder + "/data/Desktop/demo/Test Shard/Wanderer";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/desktop.zns", std::ios::binary) << c.bytes;
        ASSERT_TRUE(session.Run("until entered the world\nwait 800\nkey F6\nwait 1500\ndump\nwait 100000\n", true,
                                40000))
            << session.Diagnostics();
        const std::string out = session.ClientOutput();
        const std::string snapshot = session.Snapshot();
        EXPECT_EQ(session.Stop(), 0);
        EXPECT_NE(out.find(c.report), std::string::npos) << out;
        // Play went on: the backpack opened on request.
        EXPECT_EQ(GumpLines(snapshot, "CContainerGump", kBackpack).size(), 1u) << snapshot;
        // Every window is on the screen.
        for (const std::string& line : GumpLines(snapshot, "CStatusGump")) {
            int x = -1, y = -1;
            std::sscanf(line.c_str() + line.find(" x="), " x=%d y=%d", &x, &y);
            EXPECT_GE(x, 0) << line;
            EXPECT_GE(y, 0) << line;
            EXPECT_LT(x, 640) << line;
            EXPECT_LT(y, 480) << line;
        }
    }
}

}  // namespace
