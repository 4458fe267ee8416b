// The real zn binary shows the dialogs the test shard describes (0xB0) and answers them
// (0xB1): the frame and the first button are on the screen in the data set's own art; a page
// button turns the page without a reply; the reply button answers with its id and closes the
// dialog; switches and a typed entry come back in layout order; the shard's close request
// (0xBF 4) closes a dialog with a reply; the close-all macro spares a "nodispose" dialog and
// sends nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "render/ArtDecode.h"
#include "support/ClientSession.h"
#include "support/Png.h"

namespace {

const std::string kDump = "ClientHooks::DumpWorld: wrote ";

// Runs the session with `layouts` (file name, text) beside the world file; false when the
// first dump does not come.
bool Start(zntest::ClientSession& s, const std::string& world,
           const std::vector<std::pair<std::string, std::string>>& layouts, const std::string& script) {
    if (!s.Prepare(world)) return false;
    for (const auto& [name, text] : layouts) std::ofstream(s.folder + "/" + name) << text;
    return s.Run("until entered the world\nwait 1500\n" + script);
}

// The snapshot after the script's nth dump (the script waits long after each).
std::string SnapshotAfter(zntest::ClientSession& s, size_t n) {
    if (!s.zn->WaitForOutput(kDump, 20000, n)) return "(no dump " + std::to_string(n) + ")";
    return s.Snapshot();
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 5-5-5 to 0xAARRGGBB as the presenters widen it.
uint32_t Widen(uint16_t p) {
    auto wide = [](int c) { return uint32_t(c << 3 | c >> 2); };
    return 0xFF000000u | wide(p >> 10 & 31) << 16 | wide(p >> 5 & 31) << 8 | wide(p & 31);
}

// A picture pixel matches an art pixel when no channel differs by more than a 5-bit step.
bool Near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 8) return false;
    return true;
}

// Every opaque pixel of gump art `art` drawn at (x, y) of the picture; the share that
// matches, and how many were compared.
double ArtMatch(const std::string& data, int art, const std::vector<uint32_t>& pic, int width, int x, int y,
                int* compared) {
    std::vector<std::vector<uint8_t>> files(DataFile::Count);
    files[DataFile::GumpIdx] = ReadAll(data + "/gumpidx.mul");
    files[DataFile::GumpArt] = ReadAll(data + "/gumpart.mul");
    CDHDCache::shutdown();
    CDHDCache::InitInMemory(files, {});
    const ArtRecord rec = GetGumpArt(art);
    int w = 0, h = 0, same = 0;
    *compared = 0;
    if (GumpRecordSize(rec, &w, &h))
        for (int yy = 0; yy < h; ++yy)
            for (int xx = 0; xx < w; ++xx) {
                const uint16_t p = GumpRecordPixelAt(rec, xx, yy);
                if (!p) continue;
                ++*compared;
                same += Near(pic[size_t(y + yy) * size_t(width) + size_t(x + xx)], Widen(p));
            }
    CDHDCache::shutdown();
    return *compared ? double(same) / *compared : 0;
}

const std::string kFiveCommands =
    "{page 0}{resizepic 0 0 2600 200 100}{page 1}{button 20 20 249 248 0 2 0}{page 2}{button 20 60 249 248 1 0 7}";

TEST(ClientDialogTest, ThePageButtonTurnsThePageAndTheReplyButtonAnswersAndCloses) {
    zntest::ClientSession s("client-dialog");
    ASSERT_TRUE(Start(s, "dialog 7 0x1234 100 80 five.txt at=500\n", {{"five.txt", kFiveCommands}},
                      "move 636 476\nwait 300\nshot\ndump\nwait 3000\n"
                      "move 150 110\nwait 200\nclick\nwait 600\ndump\nwait 3000\n"
                      "move 150 150\nwait 200\nclick\nwait 1000\ndump\nwait 3000\n"))
        << s.Diagnostics();
    const std::string first = s.Snapshot();
    EXPECT_NE(first.find("type=\"generic gump id=7 serial=0x00001234 page=1\" x=100 y=80 w=200 h=100"),
              std::string::npos)
        << first;

    // The picture: the frame's top-left corner at the dialog's place, the first button at
    // (20, 20) of it, both in the data set's art.
    std::vector<uint32_t> pic;
    int w = 0, h = 0;
    ASSERT_TRUE(zntest::LoadPng(s.folder + "/log/ZNShot0.png", pic, w, h));
    ASSERT_EQ(w, 640);
    int compared = 0;
    EXPECT_GE(ArtMatch(s.folder + "/data", 2600, pic, w, 100, 80, &compared), 0.95);
    EXPECT_GT(compared, 10);
    EXPECT_GE(ArtMatch(s.folder + "/data", 249, pic, w, 120, 100, &compared), 0.95);
    EXPECT_GT(compared, 100);

    const std::string second = SnapshotAfter(s, 2);
    EXPECT_NE(second.find("type=\"generic gump id=7 serial=0x00001234 page=2\""), std::string::npos) << second;
    EXPECT_EQ(s.ShardLog().find("decoded 0xB1"), std::string::npos) << s.ShardLog();

    const std::string third = SnapshotAfter(s, 3);
    EXPECT_EQ(third.find("generic gump"), std::string::npos) << third;
    const std::string log = s.ShardLog();
    EXPECT_NE(log.find("decoded 0xB1 serial=0x00001234 dialog=7 button=7 switches=[] entries=[]"), std::string::npos)
        << log;
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
}

TEST(ClientDialogTest, SwitchesAndATypedEntryComeBackInLayoutOrder) {
    zntest::ClientSession s("client-dialog-form");
    const std::string form =
        "{resizepic 0 0 2600 300 200}{checkbox 20 20 210 211 0 9}{group 1}{radio 20 60 208 209 1 1}"
        "{radio 60 60 208 209 0 2}{group 2}{radio 100 60 208 209 1 3}{group 0}"
        "{textentry 20 100 200 22 0 20 0}{text 20 130 0 1}{button 20 150 249 248 1 0 5}";
    ASSERT_TRUE(Start(s, "dialog 8 0x5678 100 80 form.txt - A_label at=500\n", {{"form.txt", form}},
                      "move 130 110\nwait 200\nclick\nwait 300\n"
                      "move 170 150\nwait 200\nclick\nwait 300\n"
                      "move 140 190\nwait 200\nclick\nwait 300\ntype hello\nwait 500\n"
                      "move 150 240\nwait 200\nclick\nwait 1000\ndump\nwait 3000\n"))
        << s.Diagnostics();
    const std::string log = s.ShardLog();
    EXPECT_NE(log.find("decoded 0xB1 serial=0x00005678 dialog=8 button=5 switches=[9,2,3] entries=[20:\"hello\"]"),
              std::string::npos)
        << s.Diagnostics();
    EXPECT_EQ(s.Snapshot().find("generic gump"), std::string::npos) << s.Snapshot();
    // The letters went to the entry, not to the speech line.
    EXPECT_EQ(log.find("decoded 0xAD"), std::string::npos) << log;
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
}

TEST(ClientDialogTest, TheShardsCloseRequestClosesTheDialogWithAReply) {
    zntest::ClientSession s("client-dialog-close");
    ASSERT_TRUE(Start(s, "dialog 9 0x42 100 80 one.txt at=500\nclosedialog 9 33 at=2500\n",
                      {{"one.txt", "{resizepic 0 0 2600 100 60}{checkbox 10 10 210 211 1 4}"}},
                      "wait 3000\ndump\nwait 3000\n"))
        << s.Diagnostics();
    EXPECT_EQ(s.Snapshot().find("generic gump"), std::string::npos) << s.Snapshot();
    const std::string log = s.ShardLog();
    EXPECT_NE(log.find("decoded 0xB1 serial=0x00000042 dialog=9 button=33 switches=[4] entries=[]"), std::string::npos)
        << log;
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
}

TEST(ClientDialogTest, CloseAllSparesANodisposeDialogAndSendsNothing) {
    zntest::ClientSession s("client-dialog-closeall");
    // Ctrl+Alt+C runs a macro whose actions include closing all closable windows.
    ASSERT_TRUE(Start(s, "dialog 10 0x50 100 80 kept.txt at=500\ndialog 11 0x51 300 80 gone.txt at=500\n",
                      {{"kept.txt", "{nodispose}{resizepic 0 0 2600 100 60}"}, {"gone.txt", "{resizepic 0 0 2600 100 60}"}},
                      "dump\nwait 3000\nkey C ctrl alt\nwait 1500\ndump\nwait 3000\n"))
        << s.Diagnostics();
    const std::string before = s.Snapshot();
    EXPECT_NE(before.find("generic gump id=10 "), std::string::npos) << before;
    EXPECT_NE(before.find("generic gump id=11 "), std::string::npos) << before;
    const std::string after = SnapshotAfter(s, 2);
    EXPECT_NE(after.find("generic gump id=10 "), std::string::npos) << after;
    EXPECT_EQ(after.find("generic gump id=11 "), std::string::npos) << after;
    EXPECT_EQ(s.ShardLog().find("decoded 0xB1"), std::string::npos) << s.ShardLog();
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
}

}  // namespace
