// The real zn answers the shard's small windows: a text entry dialog typed into and answered
// (0xAC), a writable book whose page is edited and turned (0x66 request and page text), and
// the player's profile asked for again from its window and shown as the shard answers it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/ClientSession.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kPlayer = 0x4D, kBook = 0x40000500;

void Add16(Bytes& b, uint16_t v) { b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)}); }
void Add32(Bytes& b, uint32_t v) {
    Add16(b, uint16_t(v >> 16));
    Add16(b, uint16_t(v));
}
void AddText(Bytes& b, const std::string& s, size_t width) {
    for (size_t i = 0; i < width; ++i) b.push_back(i < s.size() ? uint8_t(s[i]) : 0);
}
void AddZ(Bytes& b, const std::string& s) { AddText(b, s, s.size() + 1); }
void AddU16Z(Bytes& b, const std::u16string& s) {
    for (char16_t c : s) Add16(b, c);
    Add16(b, 0);
}
// A variable packet's length word, once the body is in.
Bytes Finish(Bytes b) {
    b[1] = uint8_t(b.size() >> 8);
    b[2] = uint8_t(b.size());
    return b;
}
// A world file `packet` line.
std::string PacketLine(const Bytes& b, int at) {
    std::string line = "packet ";
    char hex[3];
    for (uint8_t v : b) {
        std::snprintf(hex, sizeof hex, "%02X", v);
        line += hex;
    }
    return line + " at=" + std::to_string(at) + "\n";
}

TEST(ClientServerWindowsTest, TextEntryBookAndProfileAreAnswered) {
    // 0xAB: serial, reply id, prompt length (no terminator) and prompt, cancel, style 1 (text),
    // maximum length 20, an empty description.
    Bytes entry{0xAB, 0, 0};
    Add32(entry, 0x00000501);
    Add16(entry, 7);
    Add16(entry, 13);
    AddText(entry, "Name your pet", 13);
    entry.insert(entry.end(), {1, 1});
    Add32(entry, 20);
    Add16(entry, 0);
    // 0x93: a writable book of four pages; 0x66: its first two pages.
    Bytes open{0x93};
    Add32(open, kBook);
    open.insert(open.end(), {1, 0});
    Add16(open, 4);
    AddText(open, "Diary", 60);
    AddText(open, "Me", 30);
    Bytes pages{0x66, 0, 0};
    Add32(pages, kBook);
    Add16(pages, 2);
    Add16(pages, 1);
    Add16(pages, 1);
    AddZ(pages, "Day one");
    Add16(pages, 2);
    Add16(pages, 1);
    AddZ(pages, "Day two");
    // 0xB8: the player's profile as first sent.
    Bytes profile{0xB8, 0, 0};
    Add32(profile, kPlayer);
    AddZ(profile, "Wanderer");
    AddU16Z(profile, u"");
    AddU16Z(profile, u"first words");

    zntest::ClientSession s("client-server-windows");
    ASSERT_TRUE(s.Prepare("ground 0x40000500 0x0FF0 129 132 0\n" + PacketLine(Finish(entry), 1500) +
                          PacketLine(open, 6000) + PacketLine(Finish(pages), 6200) +
                          PacketLine(Finish(profile), 11000)));
    // The dialog stands at (100, 100) with its field focused; the book at (120, 60), its first
    // line 36 pixels down (Page Down turns it, Escape closes it); the profile at (140, 80)
    // with Refresh at (210, 384).
    ASSERT_TRUE(s.Run("until entered the world\nwait 4000\n"
                      "type Rex\nkey Enter\nwait 3500\n"
                      "move 150 100\nclick\ntype , rain\nwait 300\nkey PageDown\nwait 500\n"
                      "key Escape\nwait 3000\n"
                      "move 260 394\nclick\nwait 1500\n"
                      "move 636 476\nshot\ndump\n",
                      true, 60000))
        << s.Diagnostics();
    const std::string log = s.ShardLog();
    EXPECT_NE(log.find("decoded 0xAC dialog=0x00000501 entry=7 ok=1 text=\"Rex\""), std::string::npos) << log;
    EXPECT_NE(log.find("decoded 0x66 book=0x40000500 page=3 request"), std::string::npos) << log;
    EXPECT_NE(log.find("decoded 0x66 book=0x40000500 page=1 lines=[\"Day one, rain\"]"), std::string::npos) << log;
    EXPECT_NE(log.find("decoded 0xB8 request serial=0x0000004D"), std::string::npos) << log;
    const std::string snapshot = s.Snapshot();
    EXPECT_EQ(snapshot.find("gump=CTextEntryDialog"), std::string::npos) << snapshot;
    EXPECT_EQ(snapshot.find("gump=CBookGump"), std::string::npos) << snapshot;
    // The refreshed profile shows the shard's answer.
    const size_t window = snapshot.find("gump=CProfileGump");
    ASSERT_NE(window, std::string::npos) << snapshot;
    const std::string line = snapshot.substr(window, snapshot.find('\n', window) - window);
    EXPECT_NE(line.find("Wanderer"), std::string::npos) << line;
    EXPECT_NE(line.find("A traveller of Velmar."), std::string::npos) << line;
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
}

TEST(ClientServerWindowsTest, HuePickerSignAndQuestArrow) {
    // 0x8B: a sign with art 0x0500, its title and its text.
    Bytes sign{0x8B, 0, 0};
    Add32(sign, 0x40000700);
    Add16(sign, 0x0500);
    Add16(sign, 8);
    AddText(sign, "The Inn", 8);
    Add16(sign, 16);
    AddText(sign, "Rooms to let.", 16);
    // 0x95: a hue picker for an item, the value to echo and the graphic to preview.
    Bytes picker{0x95};
    Add32(picker, 0x40000600);
    Add16(picker, 0x1234);
    Add16(picker, 0x0FAB);
    // 0xBA: the quest arrow towards (140, 132), east of the player at (128, 132).
    Bytes arrow{0xBA, 1};
    Add16(arrow, 140);
    Add16(arrow, 132);

    zntest::ClientSession s("client-hue-picker");
    ASSERT_TRUE(s.Prepare(PacketLine(Finish(sign), 1500) + PacketLine(picker, 1700) + PacketLine(arrow, 1800)));
    // The picker stands at (100, 100): its swatches from (110, 110), 8 pixels each; OK at
    // (294, 234). Column 3, row 4 is hue 417 at the first shade.
    ASSERT_TRUE(s.Run("until entered the world\nwait 3500\n"
                      "move 136 144\nclick\nwait 300\nmove 334 246\nclick\nwait 1500\n"
                      "move 636 476\nshot\ndump\n",
                      true, 60000))
        << s.Diagnostics();
    const std::string log = s.ShardLog();
    EXPECT_NE(log.find("decoded 0x95 serial=0x40000600 value=4660 hue=417"), std::string::npos) << log;
    const std::string snapshot = s.Snapshot();
    EXPECT_EQ(snapshot.find("gump=CHuePickerGump"), std::string::npos) << snapshot;
    const size_t signAt = snapshot.find("gump=CSignGump");
    ASSERT_NE(signAt, std::string::npos) << snapshot;
    const std::string signLine = snapshot.substr(signAt, snapshot.find('\n', signAt) - signAt);
    EXPECT_NE(signLine.find("The Inn|Rooms to let."), std::string::npos) << signLine;
    EXPECT_NE(snapshot.find("gump=CQuestArrowGump"), std::string::npos) << snapshot;
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
}

}  // namespace
