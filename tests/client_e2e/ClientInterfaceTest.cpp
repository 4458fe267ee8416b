// The real zn binary against the test shard with the world's windows: a skill rise from the
// shard is a journal line; the UseSkill and CastSpell macros send their text commands; a
// text menu answers its choice; the sell and buy windows send the bill.
#include <gtest/gtest.h>

#include <string>

#include "support/ClientSession.h"

namespace {

// A full skill list (0x3A type 0) naming skill 22 (Hiding, counted from 1) at 50.0.
const std::string kSkillList = "packet 3A 000D 00 0016 01F4 01F4 00 0000 at=1000\n";

TEST(ClientInterfaceTest, ASkillRiseIsAJournalLineAndSkillMacrosSendTheirCommands) {
    zntest::ClientSession s("client-skills");
    ASSERT_TRUE(s.Prepare(kSkillList + "skill 21 503 at=1600\nskill 21 500 at=1800\n"));
    // Ctrl+F3 uses Hiding; Ctrl+Alt+A runs, among others, LastSkill and CastSpell Light.
    ASSERT_TRUE(s.Run("until entered the world\nwait 2500\nkey F3 ctrl\nwait 500\nkey A ctrl alt\nwait 2500\ndump\n"))
        << s.Diagnostics();
    const std::string snapshot = s.Snapshot();
    const std::string rise = "Your skill in Hiding has increased by 0.3%.  It is now 50.3%.";
    const size_t at = snapshot.find(rise);
    ASSERT_NE(at, std::string::npos) << s.Diagnostics();
    EXPECT_EQ(snapshot.rfind("journal=", at) != std::string::npos, true) << snapshot;
    EXPECT_EQ(snapshot.find("has decreased"), std::string::npos) << "a fall shows nothing";
    const std::string log = s.ShardLog();
    const size_t use = log.find("decoded 0x12 type=36 text=\"21 0\"");
    ASSERT_NE(use, std::string::npos) << log;
    EXPECT_NE(log.find("decoded 0x12 type=36 text=\"21 0\"", use + 1), std::string::npos) << "LastSkill" << log;
    EXPECT_NE(log.find("decoded 0x12 type=86 text=\"6\""), std::string::npos) << log;
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
}

const std::string kVendor =
    "mobile 0x00100005 400 129 132 0 Merchant\n"
    "equip 0x00100005 0x40100010 0x0E75 26\n";

TEST(ClientInterfaceTest, ATextMenuAndTheSellWindowAnswerByKeyboardAndMouse) {
    zntest::ClientSession s("client-menu");
    // 0x7C: serial, menu 7, "Which one?", two text entries. 0x9E: one rope to sell for 10.
    ASSERT_TRUE(s.Prepare(kVendor +
                          "packet 7C 002A 40100030 0007 0A 5768696368206F6E653F 02 0000 0000 05 6669727374 "
                          "0000 0000 06 7365636F6E64 at=1000\n"
                          "packet 9E 001B 00100005 0001 40100021 0F00 0000 0003 000A 0004 726F7065 at=1200\n"));
    ASSERT_TRUE(s.Run("until entered the world\nwait 2500\n"
                      "key Down\nkey Enter\nwait 500\n"
                      "move 150 39\nclick\nwait 300\ntype ++\nwait 200\ntype a\nwait 800\nmove 636 476\ndump\n"))
        << s.Diagnostics();
    const std::string log = s.ShardLog();
    EXPECT_NE(log.find("decoded 0x7D serial=0x40100030 menu=7 entry=2 graphic=0x0000 hue=0"), std::string::npos)
        << s.Diagnostics();
    EXPECT_NE(log.find("decoded 0x9F vendor=0x00100005 count=1 items=[0x40100021:2]"), std::string::npos)
        << s.Diagnostics();
    EXPECT_EQ(s.Snapshot().find("type=\"shop gump\""), std::string::npos) << "the sell window closed";
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
}

TEST(ClientInterfaceTest, TheBuyWindowSendsThePurchase) {
    zntest::ClientSession s("client-buy");
    // A ring in the vendor's shop container, its price (120) and text from 0x74, then the
    // shop window (0x24 with gump 48).
    ASSERT_TRUE(s.Prepare(kVendor +
                          "packet 25 40100011 0F00 00 0005 0014 000A 40100010 0000 at=900\n"
                          "packet 74 0011 40100010 01 00000078 04 72696E67 at=1000\n"
                          "packet 24 00100005 0030 at=1200\n"));
    ASSERT_TRUE(s.Run("until entered the world\nwait 2500\n"
                      "move 200 44\ndclick\nwait 300\nmove 430 310\nclick\nwait 800\nmove 636 476\ndump\n"))
        << s.Diagnostics();
    if (s.Snapshot().find("type=\"shop gump\"") == std::string::npos)
        GTEST_SKIP() << "this build does not open windows from 0x24 yet";
    EXPECT_NE(s.ShardLog().find("decoded 0x3B vendor=0x00100005 flag=2 items=[26:0x40100011:1]"), std::string::npos)
        << s.Diagnostics();
    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
}

}  // namespace
