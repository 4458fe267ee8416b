// The real zn against the test shard: the paperdoll's options button opens the options
// window; ticking "Always run" and applying writes the option into zn.cfg and the next walk
// by the mouse runs; closing after several edits without applying leaves zn.cfg, macros.txt
// and ignore.lst as they were; applying a changed restart option shows the notice once.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/ClientSession.h"

namespace {

// The window is 555 + 25 + 25 pixels wide (the generated edge strips), centred at x 17.
constexpr int kLeft = 17;
std::string At(int x, int y) { return std::to_string(kLeft + x) + " " + std::to_string(y) + "\n"; }
std::string ClickAt(int x, int y) { return "move " + At(x, y) + "wait 150\nclick\nwait 400\n"; }

// The player at the view's centre; the paperdoll at (378, 0) with its options button at
// (185, 71).
const std::string kEnter = "until entered the world\nwait 1500\n";
const std::string kOpenOptions = "move 320 202\nwait 200\ndclick\nwait 1500\nmove 590 80\nwait 200\nclick\nwait 1000\n";
// Tab buttons: 0-4 at x 10, 5-9 at x 548 (width - 57), 66 pixels apart from y 45; the scroll
// bar at x 565 covers the right part of the right ones.
const std::string kTab0 = ClickAt(30, 65), kTab4 = ClickAt(30, 329), kTab5 = ClickAt(553, 65),
                  kTab9 = ClickAt(553, 329);
// Main buttons at y 405.
const std::string kCloseButton = ClickAt(174, 415), kApplyButton = ClickAt(268, 415),
                  kDefaultsButton = ClickAt(366, 415), kApplyAndClose = ClickAt(463, 415);
// Items from y 104: a checkbox line is 19 pixels high, a slider 36; boxes at x 70.
const std::string kAlwaysRunBox = ClickAt(75, 104 + 2 * 19 + 5);          // tab 5, third item
const std::string kSoundVolTrack = ClickAt(120, 104 + 19 + 19 + 5);        // tab 0, second item
const std::string kReverseBox = ClickAt(75, 104 + 19 + 36 + 19 + 36 + 19 + 19 + 5);  // tab 0, seventh

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::vector<int> RunFlags(const std::string& log) {
    std::regex decoded(R"(decoded 0x02 dir=\d+ run=(\d))");
    std::vector<int> out;
    for (std::sregex_iterator it(log.begin(), log.end(), decoded), end; it != end; ++it)
        out.push_back(std::stoi((*it)[1]));
    return out;
}

TEST(ClientOptionsTest, AlwaysRunAppliedIsWrittenAndTheNextMouseWalkRuns) {
    zntest::ClientSession s("client-options-run");
    ASSERT_TRUE(s.Prepare("", "AlwaysRun=off\r\n"));
    // A short walk by the mouse near the player first: walking, not running.
    ASSERT_TRUE(s.Run("until entered the world\nwait 1000\npress R 350 202\nwait 700\nrelease R 350 202\nwait 800\n"
                      "dump\n" + kOpenOptions + kTab5 + kAlwaysRunBox + kApplyAndClose +
                      "wait 800\npress R 350 202\nwait 700\nrelease R 350 202\nwait 1000\ndump\n"))
        << s.Diagnostics();
    const std::vector<int> before = RunFlags(s.ShardLog());
    ASSERT_FALSE(before.empty()) << s.Diagnostics();
    for (int run : before) EXPECT_EQ(run, 0);
    ASSERT_TRUE(s.zn->WaitForOutput("ClientHooks::DumpWorld: wrote ", 40000, 2)) << s.Diagnostics();
    const std::string out = s.ClientOutput();
    EXPECT_NE(out.find("OptionsGump::HandleButtonPress: begin. param=21"), std::string::npos) << out;
    EXPECT_NE(out.find("OptionsGump::Apply: save config options."), std::string::npos) << out;
    const std::string cfg = zntest::ReadWhole(s.folder + "/data/zn.cfg");
    EXPECT_NE(cfg.find("AlwaysRun=on\r\n"), std::string::npos) << cfg;
    const std::vector<int> after = RunFlags(s.ShardLog());
    ASSERT_GT(after.size(), before.size()) << s.Diagnostics();
    for (size_t i = before.size(); i < after.size(); ++i) EXPECT_EQ(after[i], 1) << i;
    EXPECT_EQ(s.Snapshot().find("OptionsGump"), std::string::npos) << "closed by apply-and-close";
    EXPECT_EQ(s.Stop(), 0);
}

TEST(ClientOptionsTest, ClosingAfterEditsWithoutApplyLeavesTheFilesAsTheyWere) {
    zntest::ClientSession s("client-options-cancel");
    ASSERT_TRUE(s.Prepare(""));
    ASSERT_TRUE(s.Run("until entered the world\nwait 1000\ndump\nwait 2500\n" + kOpenOptions +
                      kSoundVolTrack + kReverseBox + kTab5 + kAlwaysRunBox + kTab4 + ClickAt(172, 119) + kTab9 +
                      kDefaultsButton + kTab0 + kDefaultsButton + "dump\n" + kCloseButton + "wait 800\ndump\n"))
        << s.Diagnostics();
    const std::string files[] = {"zn.cfg", "macros.txt", "ignore.lst"};
    std::string before[3];
    for (int i = 0; i < 3; ++i) before[i] = zntest::ReadWhole(s.folder + "/data/" + files[i]);
    ASSERT_FALSE(before[2].empty()) << "the data set has an ignore list";
    ASSERT_TRUE(s.zn->WaitForOutput("ClientHooks::DumpWorld: wrote ", 40000, 3)) << s.Diagnostics();
    const std::string out = s.ClientOutput();
    EXPECT_NE(out.find("OptionsGump::HandleButtonPress: begin. param=10"), std::string::npos) << out;
    EXPECT_NE(out.find("OptionsGump::HandleButtonPress: begin. param=20"), std::string::npos) << out;
    EXPECT_EQ(out.find("OptionsGump::Apply"), std::string::npos) << out;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(zntest::ReadWhole(s.folder + "/data/" + files[i]), before[i]) << files[i];
    EXPECT_EQ(s.Stop(), 0);
}

TEST(ClientOptionsTest, ARestartOptionChangedShowsTheNoticeOnce) {
    zntest::ClientSession s("client-options-restart");
    ASSERT_TRUE(s.Prepare(""));
    ASSERT_TRUE(s.Run(kEnter + kOpenOptions + kReverseBox + kApplyButton + "wait 500\n" + kApplyButton +
                      "wait 800\nmove 636 476\nwait 200\ndump\n"))
        << s.Diagnostics();
    const std::string snapshot = s.Snapshot();
    EXPECT_EQ(Count(snapshot, "Some changes take effect the next time you start the game."), 1) << snapshot;
    EXPECT_EQ(Count(s.ClientOutput(), "OptionsGump::Apply: begin."), 2) << s.ClientOutput();
    const std::string cfg = zntest::ReadWhole(s.folder + "/data/zn.cfg");
    EXPECT_NE(cfg.find("ReverseSpeakers=on\r\n"), std::string::npos) << cfg;
    EXPECT_EQ(s.Stop(), 0);
}

}  // namespace
