// The options window: each item kind's working value, apply and default; the restart
// notice once; Cancel changing nothing; the macro page's working copy; the filter page's
// password gate and its password kept until Apply.
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "LoginUiFixtures.h"
#include "UiFixtures.h"
#include "core/ConfigOptions.h"
#include "core/CoreTestEnv.h"
#include "core/StartupLists.h"
#include "render/FontManager.h"
#include "render/HueManager.h"
#include "ui/GumpWidgets.h"
#include "ui/HuePickerGump.h"
#include "ui/Macros.h"
#include "ui/OptionsGump.h"

namespace {

using fixture::Image;

// The scratch install of the core tests, usable as a part of another fixture.
struct Scratch : zntest::CoreEnv {
    // Up and Down expose the core environment's protected set-up and tear-down, so the fixture
    // below can run them around its own steps instead of gtest running them as a separate test.
    void Up() { SetUp(); }
    void Down() { TearDown(); }
    // Left empty because Scratch is never run as a test; it only lends its install and its
    // counters to the owning fixture.
    void TestBody() override {}
    using CoreEnv::countLogged;
    using CoreEnv::dialogs;
    using CoreEnv::hd;
};

// Every pixel gets one 16-bit colour, so an image's size is the only thing the art lookup can tell
// apart besides its colour.
Image Solid(int w, int h, uint16_t colour) {
    Image img(w, h);
    std::fill(img.px.begin(), img.px.end(), colour);
    return img;
}

// Builds a whole options section: the restart notice first, then one tab header ("##", "#TAB<n>",
// title, description), then the given label/keyword pairs. Section({"Always run",
// "#CHECKBOX%AlwaysRun"}) gives seven strings, with the checkbox on tab 0.
std::vector<std::u16string> Section(const std::vector<std::string>& items, int tab = 0) {
    std::vector<std::string> s = {"Restart the game for this change.", "##", "#TAB" + std::to_string(tab), "Title",
                                  "Description"};
    s.insert(s.end(), items.begin(), items.end());
    std::vector<std::u16string> out;
    // Each byte is widened to one UTF-16 unit as it stands, which gives the right text only for
    // ASCII input.
    for (const auto& x : s) out.emplace_back(x.begin(), x.end());
    return out;
}

class OptionsGumpTest : public uitest::GumpTest {
protected:
    // The order matters: the screen comes first, then the running file manager is shut down before
    // the scratch install starts, and the working folder moves into it. Only after that are the
    // art, the font and the config snapshot set up.
    void SetUp() override {
        StartScreen(640, 480);
        // Every file the window writes goes into the scratch install, and no file of the
        // working folder is found in its place, whatever file manager an earlier test left.
        fileManagerWasStarted = FileManager::isStarted();
        // Remembered so TearDown restarts the file manager only if a test before this one had it
        // running.
        if (fileManagerWasStarted) FileManager::shutdown();
        scratch.Up();
        workingFolder = std::filesystem::current_path();
        // Relative paths now resolve inside the scratch install, so a zn.cfg or macros.txt the
        // window writes can be read back with HdFile and checked with HdHas.
        std::filesystem::current_path(scratch.hd);
        // Art images keyed by id. Each id gets one fixed size and one fixed colour, and 212 alone
        // is all zero among the 210 to 212 group.
        std::map<int, Image> art;
        art.emplace(202, Solid(25, 480, 0x1111));
        art.emplace(203, Solid(25, 480, 0x1111));
        for (int i = 2600; i <= 2608; ++i) art.emplace(i, Solid(8, 8, 0x2222));
        for (int i : {208, 209}) art.emplace(i, Solid(12, 12, 0x3333));
        for (int i : {210, 211, 212}) art.emplace(i, Solid(20, 20, i == 212 ? 0 : 0x3333));
        for (int i : {213, 214, 215}) art.emplace(i, Solid(30, 12, 0x4444));
        art.emplace(216, Solid(12, 16, 0x5555));
        for (int i = 217; i <= 237; ++i) art.emplace(i, Solid(46, 64, 0x6666));
        for (int i = 238; i <= 249; ++i) art.emplace(i, Solid(80, 24, 0x7777));
        for (int i = 250; i <= 257; ++i) art.emplace(i, Solid(16, 16, 0x0F0F));
        for (int i = 2100; i <= 2102; ++i) art.emplace(i, Solid(40, 16, 0x0A0A));
        InstallArt(art);
        const std::vector<uint8_t> font = uitest::TestFontFile();
        // ASSERT_EQ stops SetUp at this point if the test font file does not yield exactly two
        // fonts. After that, none of the config snapshot or hook set-up below runs.
        ASSERT_EQ(FontManager::Load(font.data(), font.size()), 2);
        // The order of the listed values must match the field order of Saved, because this is
        // aggregate initialisation. ReverseSpeakers is not saved, because applying a restart
        // option only marks it pending, as the restart test checks.
        saved = {Config::AlwaysRun, Config::TranslationServerAutomatic, Config::ToolTipTextColor, Config::SoundVol,
                 Config::PopupHelpTextFont, Config::FullScreenRes, Config::ObscenityFilter, Config::FilterPWOn,
                 Config::FilterPassword, Config::charSpeechHues};
        // Every restart option starts with nothing pending, so restartNeeded and the notice count
        // in each test come only from that test's own Apply.
        for (auto& r : ConfigOptions::RestartOptions()) r.pendingSet = false;
        Macros::SetTable({});
        StartupLists::Clear();
        OptionsHooks hooks;
        // The hue items read and write the speech-hue array at this slot, so the hue test expects
        // charSpeechHues[2] to change.
        hooks.characterSlot = [] { return 2; };
        OptionItems::SetHooks(hooks);
    }
    // Undoes SetUp in reverse. The config fields go back from the snapshot first, then the tables
    // and hooks are emptied and the windows a test left open are closed. The working folder is
    // restored before the scratch install is torn down, and the file manager comes back last.
    void TearDown() override {
        Config::AlwaysRun = saved.alwaysRun;
        Config::TranslationServerAutomatic = saved.automatic;
        Config::ToolTipTextColor = saved.tipColour;
        Config::SoundVol = saved.soundVol;
        Config::PopupHelpTextFont = saved.helpFont;
        Config::FullScreenRes = saved.fullScreenRes;
        Config::ObscenityFilter = saved.obscenity;
        Config::FilterPWOn = saved.passwordOn;
        Config::FilterPassword = saved.password;
        Config::charSpeechHues = saved.speechHues;
        for (auto& r : ConfigOptions::RestartOptions()) r.pendingSet = false;
        Macros::SetTable({});
        StartupLists::Clear();
        OptionItems::SetHooks({});
        // Closes the windows that a test neither deleted nor closed through a button, such as the
        // notice windows opened by Apply.
        CGumpManager::CloseAllClosable();
        FontManager::Load(nullptr, 0);
        // Restored before scratch.Down, so the process does not stay inside the scratch folder
        // while it is torn down.
        std::filesystem::current_path(workingFolder);
        scratch.Down();
        if (fileManagerWasStarted) FileManager::startup();
        uitest::GumpTest::TearDown();
    }

    // Registers the window at top level with AddGump(nullptr). A test then either deletes it or
    // lets a Close or Apply-and-close button remove it, which leaves CGumpManager::optionsGump
    // null. Anything still open is closed in TearDown.
    OptionsGump* Open(const std::vector<std::u16string>& section) {
        auto* g = new OptionsGump(section);
        g->AddGump(nullptr);
        return g;
    }
    // A press and release on the window at a window point.
    static void ClickAt(OptionsGump& g, int x, int y) {
        g.OnLButtonDown(x, y);
        g.OnLButtonUp(x, y);
    }
    // Counts matching labels across every top-level window named "options notice gump". Two notice
    // windows with the same text therefore count as 2, which is how the tests tell one notice from
    // a repeated one.
    static int Notices(const std::string& text) {
        int n = 0;
        for (CGump* g = CGumpManager::first; g; g = g->next) {
            if (std::string(g->name) != "options notice gump") continue;
            for (CGump* c = g->firstChild; c; c = c->next)
                if (auto* label = dynamic_cast<CLabelGump*>(c); label && label->Text() == text) ++n;
        }
        return n;
    }
    // Joins the dialog trace of the scratch install. It is used only as extra output when an
    // expectation fails.
    std::string Trace() const {
        std::string out;
        for (const auto& line : scratch.dialogs.trace) out += line;
        return out;
    }
    std::string HdFile(const std::string& name) const { return zntest::readFile(scratch.hd + name); }
    bool HdHas(const std::string& name) const { return std::filesystem::exists(scratch.hd + name); }

    Scratch scratch;
    bool fileManagerWasStarted = false;
    std::filesystem::path workingFolder;
    // Field order must follow the brace list in SetUp one for one. Moving either the fields or
    // that list shifts every restored value into the wrong field.
    struct Saved {
        bool alwaysRun, automatic;
        int tipColour, soundVol, helpFont;
        std::string fullScreenRes;
        bool obscenity, passwordOn;
        std::string password;
        std::array<uint16_t, Config::kCharacterSlots> speechHues;
    } saved{};
};

// A press inside the box at kLeft+3 toggles the working value, and one at kLeft+40 does not. Apply
// writes the value to Config and to zn.cfg. Defaults resets only the working value, and
// Apply-and-close then carries the default into Config and closes the window.
TEST_F(OptionsGumpTest, ACheckboxChangesTheOptionOnlyOnApplyAndDefaultsToTheStoredDefault) {
    Config::AlwaysRun = false;
    OptionsGump* g = Open(Section({"Always run", "#CHECKBOX%AlwaysRun"}));
    auto* item = dynamic_cast<CCheckboxItem*>(g->Items().at(0).get());
    ASSERT_NE(item, nullptr);
    const int top = g->TopOf(item);
    ASSERT_GE(top, OptionsGump::kItemsTop);
    ClickAt(*g, OptionItems::kLeft + 3, top + 3);
    EXPECT_TRUE(item->value);
    EXPECT_FALSE(Config::AlwaysRun) << "a working value until Apply";
    ClickAt(*g, OptionItems::kLeft + 40, top + 3);
    EXPECT_TRUE(item->value) << "a press beside the box does not toggle";
    g->HandleButtonPress(OptionsGump::kApply);
    EXPECT_TRUE(Config::AlwaysRun);
    EXPECT_NE(HdFile("zn.cfg").find("AlwaysRun=on\r\n"), std::string::npos) << HdFile("zn.cfg") << Trace();
    g->HandleButtonPress(OptionsGump::kDefaults);
    EXPECT_FALSE(item->value);
    EXPECT_TRUE(Config::AlwaysRun);
    g->HandleButtonPress(OptionsGump::kApplyAndClose);
    EXPECT_FALSE(Config::AlwaysRun);
    EXPECT_EQ(CGumpManager::optionsGump, nullptr);
    // The log line for that button id appears once. The save line appears twice: once for Apply
    // and once for Apply-and-close.
    EXPECT_EQ(scratch.countLogged("OptionsGump::HandleButtonPress: begin. param=21"), 1);
    EXPECT_EQ(scratch.countLogged("OptionsGump::Apply: save config options."), 2);
}

// The trailing "$" marks a restart option. Apply writes the toggled value to zn.cfg but leaves
// Config::ReverseSpeakers as it was, raises restartNeeded and shows the section's first line as a
// notice. A second Apply with no new change clears the flag and adds no notice.
TEST_F(OptionsGumpTest, ARestartOptionShowsTheNoticeOnceAndKeepsItsValueForTheNextStart) {
    const bool inForce = Config::ReverseSpeakers;
    OptionsGump* g = Open(Section({"Reverse", "#CHECKBOX%ReverseSpeakers$"}));
    auto* item = dynamic_cast<CCheckboxItem*>(g->Items().at(0).get());
    ASSERT_NE(item, nullptr);
    ClickAt(*g, OptionItems::kLeft + 3, g->TopOf(item) + 3);
    g->Apply();
    EXPECT_TRUE(OptionsGump::restartNeeded);
    EXPECT_EQ(Notices("Restart the game for this change."), 1);
    EXPECT_EQ(Config::ReverseSpeakers, inForce) << "in force only after a restart";
    EXPECT_NE(HdFile("zn.cfg").find(std::string("ReverseSpeakers=") + (inForce ? "off" : "on")), std::string::npos);
    g->Apply();
    EXPECT_FALSE(OptionsGump::restartNeeded);
    EXPECT_EQ(Notices("Restart the game for this change."), 1) << "no second notice without a change";
    delete g;
}

// The working value starts from the live false. One press in the box followed by Apply must leave
// the live option on.
TEST_F(OptionsGumpTest, TickingAutomaticTranslationSwitchesItOn) {
    Config::TranslationServerAutomatic = false;
    OptionsGump* g = Open(Section({"Translate automatically", "#CHECKBOX%TranslationServerAutomatic"}));
    auto* item = dynamic_cast<CCheckboxItem*>(g->Items().at(0).get());
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->value);
    ClickAt(*g, OptionItems::kLeft + 3, g->TopOf(item) + 3);
    g->Apply();
    EXPECT_TRUE(Config::TranslationServerAutomatic);
    delete g;
}

// "#COLOR" stores the colour that HueColour gives for the picked hue, while "#HUE" stores the hue
// number itself. The "%%" form reads the speech hue of the character slot from the hook. Reset
// returns true and sets each item's default: 0x7FFF for the colour and 690 for the hue.
TEST_F(OptionsGumpTest, ColourAndHueItemsTakeThePickedHueTheirOwnWay) {
    Config::ToolTipTextColor = 0x1234;
    OptionsGump* g = Open(Section({"Tips", "#COLOR%ToolTipTextColor", "Speech", "#HUE%%SpeechHue"}));
    auto* colour = dynamic_cast<CColourItem*>(g->Items().at(0).get());
    auto* hue = dynamic_cast<CColourItem*>(g->Items().at(1).get());
    ASSERT_TRUE(colour && hue);
    EXPECT_EQ(colour->value, 0x1234);
    EXPECT_EQ(hue->value, Config::charSpeechHues[2]);
    colour->Pick(33);
    hue->Pick(33);
    EXPECT_EQ(colour->value, HueColour(33, 16));
    EXPECT_EQ(hue->value, 33);
    EXPECT_EQ(Config::ToolTipTextColor, 0x1234);
    g->Apply();
    EXPECT_EQ(Config::ToolTipTextColor, HueColour(33, 16));
    EXPECT_EQ(Config::charSpeechHues[2], 33) << "the slot of the character in play";
    EXPECT_TRUE(colour->Reset());
    EXPECT_EQ(colour->value, 0x7FFF);
    EXPECT_TRUE(hue->Reset());
    EXPECT_EQ(hue->value, 690);
    delete g;
}

// The second press on the swatch must not open another picker, so exactly one hue picker window is
// found, and it sits at x 100. Choose turns the picker's selected hue into the item's colour value
// through HueColour with 16.
TEST_F(OptionsGumpTest, AClickOnTheSwatchOpensOnePickerWhoseChoiceBecomesTheValue) {
    OptionsGump* g = Open(Section({"Tips", "#COLOR%ToolTipTextColor"}));
    auto* colour = dynamic_cast<CColourItem*>(g->Items().at(0).get());
    ASSERT_NE(colour, nullptr);
    const int top = g->TopOf(colour);
    ClickAt(*g, OptionItems::kLeft + 2, top + 2);
    ClickAt(*g, OptionItems::kLeft + 2, top + 2);
    std::vector<CHuePickerGump*> pickers;
    for (CGump* x = CGumpManager::first; x; x = x->next)
        if (x->IsHueGump()) pickers.push_back(static_cast<CHuePickerGump*>(x));
    ASSERT_EQ(pickers.size(), 1u) << "a second click brings the open picker back";
    EXPECT_EQ(pickers[0]->x, 100);
    pickers[0]->Select(3, 2);
    const int chosen = pickers[0]->SelectedHue();
    pickers[0]->Choose();
    EXPECT_EQ(colour->value, HueColour(chosen, 16));
    delete g;
}

// "1280x1024" is not among the choices, so Chosen() falls back to row 0. Click takes the point's y
// relative to top: a y below the last row gives the last choice, y equal to top gives the first,
// and top + Height() - 2 lands on the last row.
TEST_F(OptionsGumpTest, ARadioShowsTheFirstChoiceForAValueThatIsNoneAndTakesTheRowUnderThePoint) {
    Config::FullScreenRes = "1280x1024";
    OptionsGump* g = Open(Section({"Resolution", "#RADIO[640x480|800x600|1024x768]%FullScreenRes"}));
    auto* radio = dynamic_cast<CRadioItem*>(g->Items().at(0).get());
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->Chosen(), 0);
    const int top = g->TopOf(radio);
    radio->Click(80, top + radio->Height() + 50, top);
    EXPECT_EQ(radio->value, "1024x768") << "below the last row: the last";
    radio->Click(80, top, top);
    EXPECT_EQ(radio->value, "640x480") << "above the first row: the first";
    radio->Click(80, top + radio->Height() - 2, top);
    EXPECT_EQ(radio->value, "1024x768");
    EXPECT_EQ(Config::FullScreenRes, "1280x1024");
    g->Apply();
    EXPECT_EQ(Config::FullScreenRes, "1024x768");
    EXPECT_TRUE(radio->Reset());
    EXPECT_EQ(radio->value, "640x480");
    delete g;
}

// A press 1000 pixels below the item's top is clamped to font 2. Apply stores that number, and
// Reset brings the item back to 1.
TEST_F(OptionsGumpTest, AFontItemClampsItsRowAndAppliesTheNumber) {
    Config::PopupHelpTextFont = 0;
    OptionsGump* g = Open(Section({"Font", "#UNIFONT%PopupHelpTextFont"}));
    auto* font = dynamic_cast<CFontItem*>(g->Items().at(0).get());
    ASSERT_NE(font, nullptr);
    const int top = g->TopOf(font);
    font->Click(80, top + 1000, top);
    EXPECT_EQ(font->value, 2);
    g->Apply();
    EXPECT_EQ(Config::PopupHelpTextFont, 2);
    EXPECT_TRUE(font->Reset());
    EXPECT_EQ(font->value, 1);
    delete g;
}

// Range 10 to 210 on a 150-pixel track. A press at kLeft-5, left of the track, gives the minimum
// 10, and one at kLeft+150 gives the maximum 210. One at kLeft+75 gives 10 + 75 * 200 / 150 = 110.
TEST_F(OptionsGumpTest, ASliderGivesItsMinimumLeftOfTheTrackAndItsMaximumBeyondIt) {
    Config::SoundVol = 100;
    OptionsGump* g = Open(Section({"Volume", "#SLIDER[10-210]%SoundVol"}));
    auto* slider = dynamic_cast<CSliderItem*>(g->Items().at(0).get());
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->trackWidth, 150);
    const int top = g->TopOf(slider);
    ClickAt(*g, 20 + OptionItems::kLeft - 25, top + 2);
    EXPECT_EQ(slider->value, 10);
    ClickAt(*g, OptionItems::kLeft + 150, top + 2);
    EXPECT_EQ(slider->value, 210);
    ClickAt(*g, OptionItems::kLeft + 75, top + 2);
    EXPECT_EQ(slider->value, 110);
    // A press drags the thumb while the mouse is held.
    g->OnLButtonDown(OptionItems::kLeft, top + 2);
    // The captured move continues the press made at kLeft. A move to kLeft+30 gives 10 + 30 * 200
    // / 150 = 50.
    g->HandleCapturedMouseMove(OptionItems::kLeft + 30, top + 2);
    EXPECT_EQ(slider->value, 50);
    g->OnLButtonUp(OptionItems::kLeft + 30, top + 2);
    // The thumb offset is (50 - 10) * 138 / 200 = 27 with integer division, from a 150-pixel track
    // less 12.
    EXPECT_EQ(slider->ThumbX(), OptionItems::kLeft + (50 - 10) * (150 - 12) / 200);
    EXPECT_EQ(Config::SoundVol, 100);
    g->Apply();
    EXPECT_EQ(Config::SoundVol, 50);
    EXPECT_TRUE(slider->Reset());
    EXPECT_EQ(slider->value, 255);
    delete g;
}

// Changes are made on every kind of working copy: each item is pressed, a macro is added and the
// filter defaults are applied. Close must then leave Config, the pending restart flag, the macro
// table and the obscene words as they were. It must also write none of the four files.
TEST_F(OptionsGumpTest, CloseWithoutApplyChangesNothing) {
    Config::AlwaysRun = false;
    Config::SoundVol = 100;
    Macros::SetTable({Macro{}});
    StartupLists::Current().obsceneWords = {u"darn"};
    OptionsGump* g = Open(Section({"Always run", "#CHECKBOX%AlwaysRun", "Volume", "#SLIDER[0-255]%SoundVol",
                                   "Reverse", "#CHECKBOX%ReverseSpeakers$"}));
    // Each item is pressed at kLeft+3 on its own row. This toggles both checkboxes and moves the
    // slider to its left end.
    for (const auto& item : g->Items()) ClickAt(*g, OptionItems::kLeft + 3, g->TopOf(item.get()) + 3);
    g->SelectTab(OptionsGump::kMacroTab);
    g->HandleButtonPress(OptionsGump::kNewMacro);
    g->SelectTab(OptionsGump::kFilterTab);
    g->HandleButtonPress(OptionsGump::kDefaults);
    g->HandleButtonPress(OptionsGump::kClose);
    EXPECT_EQ(CGumpManager::optionsGump, nullptr);
    EXPECT_FALSE(Config::AlwaysRun);
    EXPECT_EQ(Config::SoundVol, 100);
    EXPECT_FALSE(Config::FindRestartOption("ReverseSpeakers")->pendingSet);
    EXPECT_EQ(Macros::Table().size(), 1u);
    EXPECT_EQ(StartupLists::Current().obsceneWords, std::vector<std::u16string>{u"darn"});
    for (const char* file : {"zn.cfg", "macros.txt", "ignore.lst", "znobscene.lst"}) EXPECT_FALSE(HdHas(file)) << file;
}

// The macro page works on a copy of Macros::Table. It has kMaxActions + 1 action rows, of which
// the filled rows and one empty row are visible. Deleting the only macro leaves a single empty
// macro in the copy. Apply turns each row into an action, so "Walk NE" becomes kMacroWalk with
// number 2, and a row that names no known action is dropped.
TEST_F(OptionsGumpTest, TheMacroPageEditsACopyAndDeletingTheOnlyMacroLeavesAnEmptyOne) {
    Macro m;
    m.vk = 'J';
    m.actions.push_back({kMacroSay, 0, "hello"});
    Macros::SetTable({m});
    OptionsGump* g = Open(Section({}));
    g->SelectTab(OptionsGump::kMacroTab);
    EXPECT_EQ(g->page, OptionsGump::kMacroPage);
    ASSERT_EQ(g->actionRows.size(), Macros::kMaxActions + 1);
    EXPECT_EQ(g->actionRows[0]->Text(), "Say hello");
    EXPECT_TRUE(g->actionRows[1]->visible) << "one empty row for another action";
    EXPECT_FALSE(g->actionRows[2]->visible);
    g->actionRows[1]->SetText("Walk NE");
    g->modifierBoxes[2]->OnLButtonDown(1, 1);  // Ctrl
    g->HandleButtonPress(OptionsGump::kDeleteMacro);
    ASSERT_EQ(g->WorkingMacros().size(), 1u);
    EXPECT_EQ(g->WorkingMacros()[0].vk, 0);
    EXPECT_TRUE(g->WorkingMacros()[0].actions.empty());
    ASSERT_EQ(Macros::Table().size(), 1u) << "the live table is untouched until Apply";
    EXPECT_EQ(Macros::Table()[0].actions.size(), 1u);
    g->HandleButtonPress(OptionsGump::kNewMacro);
    EXPECT_EQ(g->WorkingMacros().size(), 2u);
    EXPECT_EQ(g->CurrentMacro(), 1u);
    g->actionRows[0]->SetText("Walk NE");
    g->actionRows[1]->SetText("NoSuchAction");
    g->Apply();
    ASSERT_EQ(Macros::Table().size(), 2u);
    ASSERT_EQ(Macros::Table()[1].actions.size(), 1u) << "a row without an action is dropped";
    EXPECT_EQ(Macros::Table()[1].actions[0].action, kMacroWalk);
    EXPECT_EQ(Macros::Table()[1].actions[0].number, 2);
    EXPECT_TRUE(HdHas("macros.txt"));
    delete g;
}

// A macro already at ten actions gets no empty row after them, so row 10 stays hidden.
TEST_F(OptionsGumpTest, AMacroWithTenActionsShowsNoEmptyRow) {
    Macro m;
    m.vk = 'J';
    for (int i = 0; i < 10; ++i) m.actions.push_back({kMacroBow, 0, ""});
    Macros::SetTable({m});
    OptionsGump* g = Open(Section({}));
    g->SelectTab(OptionsGump::kMacroTab);
    for (size_t i = 0; i < 10; ++i) EXPECT_TRUE(g->actionRows[i]->visible) << i;
    EXPECT_FALSE(g->actionRows[10]->visible);
    delete g;
}

// With FilterPWOn set, the filter tab opens on the gate page. A wrong entry shows "Password
// incorrect!" and stays there, and the right one opens the filter page. A changed password must be
// typed twice the same: a mismatch shows a notice, and a match goes into the working filters only.
TEST_F(OptionsGumpTest, TheFilterPasswordGatesThePageAndANewOneWaitsForApply) {
    Config::FilterPWOn = true;
    Config::FilterPassword = "secret";
    StartupLists::Current().ignored = {{"Pest", 0x1234}};
    OptionsGump* g = Open(Section({}));
    g->SelectTab(OptionsGump::kFilterTab);
    EXPECT_EQ(g->page, OptionsGump::kGatePage);
    g->gateEntry->SetText("guess");
    g->HandleButtonPress(OptionsGump::kGateOk);
    EXPECT_EQ(Notices("Password incorrect!"), 1);
    EXPECT_EQ(g->page, OptionsGump::kGatePage);
    g->gateEntry->SetText("secret");
    g->HandleButtonPress(OptionsGump::kGateOk);
    EXPECT_EQ(g->page, OptionsGump::kFilterPage);

    g->HandleButtonPress(OptionsGump::kChangePassword);
    EXPECT_EQ(g->page, OptionsGump::kPasswordPage);
    g->newPassword[0]->SetText("one");
    g->newPassword[1]->SetText("two");
    g->HandleButtonPress(OptionsGump::kPasswordOk);
    EXPECT_EQ(Notices("Passwords did not match!"), 1);
    g->newPassword[1]->SetText("one");
    g->HandleButtonPress(OptionsGump::kPasswordOk);
    EXPECT_EQ(g->page, OptionsGump::kFilterPage);
    EXPECT_EQ(g->WorkingFilters().password, "one");
    EXPECT_EQ(Config::FilterPassword, "secret") << "kept in the working copy until Apply";
    g->Apply();
    EXPECT_EQ(Config::FilterPassword, "one");
    // The ignore list is written in its fixed records: a 30-byte name and a 32-bit serial.
    std::string expected(34, '\0');
    expected.replace(0, 4, "Pest");
    expected[30] = 0x34, expected[31] = 0x12;
    EXPECT_EQ(HdFile("ignore.lst"), expected);
    delete g;
}

TEST_F(OptionsGumpTest, DefaultsOnTheFilterTabClearTheObscenityFilterAndItsWords) {
    Config::FilterPWOn = false;
    Config::ObscenityFilter = true;
    StartupLists::Current().obsceneWords = {u"darn", u"heck"};
    OptionsGump* g = Open(Section({}));
    g->SelectTab(OptionsGump::kFilterTab);
    EXPECT_EQ(g->page, OptionsGump::kFilterPage);
    g->HandleButtonPress(OptionsGump::kEditWords);
    EXPECT_EQ(g->wordRows[0]->Text(), "darn");
    EXPECT_TRUE(g->wordRows[2]->visible) << "one empty row after the words";
    g->wordRows[2]->SetText("blast");
    g->HandleButtonPress(OptionsGump::kDefaults);
    EXPECT_FALSE(g->WorkingFilters().obscenityFilter);
    EXPECT_TRUE(g->WorkingFilters().words.empty());
    EXPECT_TRUE(g->wordRows[0]->visible);
    EXPECT_FALSE(g->wordRows[1]->visible);
    EXPECT_TRUE(Config::ObscenityFilter);
    g->Apply();
    EXPECT_FALSE(Config::ObscenityFilter);
    EXPECT_TRUE(StartupLists::Current().obsceneWords.empty());
    EXPECT_TRUE(HdHas("znobscene.lst"));
    delete g;
}

// The window is 605 by 480 and centred on the 640-pixel screen, so x = (640 - 605) / 2 = 17. Items
// of a tab that is not shown get a negative TopOf. A press on tab 5's button at window point (553,
// 50) makes tab 5 current, and its item then sits at kItemsTop.
TEST_F(OptionsGumpTest, TheWindowIsCentredWithTenTabsAndItemsOfTheCurrentTabOnly) {
    std::vector<std::u16string> s = Section({"Run", "#CHECKBOX%AlwaysRun"});
    for (const char* x : {"##", "#TAB5", "Five", "", "Sound", "#CHECKBOX%Sound"}) s.emplace_back(x, x + strlen(x));
    OptionsGump* g = Open(s);
    EXPECT_EQ(g->width, 605);
    EXPECT_EQ(g->height, 480);
    EXPECT_EQ(g->x, (640 - 605) / 2);
    EXPECT_EQ(g->CurrentTab(), 0);
    EXPECT_GE(g->TopOf(g->Items()[0].get()), 0);
    EXPECT_LT(g->TopOf(g->Items()[1].get()), 0);
    // Tab 5's button on the right edge.
    ClickAt(*g, 605 - 57 + 5, 45 + 5);
    EXPECT_EQ(g->CurrentTab(), 5);
    EXPECT_LT(g->TopOf(g->Items()[0].get()), 0);
    EXPECT_EQ(g->TopOf(g->Items()[1].get()), OptionsGump::kItemsTop);
    delete g;
}

}  // namespace
