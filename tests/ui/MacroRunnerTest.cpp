// The macro runner: a key starts its macro, one action per update, the requests the actions
// send (bytes from the request layouts), Delay and WaitForTarg, and the retries of LastTarget.
#include "SpeechFixtures.h"
#include "platform/VirtualKeys.h"
#include "ui/MacroRunner.h"
#include "world/Skills.h"

namespace speechtest {
namespace {

// Tests MacroRunner with the speech fixture capturing each request the runner sends and with hooks
// standing in for the game. Bind parses an F1 macro into the table, Press starts it and Updates
// advances it. A macro does nothing until the first Update, then performs one action per update,
// except where an action waits (Delay, WaitForTarg) or retries (LastTarget). The default hooks
// report a fixed player, a right-hand item the test can change and a layer-21 item, and they
// collect opened gumps, walks and system text. Several tests replace them through SetHooks to
// supply a clipboard, skill and spell names or on-screen lists.
class MacroRunnerTest : public SpeechTest {
protected:
    void SetUp() override {
        // The speech fixture sets the user language; the tests after these see the old one.
        savedLanguage = LanguageManager::getUserLanguageCodeString();
        SpeechTest::SetUp();
        MacroRunner::startup();
        MacroHooks h;
        // Read at each call, so a test can change inGame after SetUp.
        h.inGame = [this] { return inGame; };
        h.openGump = [this](int type) { opened.push_back(type); };
        h.walk = [this](int direction) { walked.push_back(direction); };
        h.player = [](MacroPlayer& out) {
            // Serial 0x1234, x 1000, y 2000, z -5 and 400. TargetSelf echoes these into the 0x6C
            // answer, where -5 becomes 0xFFFB.
            out = MacroPlayer{0x00001234u, 1000, 2000, -5, 400};
            return true;
        };
        // Layer 1 answers the right-hand serial the test sets. Layer 21 holds 0x40000021, which
        // Open Backpack double-clicks and Arm/Disarm drops into.
        h.equipped = [this](int layer) { return layer == 1 ? rightHand : layer == 21 ? 0x40000021u : 0u; };
        h.systemText = [this](const std::string& text) { local.push_back(text); };
        MacroRunner::SetHooks(h);
    }
    void TearDown() override {
        MacroRunner::shutdown();
        Macros::SetTable({});
        SpeechTest::TearDown();
        // An empty saved code means no language was set before, so the manager is shut down rather
        // than set to an empty code.
        if (savedLanguage.empty()) LanguageManager::shutdown();
        else LanguageManager::setUserLanguageCodeString(savedLanguage);
    }
    // Binds F1 (no modifiers) to the macro text's actions.
    void Bind(const std::string& actions) {
        std::string names;
        for (int i = 0; i < 59; ++i) names += "\n";
        names += "F1\n";
        Macros::SetTable(Macros::ParseMacros("F1 0 0 0\n" + actions + "########\n", Macros::ParseKeyNames(names)));
        // Every test binds exactly one macro, so a refused parse fails here.
        ASSERT_EQ(Macros::Table().size(), 1u);
    }
    bool Press() { return MacroRunner::StartForKey(platform::vk::FunctionKey(1), false, false, false); }
    void Updates(int n) {
        for (int i = 0; i < n; ++i) MacroRunner::Update();
    }
    // 0x12: id, length, type, text with its zero.
    static Bytes TextCommand(uint8_t type, const std::string& text) {
        // For "salute" the length is 1 id + 2 length + 1 type + 6 text + 1 zero = 11.
        return Variable(0x12, Concat({{type}, Ascii(text), {0}}));
    }

    std::string savedLanguage;
    bool inGame = true;
    uint32_t rightHand = 0;
    std::vector<int> opened;
    std::vector<int> walked;
};

TEST_F(MacroRunnerTest, KeyRunsItsMacroOneActionPerUpdate) {
    Bind("Say Greetings\nYell Stop thief!\nWhisper psst\nEmote waves\n");
    // Alt is held but the binding has no modifiers, so the key matches nothing.
    EXPECT_FALSE(MacroRunner::StartForKey(platform::vk::FunctionKey(1), false, true, false));
    ASSERT_TRUE(Press());
    // Starting only queues the macro; its first action runs at the next Update.
    EXPECT_TRUE(Sent().empty());
    Updates(1);
    EXPECT_EQ(Sent(), PlainSpeech(kSpeechRegular, 690, 3, u"Greetings"));
    Updates(1);
    EXPECT_EQ(Sent(), PlainSpeech(kSpeechYell, 690, 3, u"Stop thief!"));
    Updates(1);
    EXPECT_EQ(Sent(), PlainSpeech(kSpeechWhisper, 690, 3, u"psst"));
    Updates(1);
    // Emote wraps the text in asterisks and uses 549 where the other speech kinds use 690.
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
    // Update nine, after 1 + 1 + 6, runs the next action, so Delay n holds for n + 1 updates after
    // its own.
    Updates(1);
    EXPECT_EQ(Sent(), PlainSpeech(kSpeechRegular, 690, 3, u"there"));
}

TEST_F(MacroRunnerTest, AnotherPressDuringTheDelayEndsIt) {
    Bind("Delay 50\nSay now\n");
    Press();
    Updates(3);
    EXPECT_TRUE(Sent().empty());
    // A second press of the running macro's key cuts the delay short instead of restarting the
    // macro.
    Press();
    Updates(1);
    EXPECT_EQ(Sent(), PlainSpeech(kSpeechRegular, 690, 3, u"now"));
}

TEST_F(MacroRunnerTest, TextCommandsAndJournal) {
    Bind("OpenDoor\nBow\nSalute\nOpen Journal\nOpen Spellbook\nWalk SW\n");
    Press();
    Updates(6);
    // Four requests arrive in action order: OpenDoor with empty text, Bow and Salute as type 199
    // text, and Open Spellbook with empty text. Bow's length 8 is 1 + 2 + 1 + 3 + 1. Open Journal
    // and Walk send nothing and only reach their hooks.
    EXPECT_EQ(Sent(), Concat({{0x12, 0x00, 0x05, 88, 0x00},
                              {0x12, 0x00, 0x08, 199, 'b', 'o', 'w', 0x00},
                              TextCommand(199, "salute"),
                              {0x12, 0x00, 0x05, 67, 0x00}}));
    // Journal parses to parameter 3, but the hook receives gump type 7, so the runner maps one to
    // the other.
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
    // The macro is still running because Delay 0 remains after the Say that sent nothing.
    EXPECT_TRUE(MacroRunner::Running());
}

TEST_F(MacroRunnerTest, LastTargetWithoutCursorStopsAfterElevenFailures) {
    Bind("LastTarget\nSay after\n");
    Press();
    // Each update without a cursor counts as one failure, and ten of them leave the macro running.
    Updates(10);
    EXPECT_TRUE(MacroRunner::Running());
    Updates(1);
    // The eleventh failure ends the macro, so the Say that follows never runs.
    EXPECT_FALSE(MacroRunner::Running());
    Updates(5);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(MacroRunnerTest, WaitForTargetGivesUpAfterAHundredUpdates) {
    Bind("WaitForTarg\nSay gave up\n");
    Press();
    // The first update starts the wait.
    Updates(1);
    Updates(100);
    EXPECT_TRUE(Sent().empty());
    Updates(1);  // the 101st ends the wait
    Updates(1);
    // The update after the wait ends runs the Say.
    EXPECT_EQ(Sent(), PlainSpeech(kSpeechRegular, 690, 3, u"gave up"));
}

TEST_F(MacroRunnerTest, WaitForTargetEndsWhenACursorIsUp) {
    Bind("WaitForTarg\nSay ready\n");
    Press();
    Updates(3);
    // A local cursor counts too, and the next update sees it and ends the wait.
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
    // With no last target, AttackLast only reports through systemText and sends nothing.
    EXPECT_EQ(local.back(), "You have no last target set.");
}

TEST_F(MacroRunnerTest, WrestlingRequests) {
    Bind("WresDisarm\nWresStun\n");
    Press();
    Updates(2);
    // 0xBF: id, length 5, sub-command 9 then 10.
    EXPECT_EQ(Sent(), (Bytes{0xBF, 0x00, 0x05, 0x00, 0x09, 0xBF, 0x00, 0x05, 0x00, 0x0A}));
}

// 0x6C target response: type, cursor id, flags, serial, x, y, z, graphic.
Bytes TargetAnswer(uint8_t type, uint32_t cursor, uint8_t flags, uint32_t serial, uint16_t x, uint16_t y, uint16_t z,
                   uint16_t graphic) {
    // 1 + 1 + 4 + 1 + 4 + 2 + 2 + 2 + 2 = 19 bytes.
    return Concat({{0x6C, type}, Be32(cursor), {flags}, Be32(serial), Be16(x), Be16(y), Be16(z), Be16(graphic)});
}

TEST_F(MacroRunnerTest, LastTargetWithNothingRememberedLeavesTheCursorUp) {
    Bind("LastTarget\nSay done\n");
    // Nothing has been targeted yet, so LastTarget has nothing to answer with.
    ASSERT_EQ(Targeting::Last().kind, Targeting::kNone);
    Press();
    Updates(2);  // retried: no cursor
    EXPECT_TRUE(Sent().empty());
    Targeting::Begin(Targeting::kObject, 0x22, 0);
    // With a cursor up but nothing remembered, LastTarget finishes without answering and leaves
    // the server's cursor active.
    Updates(1);
    EXPECT_TRUE(Targeting::Active());
    EXPECT_TRUE(Sent().empty());
    Updates(1);
    EXPECT_EQ(Sent(), PlainSpeech(kSpeechRegular, 690, 3, u"done"));
}

TEST_F(MacroRunnerTest, TargetSelfAnswersWithThePlayer) {
    Bind("TargetSelf\n");
    Targeting::Begin(Targeting::kObject, 0x33, Targeting::kBeneficial);
    ASSERT_TRUE(Targeting::Active());
    Press();
    Updates(1);
    // The answer carries the player's serial, position and graphic as the player hook gives them.
    EXPECT_EQ(Sent(), TargetAnswer(0, 0x33, 2, 0x1234, 1000, 2000, 0xFFFB, 400));
    // Answering ends the cursor.
    EXPECT_FALSE(Targeting::Active());
}

TEST_F(MacroRunnerTest, ArmDisarmMovesTheWeaponAndWaitsBetweenPresses) {
    Bind("Arm/Disarm RightHand\n");
    // The right hand holds an item, so the press disarms it.
    rightHand = 0x40000050;
    Press();
    Updates(1);
    // 0x07 pick up (serial, amount), 0x08 drop into the backpack (x and y 0xFFFF).
    EXPECT_EQ(Sent(), Concat({{0x07}, Be32(0x40000050), Be16(1), {0x08}, Be32(0x40000050), Be16(0xFFFF), Be16(0xFFFF),
                              {0x00}, Be32(0x40000021)}));
    // The hand is now empty, as though the weapon sits in the pack; the runner still remembers its
    // serial for re-arming.
    rightHand = 0;
    Press();
    Updates(1);
    // Within the cooldown the second press sends nothing and warns instead.
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(local.back(), "You must wait to perform another action.");
    // After kArmCooldown updates the press is accepted again, and the runner re-equips the
    // remembered serial.
    Updates(MacroRunner::kArmCooldown);
    Press();
    Updates(1);
    // 0x07 then 0x13 equip (serial, layer, mobile).
    EXPECT_EQ(Sent(), Concat({{0x07}, Be32(0x40000050), Be16(1), {0x13}, Be32(0x40000050), {0x01}, Be32(0x1234)}));
}

TEST_F(MacroRunnerTest, ArmDisarmMessages) {
    Bind("Arm/Disarm Foot\n");
    Press();
    Updates(1);
    // Foot parses to 0, which is neither hand.
    EXPECT_EQ(local.back(), "You must select the right or left arm in the macro options.");
    Updates(MacroRunner::kArmCooldown);
    Bind("Arm/Disarm LeftHand\n");
    Press();
    Updates(1);
    // The left hand is empty and nothing was disarmed earlier in this test, so there is nothing to
    // arm.
    EXPECT_EQ(local.back(), "You must first disarm a weapon in order to arm one.");
    EXPECT_TRUE(Sent().empty());
}

TEST_F(MacroRunnerTest, AlwaysRunTogglesAndSays) {
    Config::AlwaysRun = false;
    Bind("AlwaysRun\nAlwaysRun\n");
    Press();
    Updates(1);
    EXPECT_TRUE(Config::AlwaysRun);
    // Each AlwaysRun flips the setting and reports the new state.
    EXPECT_EQ(local.back(), "Always Run is now on.");
    Updates(1);
    EXPECT_FALSE(Config::AlwaysRun);
    EXPECT_EQ(local.back(), "Always Run is now off.");
}

TEST_F(MacroRunnerTest, StatusAndBackpackRequests) {
    int statusOpened = 0;
    MacroHooks h;
    h.inGame = [] { return true; };
    h.player = [](MacroPlayer& out) {
        out = MacroPlayer{0x00001234u, 0, 0, 0, 400};
        return true;
    };
    h.equipped = [](int layer) { return layer == 21 ? 0x40000021u : 0u; };
    h.openStatus = [&statusOpened] { ++statusOpened; };
    // These hooks replace SetUp's, so only the fields set here are supplied.
    MacroRunner::SetHooks(h);
    // Clears any earlier request, so WindowRequested reflects only this macro.
    Skills::Reset();
    Bind("Open Status\nOpen Backpack\nOpen Skills\nClose Journal\nMinimize Status\nCloseGumps\n");
    Press();
    // Six actions take six updates, and the macro ends after the last one.
    Updates(6);
    // The skills list that answers is to open the skills window.
    EXPECT_TRUE(Skills::WindowRequested());
    Skills::Reset();
    // 0x34 status request (pattern, type, serial), 0x06 on the backpack, 0x34 type 5.
    EXPECT_EQ(Sent(), Concat({{0x34}, Be32(0xEDEDEDED), {0x04}, Be32(0x1234), {0x06}, Be32(0x40000021), {0x34},
                              Be32(0xEDEDEDED), {0x05}, Be32(0x1234)}));
    // Open Status sends its request and also opens the status window through the hook, once.
    EXPECT_EQ(statusOpened, 1);
    EXPECT_FALSE(MacroRunner::Running());
}

TEST_F(MacroRunnerTest, PasteLimits) {
    const std::u16string long300(300, u'x');
    // The speech line keeps 240 characters, a text field 80, and a gump all 300.
    EXPECT_EQ(MacroRunner::PastedText(long300, PasteTarget::SpeechLine), std::u16string(240, u'x'));
    EXPECT_EQ(MacroRunner::PastedText(long300, PasteTarget::TextField), std::u16string(80, u'x'));
    EXPECT_EQ(MacroRunner::PastedText(long300, PasteTarget::Gump), long300);
    // For the speech line the tab is dropped and the text stops at the carriage return, which
    // leaves "abc".
    EXPECT_EQ(MacroRunner::PastedText(u"ab\tc\rdef", PasteTarget::SpeechLine), u"abc");
    // For a gump the carriage return and newline are dropped, and the text after them is kept.
    EXPECT_EQ(MacroRunner::PastedText(u"ab\rcd\n", PasteTarget::Gump), u"abcd");
}

TEST_F(MacroRunnerTest, PasteTypesIntoTheSpeechLine) {
    MacroHooks h;
    h.inGame = [] { return true; };
    h.clipboard = [] { return std::u16string(u"pasted words\rnot this"); };
    // Each pasted character goes through the input window's own character handler.
    h.typeChar = [](char16_t ch) { CInputWindow::HandleChar(ch); };
    MacroRunner::SetHooks(h);
    Bind("Paste\n");
    Press();
    Updates(1);
    // Typing stopped at the carriage return, and nothing is said until the line is sent.
    EXPECT_EQ(CInputWindow::Text(), u"pasted words");
    EXPECT_TRUE(Sent().empty());
}

TEST_F(MacroRunnerTest, CircleTransTogglesAndRedrawsKillGumpOpenSays) {
    int redraws = 0;
    MacroHooks h;
    h.redraw = [&redraws] { ++redraws; };
    h.systemText = [this](const std::string& text) { local.push_back(text); };
    MacroRunner::SetHooks(h);
    const bool before = Config::UseCircleTrans;
    Bind("CircleTrans\nKillGumpOpen\nCommand\n");
    Press();
    Updates(3);
    // CircleTrans flipped the setting and asked for one redraw; the old value is restored at the
    // end so later tests see it.
    EXPECT_NE(Config::UseCircleTrans, before);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(local.back(), "Cancelled opening containers.");
    // Command sends no request.
    EXPECT_TRUE(Sent().empty());
    Config::UseCircleTrans = before;
}

TEST_F(MacroRunnerTest, SkillsAndSpellsByNameAndAgain) {
    MacroHooks h;
    h.inGame = [] { return true; };
    // Only Hiding and Light are known, so Juggling maps to -1.
    h.skillNumber = [](const std::string& name) { return name == "Hiding" ? 21 : -1; };
    h.spellNumber = [](const std::string& name) { return name == "Light" ? 4 : -1; };
    MacroRunner::SetHooks(h);
    Bind("LastSkill\nLastSpell\nUseSkill Juggling\nUseSkill Hiding\nCastSpell Light\nLastSkill\nLastSpell\n");
    Press();
    // Light's number 4 is sent as "5". The lengths 9 and 6 are 1 + 2 + 1 + 4 + 1 and 1 + 2 + 1 + 1
    // + 1. The repeated LastSkill and LastSpell resend what they remembered.
    Updates(7);
    // Nothing remembered and an unknown name send nothing; then 36 "21 0", 86 "5" and again.
    EXPECT_EQ(Sent(), Concat({{0x12, 0x00, 0x09, 36, '2', '1', ' ', '0', 0x00},
                              {0x12, 0x00, 0x06, 86, '5', 0x00},
                              {0x12, 0x00, 0x09, 36, '2', '1', ' ', '0', 0x00},
                              {0x12, 0x00, 0x06, 86, '5', 0x00}}));
}

TEST_F(MacroRunnerTest, AllNamesLooksAtEveryoneOnScreen) {
    MacroHooks h;
    h.inGame = [] { return true; };
    h.namesOnScreen = [] { return std::vector<uint32_t>{0x00000101, 0x40000202}; };
    MacroRunner::SetHooks(h);
    Bind("AllNames\n");
    Press();
    // A single update sends one single click for each serial the hook lists, in the hook's order.
    Updates(1);
    // 0x09 single click, one per serial.
    EXPECT_EQ(Sent(), Concat({{0x09}, Be32(0x00000101), {0x09}, Be32(0x40000202)}));
}

TEST_F(MacroRunnerTest, TargetNextCyclesThroughTheMobilesOnScreen) {
    std::vector<uint32_t> onScreen;
    std::vector<uint32_t> shown;
    MacroHooks h;
    h.mobilesOnScreen = [&onScreen] { return onScreen; };
    h.targetSelected = [&shown](uint32_t serial) { shown.push_back(serial); };
    h.systemText = [this](const std::string& text) { local.push_back(text); };
    MacroRunner::SetHooks(h);
    Bind("TargetNext\n");
    Press();
    Updates(1);
    // With no mobiles on screen the press reports this and selects nothing.
    EXPECT_EQ(local.back(), "There are no mobiles on screen to select.");
    onScreen = {0x101, 0x202, 0x303};
    for (int i = 0; i < 4; ++i) {
        Press();
        Updates(1);
    }
    // The fourth press wraps from the last mobile back to the first.
    EXPECT_EQ(shown, (std::vector<uint32_t>{0x101, 0x202, 0x303, 0x101}));
    // The selected one left the screen: the first again.
    onScreen = {0x202, 0x303};
    // 0x101 is gone, so this press starts at the first on screen, 0x202, and the next moves on to
    // 0x303.
    Press();
    Updates(1);
    Press();
    Updates(1);
    EXPECT_EQ(MacroRunner::SelectedTarget(), 0x303u);
    onScreen = {0x404};
    Press();
    Updates(1);
    // Only 0x404 remains, so the selection moves to it.
    EXPECT_EQ(MacroRunner::SelectedTarget(), 0x404u);
}

}  // namespace
}  // namespace speechtest
