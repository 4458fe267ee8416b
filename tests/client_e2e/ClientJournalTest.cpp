// The real zn binary against the test shard: what the shard says reaches the client's
// journal. The guard speaks in 8-bit text and the world in Unicode without a speaker; a
// whisper of type 1 is not shown; the snapshot's journal line holds the shown lines in order,
// with the speaker's name in front of the guard's, and his words stand over him as a bark.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/ClientSession.h"
#include "support/Png.h"

namespace {

const std::string kWorld =
    "mobile 0x00100003 400 125 134 0 Tomas direction=2\n"
    "say 0x100003 Halt, who goes there? type=0 hue=0x21 font=3 at=300\n"
    "say 0x100003 not for you type=1 at=400\n"
    "say 0xFFFFFFFF The bells ring. unicode type=0 at=600\n";

// A logged-in session whose journal is also written to a file.
class ClientJournalTest : public ::testing::Test {
protected:
    bool Prepare(const std::string& world) {
        return s.Prepare(world, "PopupHelpEnabled=off\r\nJournalSaveFile=" + s.folder + "/journal.txt\r\n");
    }
    zntest::ClientSession s{"client-journal"};
};

TEST_F(ClientJournalTest, ShardSpeechIsAJournalLineInTheSnapshot) {
    ASSERT_TRUE(Prepare(kWorld));
    ASSERT_TRUE(s.Run("until entered the world\nwait 2500\ndump\n", true, 40000)) << s.Diagnostics();
    const std::string log = s.ShardLog();
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
    ASSERT_NE(log.find("say from 0x00100003 type=0 unicode=0 text=\"Halt, who goes there?\""), std::string::npos)
        << log;
    const std::string snapshot = s.Snapshot();
    const size_t at = snapshot.find("\njournal=\"");
    ASSERT_NE(at, std::string::npos) << snapshot;
    const std::string line = snapshot.substr(at + 1, snapshot.find('\n', at + 1) - at - 1);
    EXPECT_NE(line.find("Tomas: Halt, who goes there?"), std::string::npos) << line;
    EXPECT_NE(line.find("The bells ring."), std::string::npos) << line;
    EXPECT_LT(line.find("Halt"), line.find("The bells ring.")) << line;
    EXPECT_EQ(line.find("not for you"), std::string::npos) << line;
    // The guard's words stand over him as a bark (its text without his name).
    EXPECT_NE(snapshot.find("gump=CBarkGump type=\"bark gump\""), std::string::npos) << snapshot;
    EXPECT_NE(snapshot.find("serial=0x00100003 minimized=0 visible=1 focus=0 modal=0 texts=\"Halt, who goes there?\""),
              std::string::npos)
        << snapshot;
    // With JournalSaveFile set the file gains the guard's line.
    EXPECT_NE(zntest::ReadWhole(s.folder + "/journal.txt").find("Tomas: Halt, who goes there?\n"), std::string::npos);
}

// The bark is drawn: the guard's words are said after a first picture, and a second picture,
// after the snapshot, differs from the first inside the bark's rectangle while the guard and the
// player stand still.
TEST_F(ClientJournalTest, TheBarkIsDrawnOverTheSpeaker) {
    ASSERT_TRUE(Prepare("mobile 0x00100003 400 125 134 0 Tomas direction=2\n"
                        "say 0x100003 Halt, who goes there? type=0 hue=0x21 font=3 at=2500\n"));
    ASSERT_TRUE(s.Run("until entered the world\nwait 500\nshot\nwait 3500\ndump\nshot\n", false));
    ASSERT_TRUE(s.zn->WaitForOutput("ClientHooks::Screenshot: saved", 40000, 2)) << s.Diagnostics();
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();

    const std::string snapshot = s.Snapshot();
    const size_t at = snapshot.find("gump=CBarkGump type=\"bark gump\"");
    ASSERT_NE(at, std::string::npos) << snapshot;
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(snapshot.c_str() + at, "gump=CBarkGump type=\"bark gump\" x=%d y=%d w=%d h=%d", &x, &y, &w,
                          &h),
              4)
        << snapshot;
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);

    std::vector<uint32_t> before, after;
    int bw = 0, bh = 0, aw = 0, ah = 0;
    ASSERT_TRUE(zntest::LoadPng(s.folder + "/log/ZNShot0.png", before, bw, bh));
    ASSERT_TRUE(zntest::LoadPng(s.folder + "/log/ZNShot1.png", after, aw, ah));
    ASSERT_EQ(bw, aw);
    ASSERT_EQ(bh, ah);
    int changed = 0, inside = 0;
    for (int py = std::max(0, y); py < std::min(bh, y + h); ++py)
        for (int px = std::max(0, x); px < std::min(bw, x + w); ++px) {
            ++inside;
            changed += before[size_t(py) * size_t(bw) + size_t(px)] != after[size_t(py) * size_t(bw) + size_t(px)];
        }
    ASSERT_GT(inside, 0) << x << "," << y << " " << w << "x" << h;
    // Text strokes, not a stray pixel.
    EXPECT_GE(changed, 30) << changed << " changed; bark at " << x << "," << y << " " << w << "x" << h;
}

// A macro key (Ctrl+J in the data set's macros.txt) opens the journal window at the top left,
// and a second press raises the same window instead of opening another.
TEST_F(ClientJournalTest, AMacroKeyOpensTheJournalWindow) {
    ASSERT_TRUE(Prepare(kWorld));
    ASSERT_TRUE(s.Run("until entered the world\nwait 2500\nkey J ctrl\nwait 400\nkey J ctrl\nwait 400\ndump\n", true,
                      40000))
        << s.Diagnostics();
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
    const std::string snapshot = s.Snapshot();
    const size_t at = snapshot.find("gump=CTextGump ");
    ASSERT_NE(at, std::string::npos) << snapshot;
    EXPECT_EQ(snapshot.find("gump=CTextGump ", at + 1), std::string::npos) << snapshot;
    const std::string expected = "gump=CTextGump type=\"text gump\" x=0 y=0 ";
    EXPECT_EQ(snapshot.compare(at, expected.size(), expected), 0)
        << snapshot.substr(at, 120);
}

}  // namespace
