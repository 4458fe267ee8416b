// The main loop and window procedure: accelerators, key routing, commands, size rules,
// full-screen switching, the cursor, pacing through the loop, and the quit.
#include "app/MainLoop.h"

#include <gtest/gtest.h>

#include <optional>

#include "AppTestSupport.h"
#include "platform/MemoryWindow.h"
#include "platform/VirtualKeys.h"

namespace {

using platform::EventType;
using platform::WindowEvent;

// Logs every routed call as text, in order, so a test checks both which handler took a key and the
// order of the handlers. inWorld, gumpFocus and macroMatches set the answers the loop gets back.
struct RecordingHooks : AppHooks {
    bool inWorld = false, gumpFocus = false, macroMatches = false;
    std::vector<std::string> calls;
    int draws = 0, ticks = 0;
    bool InWorld() override { return inWorld; }
    bool GumpHasKeyboardFocus() override { return gumpFocus; }
    // Unset: every focused gump counts as a text field, as the default hook has it.
    std::optional<bool> textFocus;
    bool TextFieldHasFocus() override { return textFocus ? *textFocus : gumpFocus; }
    void GumpKey(uint16_t key) override { calls.push_back("gump " + std::to_string(key)); }
    // A macro is logged only when it matches, so a miss leaves no entry and routing goes on to the
    // next handler.
    bool RunMacroForKey(uint16_t vk, bool, bool, bool) override {
        if (macroMatches) calls.push_back("macro " + std::to_string(vk));
        return macroMatches;
    }
    void SpeechKey(uint16_t vk) override { calls.push_back("speech " + std::to_string(vk)); }
    // The arrows walk; every other key goes on to the speech line.
    bool WalkKey(uint16_t vk, bool repeat) override {
        // Only the codes from Left through Down walk; in the tests below Up is 38, Right is 39,
        // and Home (36) falls outside and goes to speech.
        if (vk < platform::vk::Left || vk > platform::vk::Down) return false;
        calls.push_back("walk " + std::to_string(vk) + (repeat ? " held" : ""));
        return true;
    }
    void SpeechChar(char16_t ch) override { calls.push_back("char " + std::to_string(int(ch))); }
    void SetWarMode(bool on) override { calls.push_back(on ? "war on" : "war off"); }
    void ToggleWarMode() override { calls.push_back("war toggle"); }
    void OpenGump(int type) override { calls.push_back("gump open " + std::to_string(type)); }
    void SendTextCommand(int type, const char*) override { calls.push_back("text " + std::to_string(type)); }
    void SaveDesktop() override { calls.push_back("save desktop"); }
    void UpdateMouse() override { ++ticks; }
    void DrawFrame() override { ++draws; }
    void MouseButton(MouseButtonKind b, bool down, int x, int y, int clicks) override {
        calls.push_back(std::string(down ? "down " : "up ") + std::to_string(x) + "," + std::to_string(y) + " x" +
                        std::to_string(clicks));
    }
    void MouseWheel(int notches, int x, int y) override {
        calls.push_back("wheel " + std::to_string(notches) + " " + std::to_string(x) + "," + std::to_string(y));
    }
};

// Builds a key event. Any field not set here keeps its default, so x and y are 0 and repeat marks
// a held key.
WindowEvent Key(EventType type, uint16_t vk, uint8_t mods = 0, bool repeat = false) {
    WindowEvent e;
    e.type = type;
    e.vk = vk;
    e.modifiers = mods;
    e.repeat = repeat;
    return e;
}

// loop is declared last, so the window and hooks it refers to exist before it does; the window
// itself is only created in SetUp.
class MainLoopTest : public ::testing::Test {
protected:
    void SetUp() override { window.Create("Velmar Online", 640, 480, true); }
    // Sends events through the loop's drain, as the platform would deliver them.
    void Deliver(std::initializer_list<WindowEvent> events) {
        for (const auto& e : events) window.Post(e);
        loop.Pass();
    }
    TempInstall install;
    platform::MemoryWindow window;
    RecordingHooks hooks;
    MainLoop loop{window, hooks};
};

// A key maps only with the modifiers in the table. Ctrl+F without Shift and Return without Alt
// give 0, meaning no command.
TEST(Accelerators, Table) {
    struct Case {
        uint16_t vk;
        uint8_t mods;
        int command;
    } cases[] = {
        {'F', platform::ModCtrl | platform::ModShift, 40143}, {platform::vk::Return, platform::ModAlt, 40089},
        {'Z', platform::ModCtrl, 40114},  {'Z', platform::ModAlt, 40117},
        {'F', platform::ModCtrl, 0},      {platform::vk::Return, 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(TranslateAccelerator(c.vk, c.mods), c.command) << c.vk;
}

// Outside the world Tab goes to speech as 9. In the world with the setting on, the press turns war
// mode on, the repeat is ignored and the release turns it off. With the setting off the press
// toggles once and the repeat adds nothing.
TEST_F(MainLoopTest, HeldTabIsWarModeOnlyInTheWorld) {
    Config::HoldTabForCombat = true;
    Deliver({Key(EventType::KeyDown, platform::vk::Tab)});
    hooks.inWorld = true;
    Deliver({Key(EventType::KeyDown, platform::vk::Tab), Key(EventType::KeyDown, platform::vk::Tab, 0, true),
             Key(EventType::KeyUp, platform::vk::Tab)});
    Config::HoldTabForCombat = false;
    Deliver({Key(EventType::KeyDown, platform::vk::Tab), Key(EventType::KeyDown, platform::vk::Tab, 0, true)});
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"speech 9", "war on", "war off", "war toggle"}));
}

// With a gump focused, Left reaches the gump as 0xE025 (0xE000 plus Left's 0x25) while 'A' arrives
// as 65. Without focus a matching macro takes 'B'. Otherwise 'B' and its char go to speech, and
// the Menu key reaches nobody.
TEST_F(MainLoopTest, KeysGoToTheFocusedGumpThenMacrosThenSpeech) {
    hooks.gumpFocus = true;
    Deliver({Key(EventType::KeyDown, platform::vk::Left), Key(EventType::KeyDown, 'A')});
    hooks.gumpFocus = false;
    hooks.macroMatches = true;
    Deliver({Key(EventType::KeyDown, 'B')});
    hooks.macroMatches = false;
    WindowEvent ch;
    ch.type = EventType::Char;
    ch.ch = u'b';
    Deliver({Key(EventType::KeyDown, 'B'), ch, Key(EventType::KeyDown, platform::vk::Menu)});
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"gump " + std::to_string(0xE025), "gump 65", "macro 66",
                                                     "speech 66", "char 98"}));
}

// A focused gump that is not a text field lets a matching macro run first, and if none matches it
// still gets the key. A text field takes 'D' even though a macro matches.
TEST_F(MainLoopTest, MacrosComeBeforeAFocusedGumpButNotBeforeATextField) {
    hooks.gumpFocus = true;
    hooks.textFocus = false;
    hooks.macroMatches = true;
    Deliver({Key(EventType::KeyDown, 'B')});
    hooks.macroMatches = false;
    Deliver({Key(EventType::KeyDown, 'C')});
    hooks.textFocus = true;
    hooks.macroMatches = true;
    Deliver({Key(EventType::KeyDown, 'D')});
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"macro 66", "gump 67", "gump 68"}));
}

// A matching macro wins over walking. With no macro, arrows walk (a repeat is logged as held) and
// Home goes to speech.
TEST_F(MainLoopTest, WalkingKeysComeAfterMacrosAndBeforeSpeech) {
    hooks.macroMatches = true;
    Deliver({Key(EventType::KeyDown, platform::vk::Up)});
    hooks.macroMatches = false;
    Deliver({Key(EventType::KeyDown, platform::vk::Up), Key(EventType::KeyDown, platform::vk::Right, 0, true),
             Key(EventType::KeyDown, platform::vk::Home)});
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"macro 38", "walk 38", "walk 39 held", "speech 36"}));
}

// The Char that follows an Alt key a macro consumed is dropped, so only the macro is logged.
TEST_F(MainLoopTest, AltMacroDropsThePendingCharacter) {
    hooks.macroMatches = true;
    WindowEvent ch;
    ch.type = EventType::Char;
    ch.ch = u'q';
    Deliver({Key(EventType::KeyDown, 'Q', platform::ModAlt), ch});
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"macro 81"}));
}

// The ids run once outside and once inside the world. Only 40004 opens its gump both times; the
// other four act only in the world. The next three commands are checked only for flipping their
// settings.
TEST_F(MainLoopTest, WorldCommandsNeedTheWorld) {
    for (bool world : {false, true}) {
        hooks.inWorld = world;
        for (int id : {40004, 40125, 40115, 40116, 40120}) loop.HandleCommand(id);
    }
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"gump open 5000", "gump open 5000", "war toggle", "text 67",
                                                     "gump open 5010"}));
    bool filter = Config::ObscenityFilter, footsteps = Config::Footsteps, music = Config::Music;
    loop.HandleCommand(40124);
    loop.HandleCommand(40143);
    loop.HandleCommand(40073);
    EXPECT_NE(Config::ObscenityFilter, filter);
    EXPECT_NE(Config::Footsteps, footsteps);
    EXPECT_NE(Config::Music, music);
}

// When resizing is allowed, a larger size is kept but rounded up to a multiple of 4 (641x481
// becomes 644x484), and a smaller one is raised to the game size. When it is not allowed, every
// size becomes the game size.
TEST_F(MainLoopTest, SizeRules) {
    struct Case {
        bool allow;
        const char* gameSize;
        int w, h, ew, eh;
    } cases[] = {
        {true, "640x480", 700, 500, 700, 500},  {true, "640x480", 641, 481, 644, 484},
        {true, "640x480", 600, 400, 640, 480},  {true, "800x600", 700, 500, 800, 600},
        {false, "640x480", 1000, 900, 640, 480}, {false, "800x600", 1000, 900, 800, 600},
    };
    for (const auto& c : cases) {
        Config::AllowWindowResize = c.allow;
        Config::GamePlayWindowSize = c.gameSize;
        auto size = loop.SizeRules(c.w, c.h);
        EXPECT_EQ(size.width, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(size.height, c.eh) << c.w << "x" << c.h;
    }
}

// The client area is 700x500 before the switch so the return can be checked against it.
TEST_F(MainLoopTest, AltEnterSwitchesToFullScreenAndBack) {
    window.SetClientSize(700, 500);
    Deliver({Key(EventType::KeyDown, platform::vk::Return, platform::ModAlt)});
    EXPECT_TRUE(window.fullScreen);
    EXPECT_TRUE(Config::FullScreen);
    EXPECT_FALSE(window.cursorShown);  // hidden in full screen, and the loop knows it
    EXPECT_TRUE(loop.cursorHidden());
    Deliver({Key(EventType::KeyDown, platform::vk::Return, platform::ModAlt)});
    EXPECT_FALSE(window.fullScreen);
    EXPECT_FALSE(Config::FullScreen);
    EXPECT_EQ(window.GetClientSize().width, 700);
    EXPECT_TRUE(hooks.calls.empty());  // the key itself reached nobody
}

// A Paint while the window is focused and the mouse is inside hides the cursor; leaving the window
// shows it again.
TEST_F(MainLoopTest, CursorIsHiddenOnlyWhileFocusedAndInside) {
    Deliver({WindowEvent::Make(EventType::Paint)});
    EXPECT_FALSE(window.cursorShown);
    window.mouseInside = false;
    Deliver({WindowEvent::Make(EventType::MouseLeave)});
    EXPECT_TRUE(window.cursorShown);
}

// A press captures the mouse and a release frees it. The release's value 0 reaches the hook as one
// click, and the wheel passes its notches and position unchanged.
TEST_F(MainLoopTest, MouseButtonsCaptureAndReachTheMouseManager) {
    WindowEvent down;
    down.type = EventType::MouseDown;
    down.button = platform::MouseButton::Left;
    down.x = 10;
    down.y = 20;
    down.value = 2;  // the second press of a double click
    Deliver({down});
    EXPECT_TRUE(window.captured);
    WindowEvent up = down;
    up.type = EventType::MouseUp;
    up.value = 0;
    Deliver({up});
    EXPECT_FALSE(window.captured);
    WindowEvent wheel = WindowEvent::Make(EventType::MouseWheel, -3);
    wheel.x = 5;
    wheel.y = 6;
    Deliver({wheel});
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"down 10,20 x2", "up 10,20 x1", "wheel -3 5,6"}));
}

// The clock advances cumulatively, so it reads 49, 50, 200 and 350 here against a 50 ms period.
TEST_F(MainLoopTest, PacingThroughTheLoop) {
    install.clock.Advance(49);
    loop.Pass();
    EXPECT_EQ(hooks.ticks, 0);
    install.clock.Advance(1);
    loop.Pass();
    EXPECT_EQ(hooks.ticks, 1);
    int draws = hooks.draws;
    // Two periods late with frame skipping: the first tick updates without drawing, and the
    // second one, at the same moment, finds no step due.
    Config::FrameSkipping = true;
    install.clock.Advance(150);
    loop.Pass();
    EXPECT_EQ(hooks.ticks, 2);
    EXPECT_EQ(hooks.draws, draws);
    // Without frame skipping the one tick draws.
    Config::FrameSkipping = false;
    install.clock.Advance(150);
    loop.Pass();
    EXPECT_EQ(hooks.ticks, 3);
    EXPECT_EQ(hooks.draws, draws + 1);
}

// Run drains the close request, saves the desktop once and returns 0.
TEST_F(MainLoopTest, CloseSavesTheDesktopAndQuitsWithZero) {
    window.Post(WindowEvent::Make(EventType::CloseRequest));
    EXPECT_EQ(loop.Run(), 0);
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"save desktop"}));
}

// The code given to PostQuit comes back unchanged as the return value of Run.
TEST_F(MainLoopTest, QuitCodeIsReturned) {
    window.PostQuit(3);
    EXPECT_EQ(loop.Run(), 3);
}

}  // namespace
