// The real zn against the test shard: the paperdoll's skills button opens the skills window,
// whose total is the sum of the base values; the lock button cycles the lock through 1, 2
// and 0 and tells the server each time; a new group, its new name and a skill dragged into it
// are kept in the character's skill groups file and come back when zn starts again.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/ClientSession.h"

namespace {

const std::string kConfig = "ShowIncomingNames=off\r\nPopupHelpEnabled=off\r\n";
// The player stands at the view's centre; its paperdoll opens at (378, 0), and the skills
// button stands at (185, 151) in it.
const std::string kOpenSkills =
    "until entered the world\nwait 1500\nmove 320 202\nwait 200\ndclick\nwait 1500\n"
    "move 573 159\nclick\nwait 1500\n";
// The skills window opens at (100, 100); its list starts at y 74 with lines 17 high, the
// open marks at x 28, the lock buttons at x 279 (345 wide window).
// A start on a loaded machine can take long.
constexpr int kStartMs = 90000;
constexpr int kWindowX = 100, kWindowY = 100, kListTop = 74, kLine = 17;

std::string At(int x, int row) {
    return std::to_string(kWindowX + x) + " " + std::to_string(kWindowY + kListTop + row * kLine + 8);
}
std::string ClickAt(int x, int row) { return "move " + At(x, row) + "\nclick\nwait 600\n"; }

std::string SkillGumpLine(const std::string& snapshot) {
    std::istringstream in(snapshot);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("gump=", 0) == 0 && line.find("type=\"skill gump\"") != std::string::npos) return line;
    return {};
}

TEST(ClientSkillsTest, TheSkillsWindowLocksAndKeepsItsGroupsAcrossARestart) {
    zntest::ClientSession s("client-skills-window");
    ASSERT_TRUE(s.Prepare("# no world\n", kConfig));
    // The data set's shared groups: Miscellaneous, Combat, Crafting, Lore; Anatomy, Animal
    // Care and Spirit Lore are in Lore. The character has Anatomy 40, Animal Care 30 and
    // Appraising 30: 100.0 in all.
    std::string script = kOpenSkills + "dump\n";
    // Lore (row 3) opens: Anatomy is row 4. Three clicks on its lock button.
    script += ClickAt(34, 3);
    for (int i = 0; i < 3; ++i) script += ClickAt(286, 4);
    // A new group is shown as the first line; it is selected, then opened for renaming.
    script += "move " + std::to_string(kWindowX + 70) + " " + std::to_string(kWindowY + 300 - 56 + 8) +
              "\nclick\nwait 600\n";
    script += ClickAt(70, 0) + ClickAt(70, 0);
    for (int i = 0; i < 9; ++i) script += "key Backspace\n";
    script += "type Mine\nwait 200\nkey Enter\nwait 400\n";
    // Three lines up: Anatomy, Animal Care, Spirit Lore, Mine. Anatomy is dragged onto Mine.
    for (int i = 0; i < 3; ++i) script += "move " + std::to_string(kWindowX + 300) + " " +
                                          std::to_string(kWindowY + 62) + "\nclick\nwait 300\n";
    script += "press L " + At(60, 0) + "\nwait 100\nmove " + At(60, 1) + "\nwait 100\nmove " + At(60, 3) +
              "\nwait 300\nrelease L " + At(60, 3) + "\nwait 600\nmove 636 476\ndump\n";
    ASSERT_TRUE(s.Run(script, true, kStartMs)) << s.Diagnostics();
    ASSERT_TRUE(s.zn->WaitForOutput("ClientHooks::DumpWorld: wrote ", kStartMs, 2)) << s.Diagnostics();

    const std::string log = s.ShardLog();
    EXPECT_NE(log.find("decoded 0x34 kind=5 serial=0x0000004D"), std::string::npos) << log;
    const size_t one = log.find("decoded 0x3A skill=1 lock=1");
    const size_t two = log.find("decoded 0x3A skill=1 lock=2", one);
    const size_t zero = log.find("decoded 0x3A skill=1 lock=0", two);
    EXPECT_NE(one, std::string::npos) << log;
    EXPECT_NE(two, std::string::npos) << log;
    EXPECT_NE(zero, std::string::npos) << log;

    const std::string window = SkillGumpLine(s.Snapshot());
    ASSERT_FALSE(window.empty()) << s.Diagnostics();
    EXPECT_NE(window.find("total=100.0"), std::string::npos) << window;
    EXPECT_NE(window.find("[+] Mine"), std::string::npos) << window;
    EXPECT_EQ(window.find("Anatomy"), std::string::npos) << "Anatomy went into the closed group: " << window;
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();

    // The groups are the character's own.
    bool own = false;
    for (const auto& e : std::filesystem::recursive_directory_iterator(s.folder + "/data"))
        if (e.path().filename() == "skillgrp.mul" && e.path().string().find("/Desktop/demo/") != std::string::npos)
            own = true;
    EXPECT_TRUE(own) << "no per-character skill groups file";

    // Started again: the group holds Anatomy (row 4 once the groups are listed closed).
    ASSERT_TRUE(s.Run(kOpenSkills + ClickAt(34, 4) + "move 636 476\ndump\n", true, kStartMs)) << s.Diagnostics();
    const std::string again = SkillGumpLine(s.Snapshot());
    const size_t mine = again.find("[-] Mine|Anatomy 40.0");
    EXPECT_NE(mine, std::string::npos) << s.Diagnostics();
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
}

}  // namespace
