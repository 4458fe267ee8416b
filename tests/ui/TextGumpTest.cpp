// The journal window: following the newest entry, the arrows (with their repeat), the thumb,
// paging, the follow button, the height limits of the resize, minimize and close, and the
// cases that must not divide by zero or skip entries.
#include <gtest/gtest.h>

#include "UiFixtures.h"
#include "render/FontManager.h"
#include "render/TextManager.h"
#include "ui/TextGump.h"

using namespace uitest;

namespace {

// fonts.mul whose slot 9 has letters 4 wide and 6 high (one row of descent): every 8-bit
// entry of one line is 6 rows high.
std::vector<uint8_t> Font9() {
    // Each character code from 32 to 255 gets a width, a height and a descent byte. Only codes 33
    // to 126 carry pixels: 4 x 6 = 24 white 16-bit words each. The space is 2 wide and blank, and
    // every other code has zero width.
    std::vector<uint8_t> out(9, 0);
    out.push_back(1);
    for (int code = 32; code < 256; ++code) {
        const bool letter = code > 32 && code < 127;
        out.push_back(uint8_t(code == 32 ? 2 : letter ? 4 : 0));
        out.push_back(uint8_t(letter ? 6 : 0));
        out.push_back(uint8_t(letter ? 1 : 0));
        if (letter)
            for (int i = 0; i < 24; ++i) fixture::Put16(out, 0x7FFF);
    }
    return out;
}

// A single non-zero colour, so no pixel of the art is a transparent hole and every piece of the
// window's background shows up in its frame.
Image Solid(int w, int h) {
    Image img(w, h);
    for (auto& p : img.px) p = 0x2108;
    return img;
}

class TextGumpTest : public GumpTest {
protected:
    // A 640 x 480 screen replaces the base fixture's 160 x 120 so that the window and its resize
    // limits fit. The test stops at once if the font load does not report 1.
    void SetUp() override {
        StartScreen(640, 480);
        InstallArt({{31, Solid(16, 16)},
                    {2080, Solid(270, 40)},
                    {2081, Solid(262, 70)},
                    {2082, Solid(262, 70)},
                    {2083, Solid(262, 40)},
                    {2084, Solid(16, 16)},
                    {2085, Solid(16, 16)},
                    {2090, Solid(160, 4)},
                    {2091, Solid(160, 4)},
                    {2092, Solid(20, 20)},
                    {2093, Solid(40, 20)},
                    {2094, Solid(40, 12)},
                    {2095, Solid(40, 12)},
                    {2096, Solid(60, 40)}});
        const std::vector<uint8_t> fonts = Font9();
        ASSERT_EQ(FontManager::Load(fonts.data(), fonts.size()), 1);
    }
    // The journal and fonts are released before the base teardown shuts down the gump manager and
    // the data cache.
    void TearDown() override {
        TextManager::shutdown();
        FontManager::Load(nullptr, 0);
        GumpTest::TearDown();
    }
    // Kind 7 with no parent. The cast relies on the manager returning the text gump for that kind,
    // and a second call hands back the same window.
    CTextGump* Open() {
        return static_cast<CTextGump*>(CGumpManager::OpenGump(nullptr, 7, nullptr, false, false));
    }
    // Entries are named prefix plus index, e.g. Add(3) gives "line0", "line1", "line2".
    static void Add(int count, const char* prefix = "line") {
        for (int i = 0; i < count; ++i) TextManager::AddJournalText(std::string(prefix) + std::to_string(i), 0, 0, 0);
    }
    // Maps the window's topEntry sequence number to a position in the journal, giving -1 once that
    // entry has been dropped.
    static int IndexOfTop(const CTextGump& g) {
        const auto& e = TextManager::Entries();
        for (size_t i = 0; i < e.size(); ++i)
            if (e[i].sequence == g.topEntry) return int(i);
        return -1;
    }
    // True while any open gump reports itself as a text gump; used to see whether the window has
    // closed.
    static bool Open7() {
        for (CGump* g = CGumpManager::first; g; g = g->next)
            if (g->IsTextGump()) return true;
        return false;
    }
};

// Width 270 rounds up to 272, so textArea.right is 223 and bottom is 222. The thumb track ends at
// 300 - 84 = 216.
TEST_F(TextGumpTest, GeometryAndChildrenOfANewWindow) {
    CTextGump* g = Open();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->x, 0);
    EXPECT_EQ(g->y, 0);
    EXPECT_EQ(g->width, 272);  // art 2080 (270) rounded up to 8
    EXPECT_EQ(g->height, 300);
    // right = 272 - 49 = 223 (odd, kept); bottom = 300 - 78.
    EXPECT_EQ(g->textArea.left, 38);
    EXPECT_EQ(g->textArea.top, 68);
    EXPECT_EQ(g->textArea.right, 223);
    EXPECT_EQ(g->textArea.bottom, 222);
    EXPECT_EQ(g->WrapWidth(), 186);
    EXPECT_EQ(g->upArrow->x, 249);
    EXPECT_EQ(g->upArrow->y, 56);
    EXPECT_EQ(g->downArrow->y, 300 - 12 - 52);
    EXPECT_EQ(g->followButton->x, 233);
    EXPECT_EQ(g->resizeHandle->y, 300 - 12 - 3);
    EXPECT_EQ(g->thumbMax, 300 - 12 - 56 - 16);
    EXPECT_EQ(Open(), g);  // reused
}

TEST_F(TextGumpTest, AnEmptyJournalKeepsTheThumbAtItsMinimumAndIgnoresAZeroRange) {
    CTextGump* g = Open();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->thumb->y, g->thumbMin);
    EXPECT_TRUE(g->VisibleTexts().empty());
    // The background is drawn: the top piece starts at h2093 - 1.
    EXPECT_NE(g->FramePixels(0)[size_t(19) * g->frames[0].rowPitch + 5], 0);
    // On an empty journal the thumb move and both arrows must leave topEntry at 0 without dividing
    // by an entry count of zero.
    g->HandleThumbMove(3, 0, g->thumb);
    g->ScrollDown();
    g->ScrollUp();
    EXPECT_EQ(g->topEntry, 0u);
    Add(3);
    g->thumbMax = g->thumbMin;  // a track without length
    // With thumbMin equal to thumbMax the position-to-entry mapping has no range; the view must
    // fall back to the oldest entry at offset 0.
    g->HandleThumbMove(0, 0, g->thumb);
    EXPECT_EQ(IndexOfTop(*g), 0);
    EXPECT_EQ(g->topOffset, 0);
}

TEST_F(TextGumpTest, NewEntriesScrollToTheEndUntilTheUserScrolls) {
    CTextGump* g = Open();
    Add(40);
    // 6-row entries; room = 222 - 68 - 4 = 150: the newest ends 4 rows above the bottom.
    std::vector<std::string> shown = g->VisibleTexts();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "line39");
    // Rows of the shown 6-row entries minus the rows of the top entry hidden above the area.
    const int visibleRows = 6 * int(shown.size()) - g->topOffset;
    EXPECT_EQ(visibleRows, 150 + 1);
    // Any user scroll sets userScrolled, so the following Add leaves topEntry and topOffset
    // untouched.
    g->ScrollUp();
    const uint64_t top = g->topEntry;
    const int offset = g->topOffset;
    Add(1, "later");
    EXPECT_EQ(g->topEntry, top);
    EXPECT_EQ(g->topOffset, offset);
    EXPECT_NE(g->VisibleTexts().back(), "later0");
    // Turning follow back on clears userScrolled and jumps to the newest entry, and later entries
    // keep the view at the end.
    g->ToggleFollow();
    EXPECT_FALSE(g->userScrolled);
    EXPECT_EQ(g->VisibleTexts().back(), "later0");
    Add(1, "next");
    EXPECT_EQ(g->VisibleTexts().back(), "next0");
}

TEST_F(TextGumpTest, TheUpArrowAtTheOldestEntryWithOffsetThreeLeavesZero) {
    CTextGump* g = Open();
    Add(5);
    // A thumb position of 0 puts the view at the oldest entry.
    g->HandleThumbMove(0, 10, g->thumb);
    g->topOffset = 3;
    // Stepping up from offset 3 of the oldest entry stops at offset 0 instead of moving before the
    // first entry.
    g->ScrollUp();
    EXPECT_EQ(IndexOfTop(*g), 0);
    EXPECT_EQ(g->topOffset, 0);
    EXPECT_TRUE(g->userScrolled);
}

TEST_F(TextGumpTest, AHeldDownArrowStepsAtThePressAndAfterFiveUpdates) {
    CTextGump* g = Open();
    Add(60);
    g->HandleThumbMove(0, 10, g->thumb);
    // The press itself steps once. A whole 6-row entry is passed, so the view lands on entry 1 at
    // offset 0.
    g->downArrow->OnLButtonDown(1, 1);
    EXPECT_EQ(g->topOffset, 0);  // 6 rows: the next entry at offset 0
    EXPECT_EQ(IndexOfTop(*g), 1);
    // Five updates while held do not step; the sixth does, and after release no update steps.
    for (int i = 0; i < 5; ++i) g->downArrow->UpdateMouseState();
    EXPECT_EQ(IndexOfTop(*g), 1);
    g->downArrow->UpdateMouseState();
    EXPECT_EQ(IndexOfTop(*g), 2);
    g->downArrow->OnLButtonUp(1, 1);
    g->downArrow->UpdateMouseState();
    EXPECT_EQ(IndexOfTop(*g), 2);
}

TEST_F(TextGumpTest, ArrowStepsWalkThroughUnicodeEntriesWithoutSkipping) {
    CTextGump* g = Open();
    for (int i = 0; i < 4; ++i) TextManager::AddJournalText(std::u16string(u"uni"), 0, 0, 0);
    // The test relies on a Unicode entry here being 18 rows high, three 6-row steps.
    ASSERT_EQ(TextManager::Entries()[0].height, 18);
    g->HandleThumbMove(0, 10, g->thumb);
    g->ScrollDown();
    g->ScrollDown();
    EXPECT_EQ(IndexOfTop(*g), 0);
    // Two steps of 6 rows leave the view inside entry 0 at offset 12. The third reaches 18, the
    // entry's full height, so it moves to entry 1 at offset 0.
    EXPECT_EQ(g->topOffset, 12);
    g->ScrollDown();
    EXPECT_EQ(IndexOfTop(*g), 1);
    EXPECT_EQ(g->topOffset, 0);
    g->ScrollUp();
    EXPECT_EQ(IndexOfTop(*g), 0);
    EXPECT_EQ(g->topOffset, 12);
}

TEST_F(TextGumpTest, TheThumbAtTheBottomShowsTheLastRowOfTheNewestEntry) {
    CTextGump* g = Open();
    Add(50);
    const int range = g->thumbMax - g->thumbMin;
    // The thumb at the end of its range shows the last row (offset 5) of entry 49.
    g->HandleThumbMove(range, range, g->thumb);
    EXPECT_EQ(IndexOfTop(*g), 49);
    EXPECT_EQ(g->topOffset, 5);
    // The middle: pixel 150 of 300 is entry 25.
    g->HandleThumbMove(range / 2, range - (range % 2), g->thumb);
    EXPECT_EQ(IndexOfTop(*g), 25);
}

TEST_F(TextGumpTest, PagingMovesTenEntriesTowardsThePress) {
    CTextGump* g = Open();
    Add(60);
    const int before = IndexOfTop(*g);
    // A press above the thumb pages back by at least 10 entries and counts as a user scroll.
    g->Page(g->thumbMin + 8);  // above the thumb, which sits at the end
    EXPECT_TRUE(g->userScrolled);
    EXPECT_LE(IndexOfTop(*g), before - 10);
    g->HandleThumbMove(0, 10, g->thumb);
    g->Page(g->thumbMax + 8 + 16);
    EXPECT_GE(IndexOfTop(*g), 10);
}

TEST_F(TextGumpTest, ResizeKeepsTheWidthAndItsHeightLimits) {
    CTextGump* g = Open();
    const int width = g->width;
    // A request of 100 is raised to the minimum of 220. The width never changes.
    g->HandleResize(width, 100, 0);
    EXPECT_EQ(g->height, 220);
    EXPECT_EQ(g->width, width);
    g->HandleResize(width, 5000, 0);
    // The 480-row screen caps the height at 460. The text area, down arrow and thumb track are
    // re-laid out from it.
    EXPECT_EQ(g->height, 480 - 20);
    EXPECT_EQ(g->textArea.bottom, 460 - 78);
    EXPECT_EQ(g->downArrow->y, 460 - 12 - 52);
    EXPECT_EQ(g->thumbMax, 460 - 12 - 56 - 16);
    // A screen too short for the smallest window: the smallest height still wins.
    g->y = 300;
    EXPECT_EQ(g->MaxHeight(), 220);
    g->HandleResize(width, 400, 0);
    EXPECT_EQ(g->height, 220);
}

TEST_F(TextGumpTest, DraggingTheResizeHandleFollowsTheMouse) {
    CTextGump* g = Open();
    CGump* handle = g->resizeHandle;
    handle->OnLButtonDown(5, 5);
    // The handle was pressed at y = 5; a move to 45 adds 40 rows (300 -> 340). The move to -400
    // clamps to 220.
    handle->HandleCapturedMouseMove(5, 45);
    EXPECT_EQ(g->height, 340);
    handle->HandleCapturedMouseMove(5, -400);
    EXPECT_EQ(g->height, 220);
}

TEST_F(TextGumpTest, MinimizeShowsArt2096AndADoubleClickRestores) {
    CTextGump* g = Open();
    // Button 1 minimizes the window to the 60 x 40 size of art 2096.
    g->HandleButtonPress(1);
    EXPECT_TRUE(g->minimized);
    EXPECT_EQ(g->CurrentWidth(), 60);
    EXPECT_EQ(g->CurrentHeight(), 40);
    // The tick hook stays fixed, so these two clicks fall within one double-click and restore the
    // window.
    g->OnLButtonDown(3, 3);
    g->OnLButtonUp(3, 3);
    g->OnLButtonDown(3, 3);
    g->OnLButtonUp(3, 3);
    EXPECT_FALSE(g->minimized);
}

TEST_F(TextGumpTest, ARightClickCloses) {
    CTextGump* g = Open();
    ASSERT_TRUE(Open7());
    g->OnRButtonUp(10, 10);
    EXPECT_FALSE(Open7());
    // Once the window is closed, a new journal entry must refresh nothing.
    Add(1);  // the journal's refresh finds no window
}

TEST_F(TextGumpTest, TheOldestEntryDroppedMovesTheViewToTheNext) {
    CTextGump* g = Open();
    Add(100);
    g->HandleThumbMove(0, 10, g->thumb);
    // The 101st entry drops line0, which was at the top; the view moves to line1 instead of
    // pointing at a dropped entry.
    Add(1, "new");
    ASSERT_FALSE(g->VisibleTexts().empty());
    EXPECT_EQ(g->VisibleTexts().front(), "line1");
}

}  // namespace

namespace {

TEST_F(TextGumpTest, EntriesHeldBeforeTheWindowOpensAreMeasuredAtItsWrapWidth) {
    TextManager::SetWrapWidth(Journal::kDefaultWrapWidth);
    // 50 letters of 4 pixels make 200, which fit one line at the default wrap width.
    TextManager::AddJournalText(std::string(50, 'a'), 0, 0, 0);  // 200 pixels: one line at 214
    ASSERT_EQ(TextManager::Entries()[0].height, 6);
    CTextGump* g = Open();
    ASSERT_NE(g, nullptr);
    // Opening the window re-measures held entries at its wrap width of 186, so the 200 pixels take
    // two 6-row lines.
    EXPECT_EQ(TextManager::Entries()[0].height, 12);  // two lines at 186
}

}  // namespace

namespace {

TEST_F(TextGumpTest, AHeldPressInTheTrackPagesOnEverySecondUpdate) {
    CTextGump* g = Open();
    Add(100);
    const int end = IndexOfTop(*g);
    // The point is in the track, above the thumb, which sits at the end after the adds.
    g->OnLButtonDown(g->width - 40, g->textArea.top + 2);  // above the thumb at the end
    g->UpdateMouseState();
    const int once = IndexOfTop(*g);
    // The first update after the press has paged back 10 entries, the next update does not page,
    // and the one after pages again.
    EXPECT_EQ(once, end - 10);
    g->UpdateMouseState();
    EXPECT_EQ(IndexOfTop(*g), once);
    g->UpdateMouseState();
    EXPECT_EQ(IndexOfTop(*g), once - 10);
    g->OnLButtonUp(g->width - 40, g->textArea.top + 2);
    g->UpdateMouseState();
    EXPECT_EQ(IndexOfTop(*g), once - 10);
}

TEST_F(TextGumpTest, DraggingTheWindowMovesItWithoutAClick) {
    CTextGump* g = Open();
    g->OnLButtonDown(20, 30);
    // The mouse moved by (10, 15), and the window follows by the same amount. The drag cancels the
    // pending click, so click.state is 0.
    g->HandleCapturedMouseMove(30, 45);
    EXPECT_TRUE(g->dragged);
    EXPECT_EQ(g->click.state, 0);
    EXPECT_EQ(g->x, 10);
    EXPECT_EQ(g->y, 15);
    // Release ends the drag and clears the pressed state.
    g->OnLButtonUp(20, 30);
    EXPECT_FALSE(g->dragged);
    EXPECT_FALSE(g->pressed);
}

}  // namespace
