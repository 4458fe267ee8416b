// The real zn binary against the test shard: what the shard says reaches the client's
// journal. The guard speaks in 8-bit text and the world in Unicode without a speaker; a
// whisper of type 1 is not shown; the snapshot's journal line holds the shown lines in order,
// with the speaker's name in front of the guard's, and his words stand over him as a bark.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/Png.h"
#include "support/ShardProcess.h"
#include "support/ZnProcess.h"

namespace {

using zntest::ShardProcess;
using zntest::ZnProcess;

const std::string kCharacterLine =
    "character 0 77 0 30 30 20 1 40 2 30 3 30 1002 8251 1102 8267 1102 53 1152 0 128 132 0 Wanderer\n";
const std::string kWorld =
    "mobile 0x00100003 400 125 134 0 Tomas direction=2\n"
    "say 0x100003 Halt, who goes there? type=0 hue=0x21 font=3 at=300\n"
    "say 0x100003 not for you type=1 at=400\n"
    "say 0xFFFFFFFF The bells ring. unicode type=0 at=600\n";

class ClientJournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zn-client-journal-XXXXXX";
        folder = mkdtemp(pattern);
        for (const char* sub : {"/config", "/run", "/log"}) std::filesystem::create_directories(folder + sub);
        ASSERT_TRUE(zntest::MakeDataSet(folder + "/data",
                                        "AcctID=demo\r\nRememberAcctPW=on\r\nAcctPassword=kltv\r\nPopupHelpEnabled=off\r\n"
                                        "JournalSaveFile=" +
                                            folder + "/journal.txt\r\n"));
        ASSERT_TRUE(ShardProcess::CreateAccount(folder, "demo", "demo"));
        std::ofstream(folder + "/accounts.cfg", std::ios::app) << kCharacterLine;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string folder;
};

TEST_F(ClientJournalTest, ShardSpeechIsAJournalLineInTheSnapshot) {
    std::ofstream(folder + "/world.txt") << kWorld;
    const std::string script = folder + "/input.txt";
    std::ofstream(script) << "until entered the world\nwait 2500\ndump\n";
    ShardProcess shard(folder, {"--world", folder + "/world.txt"});
    ASSERT_NE(shard.loginPort, 0) << zntest::ReadWhole(folder + "/shard.out");
    std::ofstream(folder + "/data/login.cfg") << "LoginServer=127.0.0.1," << shard.loginPort << "\r\n";
    ZnProcess zn(folder, "zn",
                 {{"ZN_AUTOLOGIN", "1"}, {"ZN_INPUT_SCRIPT", script}, {"ZN_WORLD_DUMP", folder + "/world.snapshot"}});
    ASSERT_TRUE(zn.WaitForOutput("ClientHooks::DumpWorld: wrote ", 40000)) << zn.Output() << shard.Log();
    zn.Signal(SIGTERM);
    EXPECT_EQ(zn.Wait(), 0) << zn.Output();
    const std::string log = shard.Log();
    ASSERT_NE(log.find("say from 0x00100003 type=0 unicode=0 text=\"Halt, who goes there?\""), std::string::npos)
        << log;
    const std::string snapshot = zntest::ReadWhole(folder + "/world.snapshot");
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
    EXPECT_NE(zntest::ReadWhole(folder + "/journal.txt").find("Tomas: Halt, who goes there?\n"), std::string::npos);
}

// The bark is drawn: the guard's words are said after a first picture, and a second picture,
// after the snapshot, differs from the first inside the bark's rectangle while the guard and the
// player stand still.
TEST_F(ClientJournalTest, TheBarkIsDrawnOverTheSpeaker) {
    std::ofstream(folder + "/world.txt") << "mobile 0x00100003 400 125 134 0 Tomas direction=2\n"
                                            "say 0x100003 Halt, who goes there? type=0 hue=0x21 font=3 at=2500\n";
    const std::string script = folder + "/input.txt";
    std::ofstream(script) << "until entered the world\nwait 500\nshot\nwait 3500\ndump\nshot\n";
    ShardProcess shard(folder, {"--world", folder + "/world.txt"});
    ASSERT_NE(shard.loginPort, 0) << zntest::ReadWhole(folder + "/shard.out");
    std::ofstream(folder + "/data/login.cfg") << "LoginServer=127.0.0.1," << shard.loginPort << "\r\n";
    ZnProcess zn(folder, "zn",
                 {{"ZN_AUTOLOGIN", "1"}, {"ZN_INPUT_SCRIPT", script}, {"ZN_WORLD_DUMP", folder + "/world.snapshot"}});
    ASSERT_TRUE(zn.WaitForOutput("ClientHooks::Screenshot: saved", 40000, 2)) << zn.Output() << shard.Log();
    zn.Signal(SIGTERM);
    EXPECT_EQ(zn.Wait(), 0) << zn.Output();

    const std::string snapshot = zntest::ReadWhole(folder + "/world.snapshot");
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
    ASSERT_TRUE(zntest::LoadPng(folder + "/log/ZNShot0.png", before, bw, bh));
    ASSERT_TRUE(zntest::LoadPng(folder + "/log/ZNShot1.png", after, aw, ah));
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

}  // namespace
