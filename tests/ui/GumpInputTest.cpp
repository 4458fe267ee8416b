// Input routing and the dialog controls: clicks reach the control under the mouse through
// labels, transparent pixels and z-order; a modal box takes every click; the keyboard focus
// follows clicks and Tab; typed text goes to the focused field, which keeps only what its font
// draws and its length allows; buttons run on press and release inside; toggles and radios.
#include "LoginUiFixtures.h"

using namespace uitest;

namespace {

using GumpInputTest = LoginUiTest;

// A dialog with two fields and a button, at (100, 100).
struct TwoFields : CDialogGump {
    TwoFields(int x, int y) : CDialogGump(x, y, 200, 120) {
        first = AddEntry(10, 10, 120, 8);
        second = AddEntry(10, 40, 120, 30, true);
        ok = AddButton(10, 80, "OK", [this] { ++clicks; });
    }
    void OnEnter() override { ++enters; }
    void OnEscape() override { ++escapes; }
    CTextEntryGump* first;
    CTextEntryGump* second;
    CArtButtonGump* ok;
    int clicks = 0, enters = 0, escapes = 0;
};

TEST_F(GumpInputTest, TypedTextGoesToTheFocusedFieldWithinItsLimitsAndFont) {
    auto* d = new TwoFields(100, 100);
    Click(d->first, 5, 5);
    ASSERT_EQ(CGumpManager::focus, d->first);
    struct Case {
        std::string typed;
        std::string kept;
    } cases[] = {
        {"abc", "abc"},
        {"\x08", "ab"},                                  // Backspace as a character
        {"de fghijk", "abde fgh"},                       // at most 8
        {"", "abde fgh"},
    };
    for (const Case& c : cases) {
        for (char ch : c.typed) {
            if (ch == '\x08') GumpInput::Key(GumpInput::kBackspace);
            else GumpInput::Text(std::string(1, ch));
        }
        EXPECT_EQ(d->first->Text(), c.kept) << c.typed;
    }
    d->first->SetText("");
    // UTF-8: "é" (U+00E9) is kept, U+20AC is beyond the 8-bit font, code 200 has no glyph,
    // a control character is no text.
    GumpInput::Text("x\xC3\xA9\xE2\x82\xAC\xC3\x88\x01y");
    EXPECT_EQ(d->first->Text(), "x\xE9y");
    EXPECT_EQ(d->second->Text(), "");
}

TEST_F(GumpInputTest, TabMovesTheFocusThroughTheFieldsInOrderAndEnterRunsTheDefault) {
    auto* d = new TwoFields(100, 100);
    d->FocusFirstEntry();
    const CGump* expected[] = {d->second, d->first, d->second};
    for (const CGump* e : expected) {
        GumpInput::Key(GumpInput::kTab);
        EXPECT_EQ(CGumpManager::focus, e);
    }
    GumpInput::Text("pw");
    EXPECT_EQ(d->second->Text(), "pw");
    GumpInput::Key(GumpInput::kEnter);
    GumpInput::Key(GumpInput::kEscape);
    EXPECT_EQ(d->enters, 1);
    EXPECT_EQ(d->escapes, 1);
    // Without a focused field the keys reach the topmost window.
    CGumpManager::ReleaseFocus();
    GumpInput::Key(GumpInput::kEnter);
    EXPECT_EQ(d->enters, 2);
}

TEST_F(GumpInputTest, ClicksReachTheControlUnderTheMouseThroughLabelsTransparencyAndZOrder) {
    auto* lower = new TwoFields(100, 100);  // button at screen (110, 180) - (190, 204)
    auto* upper = new TwoFields(150, 150);  // covers the lower button's right part
    ASSERT_EQ(CGumpManager::first, upper);
    // The caption label over the upper button does not take the click.
    Click(upper->ok, 40, 12);
    EXPECT_EQ(upper->clicks, 1);
    // The covered part of the lower button belongs to the upper dialog.
    Click(lower->ok, 60, 12);
    EXPECT_EQ(lower->clicks, 0);
    EXPECT_EQ(CGumpManager::first, upper);
    // Through the upper button's transparent corner the click reaches the dialog's background.
    Click(upper->ok, 1, 1);
    EXPECT_EQ(upper->clicks, 1);
    // The uncovered part runs the lower button and brings its dialog to front.
    Click(lower->ok, 20, 12);
    EXPECT_EQ(lower->clicks, 1);
    EXPECT_EQ(CGumpManager::first, lower);
    Click(lower->ok, 60, 12);
    EXPECT_EQ(lower->clicks, 2);
    // The upper dialog's uncovered button brings it back; focus follows a click into a field.
    Click(upper->ok, 40, 12);
    EXPECT_EQ(upper->clicks, 2);
    EXPECT_EQ(CGumpManager::first, upper);
    Click(upper->second, 5, 5);
    EXPECT_EQ(CGumpManager::focus, upper->second);
}

TEST_F(GumpInputTest, AButtonRunsOnReleaseInsideAndShowsItsStates) {
    auto* d = new TwoFields(100, 100);
    int sx = 0, sy = 0;
    ScreenPoint(d->ok, 40, 12, &sx, &sy);
    GumpInput::MouseMove(sx, sy);
    EXPECT_EQ(d->ok->currentFrame, CArtButtonGump::kLit);
    GumpInput::MouseDown(GumpInput::kLeft, sx, sy);
    EXPECT_EQ(d->ok->currentFrame, CArtButtonGump::kPressed);
    // Released away from the button: nothing runs.
    GumpInput::MouseMove(sx + 150, sy);
    GumpInput::MouseUp(GumpInput::kLeft, sx + 150, sy);
    EXPECT_EQ(d->clicks, 0);
    EXPECT_EQ(d->ok->currentFrame, CArtButtonGump::kNormal);
    Click(d->ok, 40, 12);
    EXPECT_EQ(d->clicks, 1);
    // The drawn frame is the art of the state.
    GumpInput::MouseMove(0, 0);
    DrawScreen();
    EXPECT_EQ(ScreenAt(sx + 30, sy + 8), kButtonColour[0]);
}

TEST_F(GumpInputTest, AModalBoxTakesEveryClickAndKey) {
    auto* d = new TwoFields(100, 100);
    Click(d->first, 5, 5);
    auto* box = new CWaitingGump(300, 300, "wait", nullptr);
    CGumpManager::ShowWaitingGump(box);
    Click(d->ok, 40, 12);
    EXPECT_EQ(d->clicks, 0);
    GumpInput::Text("abc");
    EXPECT_EQ(d->first->Text(), "");
    delete box;
    Click(d->ok, 40, 12);
    EXPECT_EQ(d->clicks, 1);
}

TEST_F(GumpInputTest, CheckBoxesFlipAndRadioButtonsOfAGroupExcludeEachOther) {
    auto* d = new TwoFields(100, 100);
    auto* check = new CToggleGump(150, 10, d, CToggleGump::kCheckOff, CToggleGump::kCheckOn, false);
    CToggleGump* radios[3];
    for (int i = 0; i < 3; ++i)
        radios[i] = new CToggleGump(150, 40 + i * 22, d, CToggleGump::kRadioOff, CToggleGump::kRadioOn, i == 0, 1);
    Click(check);
    EXPECT_TRUE(check->On());
    Click(check);
    EXPECT_FALSE(check->On());
    const int clicks[] = {2, 2, 1, 0};
    for (int c : clicks) {
        Click(radios[c]);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(radios[i]->On(), i == c) << c;
    }
    DrawScreen();
    int sx = 0, sy = 0;
    ScreenPoint(radios[0], 10, 10, &sx, &sy);
    EXPECT_EQ(ScreenAt(sx, sy), kToggleColour[1]);
    ScreenPoint(radios[1], 10, 10, &sx, &sy);
    EXPECT_EQ(ScreenAt(sx, sy), kToggleColour[0]);
}

TEST_F(GumpInputTest, AFieldDrawsItsTextAndTheCaretAfterItOnlyWhileFocused) {
    auto* d = new TwoFields(100, 100);
    d->first->SetText("ab");
    DrawScreen();
    int sx = 0, sy = 0;
    ScreenPoint(d->first, 0, 0, &sx, &sy);
    const Rect field{sx, sy, sx + d->first->width, sy + d->first->height};
    EXPECT_EQ(CountColour(GlyphColour('a'), field), kGlyphW * kGlyphH);
    EXPECT_EQ(CountColour(GlyphColour('b'), field), kGlyphW * kGlyphH);
    const uint16_t caret = CTextEntryGump::kCaretColour;
    EXPECT_EQ(CountColour(caret, field), 0);
    Click(d->first, 5, 5);
    DrawScreen();
    int cx = 0, cy = 0;
    d->first->CaretPosition(&cx, &cy);
    EXPECT_EQ(cx, CTextEntryGump::kPad + 2 * kGlyphW);
    EXPECT_EQ(ScreenAt(sx + cx, sy + d->first->height / 2), caret);
    EXPECT_GT(CountColour(caret, field), 0);
}

TEST_F(GumpInputTest, AScrollBarStepsPagesAndFollowsItsThumb) {
    auto* d = new TwoFields(100, 100);
    // 112 high: arrows of 16 at both ends, a thumb of 16, so the thumb travels 64 pixels.
    auto* bar = new CScrollBarGump(180, 0, d, 112);
    std::vector<int> heard;
    bar->onScroll = [&](int first) { heard.push_back(first); };
    bar->SetRange(20, 5, 0);  // positions 0-15
    struct Case {
        int y;          // where the bar is clicked
        int expected;   // the first item after it
    } cases[] = {
        {105, 1}, {105, 2}, {5, 1},
        {90, 6},  // the track below the thumb (at 16 + 64 * 1 / 15 = 20): a page down
        {20, 1},  // above the thumb (now at 16 + 64 * 6 / 15 = 41): a page up
        {5, 0},   {5, 0},
    };
    for (const Case& c : cases) {
        Click(bar, 8, c.y);
        EXPECT_EQ(bar->First(), c.expected) << c.y;
    }
    EXPECT_EQ(heard, (std::vector<int>{1, 2, 1, 6, 1, 0})) << "no report without a change";
    // The thumb, taken 4 pixels below its top, follows the mouse; the nearest position wins.
    int sx = 0, sy = 0;
    ScreenPoint(bar, 8, 20, &sx, &sy);
    GumpInput::MouseDown(GumpInput::kLeft, sx, sy);
    const std::pair<int, int> drags[] = {{64, 15}, {200, 15}, {32, 8}, {-50, 0}};
    for (auto [dy, expected] : drags) {
        GumpInput::MouseMove(sx, sy + dy);
        EXPECT_EQ(bar->First(), expected) << dy;
    }
    GumpInput::MouseUp(GumpInput::kLeft, sx, sy);
    GumpInput::MouseMove(sx, sy + 64);
    EXPECT_EQ(bar->First(), 0) << "released";
    // The thumb is drawn where its position puts it.
    bar->SetRange(20, 5, 15);
    DrawScreen();
    ScreenPoint(bar, 8, bar->ThumbY(), &sx, &sy);
    EXPECT_EQ(bar->ThumbY(), 16 + 64);
    EXPECT_EQ(ScreenAt(sx, sy), kThumbColour);
    EXPECT_EQ(ScreenAt(sx, sy - 1), kTrackColour);
    EXPECT_EQ(ScreenAt(sx, sy + 16), kArrowColour);
}

}  // namespace
