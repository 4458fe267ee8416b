// The macro table read from small "macros.txt" and "keynames.txt" texts: bindings, actions
// and their parameters, the refused headers and actions, and the text written back.
#include <gtest/gtest.h>

#include "platform/VirtualKeys.h"
#include "ui/Macros.h"

namespace {

// Scan codes 0..60: enough for the letters and F1-F2 (59, 60).
std::vector<std::string> KeyNames() {
    // Tests Macros parsing and formatting on in-memory texts, without touching files. KeyNames
    // builds an 89-line key-name list that names only A, D, E, F1 and F2 at their scan codes, and
    // ParseMacros resolves each header's key name against that list. A header the parser refuses
    // drops every line up to its terminator, while an unknown action word is kept as an action
    // that does nothing. FormatMacros is checked to produce text that ParseMacros reads back into
    // the same table.
    std::string text;
    for (int i = 0; i < 89; ++i) {
        if (i == 30) text += "A\n";
        else if (i == 32) text += "D\n";
        else if (i == 18) text += "E\n";
        else if (i == 59) text += "F1\n";
        else if (i == 60) text += "F2\n";
        else text += "\n";
    }
    return Macros::ParseKeyNames(text);
}

TEST(MacroTableTest, HeaderBindsKeyAndModifiers) {
    auto macros = Macros::ParseMacros("F1 0 1 0\r\nSay Hail and well met!\r\n########\r\n", KeyNames());
    ASSERT_EQ(macros.size(), 1u);
    EXPECT_EQ(macros[0].vk, platform::vk::FunctionKey(1));
    // The scan code sits in bits 16 and up: 59 << 16 for F1.
    EXPECT_EQ(macros[0].keyData, 59u << 16);
    EXPECT_FALSE(macros[0].ctrl);
    // The header fields after the key are ctrl, alt and shift, so "0 1 0" sets only alt.
    EXPECT_TRUE(macros[0].alt);
    EXPECT_FALSE(macros[0].shift);
    ASSERT_EQ(macros[0].actions.size(), 1u);
    EXPECT_EQ(macros[0].actions[0].action, kMacroSay);
    EXPECT_EQ(macros[0].actions[0].text, "Hail and well met!");
    Macros::SetTable(macros);
    // Find needs the modifiers to match exactly, so an extra shift or a missing alt finds nothing.
    EXPECT_NE(Macros::Find(platform::vk::FunctionKey(1), false, true, false), nullptr);
    EXPECT_EQ(Macros::Find(platform::vk::FunctionKey(1), false, true, true), nullptr);
    EXPECT_EQ(Macros::Find(platform::vk::FunctionKey(1), false, false, false), nullptr);
    // Emptied so the shared table does not carry over into other tests.
    Macros::SetTable({});
}

TEST(MacroTableTest, ParametersBecomeNumbers) {
    auto macros = Macros::ParseMacros(
        "F2 0 0 1\nWalk NE\nOpen Journal\nClose Bogus\nArm/Disarm LeftHand\nArm/Disarm Foot\nDelay 5\n"
        "Frobnicate now\nWar/Peace\n\n########\n",
        KeyNames());
    ASSERT_EQ(macros.size(), 1u);
    const auto& a = macros[0].actions;
    // Nine action lines give eight actions because the empty line before the terminator is
    // dropped.
    ASSERT_EQ(a.size(), 8u);
    EXPECT_EQ(a[0].action, kMacroWalk);
    EXPECT_EQ(a[0].number, 2);
    EXPECT_EQ(a[1].action, kMacroOpen);
    EXPECT_EQ(a[1].number, 3);
    // A gump name that is not known becomes -1.
    EXPECT_EQ(a[2].number, -1);
    EXPECT_EQ(a[3].number, 2);
    // Foot is no hand and parses to 0.
    EXPECT_EQ(a[4].number, 0);
    EXPECT_EQ(a[5].action, kMacroDelay);
    EXPECT_EQ(a[5].number, 5);
    // An unknown word is kept as an action that does nothing.
    EXPECT_EQ(a[6].action, kMacroNone);
    EXPECT_EQ(a[7].action, kMacroWarPeace);
    // An action without a parameter has empty text.
    EXPECT_TRUE(a[7].text.empty());
}

TEST(MacroTableTest, RefusedHeadersSkipTheirActions) {
    auto macros = Macros::ParseMacros(
        "NoSuchKey 0 0 0\nSay never sent\n########\n"
        "F1\nSay short header\n########\n"
        "F1 0 2 0\nSay bad flag\n########\n"
        "A 1 1 0\nSay kept\n########\n",
        KeyNames());
    // Only the last macro survives: an unknown key, a header with too few fields and a flag of 2
    // each refuse their macro.
    ASSERT_EQ(macros.size(), 1u);
    EXPECT_EQ(macros[0].vk, 'A');
    ASSERT_EQ(macros[0].actions.size(), 1u);
    EXPECT_EQ(macros[0].actions[0].text, "kept");
}

TEST(MacroTableTest, ActionsPastTheTenthAreRefusedAndTheNextMacroIsRead) {
    auto macros = Macros::ParseMacros(
        "D 1 1 0\nSay one\nSay two\nSay three\nSay four\nSay five\nSay six\nSay seven\n"
        "Say eight\nSay nine\nSay ten\nSay eleven\n########\n"
        "E 1 1 0\nSay still here\n########\n",
        KeyNames());
    ASSERT_EQ(macros.size(), 2u);
    // Only the eleventh Say is refused, not the whole macro.
    ASSERT_EQ(macros[0].actions.size(), Macros::kMaxActions);
    EXPECT_EQ(macros[0].actions.back().text, "ten");
    EXPECT_EQ(macros[1].vk, 'E');
    EXPECT_EQ(macros[1].actions[0].text, "still here");
}

TEST(MacroTableTest, EveryActionWordIsKnown) {
    // Each action number has to survive a round trip through its name.
    for (int n = 1; n <= kMacroActionCount; ++n) EXPECT_EQ(Macros::ActionNumber(Macros::ActionName(uint8_t(n))), n);
    EXPECT_EQ(Macros::ActionNumber("Arm/Disarm"), kMacroArmDisarm);
    EXPECT_EQ(Macros::ActionNumber("WresStun"), 36);
    EXPECT_EQ(Macros::ActionNumber(""), kMacroNone);
    EXPECT_EQ(Macros::GumpName(11), "PartyChat");
}

TEST(MacroTableTest, KeyNamesStopAt89Lines) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "k" + std::to_string(i) + "\n";
    auto names = Macros::ParseKeyNames(text);
    // Lines past the 89th are ignored.
    ASSERT_EQ(names.size(), 89u);
    EXPECT_EQ(names[88], "k88");
}

TEST(MacroTableTest, WrittenTextHasHeaderActionsAndTerminator) {
    auto macros = Macros::ParseMacros("F1 0 1 0\nSay hi there\nWar/Peace\n########\nA 1 0 1\nWalk N\n########\n",
                                      KeyNames());
    // Each macro is written as its header, one line per action and the terminator line; War/Peace
    // carries no parameter text.
    EXPECT_EQ(Macros::FormatMacros(macros),
              "F1 0 1 0\nSay hi there\nWar/Peace\n########\nA 1 0 1\nWalk N\n########\n");
    // And it reads back the same.
    auto again = Macros::ParseMacros(Macros::FormatMacros(macros), KeyNames());
    ASSERT_EQ(again.size(), 2u);
    // Walk N reads back as parameter 1.
    EXPECT_EQ(again[1].actions[0].number, 1);
}

}  // namespace
