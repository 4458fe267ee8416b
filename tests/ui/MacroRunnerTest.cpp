// The macro runner: a key starts its macro, one action per update, the requests the actions
// send (bytes from the request layouts), Delay and WaitForTarg, and the retries of LastTarget.
#include "SpeechFixtures.h"
#include "platform/VirtualKeys.h"
#include "ui/MacroRunner.h"

namespace speechtest {
namespace {

class MacroRunnerTest : public SpeechTest {
protected:
    void SetUp() override {
        SpeechTest::SetUp();
        MacroRunner::startup();
        MacroHooks h;
        h.inGame = [this] { return inGame; };
        h.openGump = [this](int type) { opened.push_back(type); };
        h.walk = [this](int direction) { walked.push_back(direction); };
        h.playerSerial = [] { return 0x00001234u; };
        h.systemText = [this](const std::string& text) { local.push_back(text); };
        MacroRunner::SetHooks(h);
    }
    void TearDown() override {
        MacroRunner::shutdown();
        Macros::SetTable({});
        SpeechTest::TearDown();
    }
    // Binds F1 (no modifiers) to the macro text's actions.
    void Bind(const std::string& actions) {
        std::string names;
        for (int i = 0; i < 59; ++i) names += "\n";
        names += "F1\n";
        Macros::SetTable(Macros::ParseMacros("F1 0 0 0\n" + actions + "########\n", Macros::ParseKeyNames(names)));
        ASSERT_EQ(Macros::Table().size(), 1u);
    }
    bool Press() { return MacroRunner::StartForKey(platform::vk::FunctionKey(1), false, false, false); }
    void Updates(int n) {
        for (int i = 0; i < n; ++i) MacroRunner::Update();
    }
    // 0x12: id, length, type, text with its zero.
    static Bytes TextCommand(uint8_t type, const std::string& text) {
        return Variable(0x12, Concat({{type}, Ascii(text), {0}}));
    }

    bool inGame = true;
    std::vector<int> opened;
    std::vector<int> walked;
};

TEST_F(MacroRunnerTest, KeyRunsItsMacroOneActionPerUpdate) {
    Bind("Say Greetings\nYell Stop thief!\nWhisper psst\nEmote waves\n");
    EXPECT_FALSE(MacroRunner::StartForKey(platform::vk::FunctionKey(1), false, true, false));
    ASSERT_TRUE(Press());
    EXPECT_TRUE(Sent().empty());
    Updates(1);
    EXPECT_EQ(Sent(), PlainSpeech(kSpeechRegular, 690, 3, u"Greetings"));
    Updates(1);
    EXPECT_EQ(Sent(), PlainSpeech(kSpeechYell, 690, 3, u"Stop thief!"));
    Updates(1);
    EXPECT_EQ(Sent(), PlainSpeech(kSpeechWhisper, 690, 3, u"psst"));
    Updates(1);
    EXPECT_EQ(Sent(), PlainSpeech(kSpeechEmote, 549, 3, u"*waves*"));
    EXPECT_FALSE(MacroRunner::Running());
}

TEST_F(MacroRunnerTest, DelayWaitsItsNumberPlusOneUpdates) {
    Bind("Say hi\nDelay 5\nSay there\n");
    Press();
    Updates(1);
    EXPECT_EQ(Sent(), PlainSpeech(kSpeechRegular, 690, 3, u"hi"));
    Updates(1);  // the Delay action
    Updates(6);  // six updates of waiting
    EXPECT_TRUE(Sent().empty());
    Updates(1);
    EXPECT_EQ(Sent(), PlainSpeech(kSpeechRegular, 690, 3, u"there"));
}

TEST_F(MacroRunnerTest, AnotherPressDuringTheDelayEndsIt) {
    Bind("Delay 50\nSay now\n");
    Press();
    Updates(3);
    EXPECT_TRUE(Sent().empty());
    Press();
    Updates(1);
    EXPECT_EQ(Sent(), PlainSpeech(kSpeechRegular, 690, 3, u"now"));
}

TEST_F(MacroRunnerTest, TextCommandsAndJournal) {
    Bind("OpenDoor\nBow\nSalute\nOpen Journal\nOpen Spellbook\nWalk SW\n");
    Press();
    Updates(6);
    EXPECT_EQ(Sent(), Concat({{0x12, 0x00, 0x05, 88, 0x00},
                              {0x12, 0x00, 0x08, 199, 'b', 'o', 'w', 0x00},
                              TextCommand(199, "salute"),
                              {0x12, 0x00, 0x05, 67, 0x00}}));
    EXPECT_EQ(opened, std::vector<int>{7});
    EXPECT_EQ(walked, std::vector<int>{6});
}

TEST_F(MacroRunnerTest, PaperdollAsksForThePlayersOwnPaperdoll) {
    Bind("Open Paperdoll\n");
    Press();
    Updates(1);
    // 0x06 double click: the player's serial with bit 31 set.
    EXPECT_EQ(Sent(), (Bytes{0x06, 0x80, 0x00, 0x12, 0x34}));
}

TEST_F(MacroRunnerTest, OutsideTheGameSpeechCountsAsDone) {
    inGame = false;
    Bind("Say nobody hears\nDelay 0\n");
    Press();
    Updates(1);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(MacroRunner::Running());
}

TEST_F(MacroRunnerTest, LastTargetWithoutCursorStopsAfterElevenFailures) {
    Bind("LastTarget\nSay after\n");
    Press();
    Updates(10);
    EXPECT_TRUE(MacroRunner::Running());
    Updates(1);
    EXPECT_FALSE(MacroRunner::Running());
    Updates(5);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(MacroRunnerTest, WaitForTargetGivesUpAfterAHundredUpdates) {
    Bind("WaitForTarg\nSay gave up\n");
    Press();
    Updates(1);
    Updates(100);
    EXPECT_TRUE(Sent().empty());
    Updates(1);  // the 101st ends the wait
    Updates(1);
    EXPECT_EQ(Sent(), PlainSpeech(kSpeechRegular, 690, 3, u"gave up"));
}

TEST_F(MacroRunnerTest, WaitForTargetEndsWhenACursorIsUp) {
    Bind("WaitForTarg\nSay ready\n");
    Press();
    Updates(3);
    Targeting::BeginLocal(Targeting::kObject, [](CDrawItem*) {});
    Updates(1);
    Updates(1);
    EXPECT_EQ(Sent(), PlainSpeech(kSpeechRegular, 690, 3, u"ready"));
}

TEST_F(MacroRunnerTest, AttackLastWithoutTargetSaysSo) {
    Bind("AttackLast\n");
    Press();
    Updates(1);
    EXPECT_TRUE(Sent().empty());
    ASSERT_FALSE(local.empty());
    EXPECT_EQ(local.back(), "You have no last target set.");
}

TEST_F(MacroRunnerTest, WrestlingRequests) {
    Bind("WresDisarm\nWresStun\n");
    Press();
    Updates(2);
    // 0xBF: id, length 5, sub-command 9 then 10.
    EXPECT_EQ(Sent(), (Bytes{0xBF, 0x00, 0x05, 0x00, 0x09, 0xBF, 0x00, 0x05, 0x00, 0x0A}));
}

}  // namespace
}  // namespace speechtest
