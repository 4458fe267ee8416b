// Drawing all gumps: the picture equals the world with the gumps painted over it from scratch,
// and after the restore the world image holds no gump pixel, whatever the ring offset and the
// game area offset, also after gumps moved or closed between frames.
#include "UiFixtures.h"

using namespace uitest;

namespace {

struct RingCase {
    const char* name;
    int ring;          // ring offset
    int areaX, areaY;  // game area offset
};

void PrintTo(const RingCase& c, std::ostream* os) { *os << c.name; }

class DrawAllTest : public GumpTest, public ::testing::WithParamInterface<RingCase> {
protected:
    void SetUp() override {
        GumpTest::SetUp();
        SetRingOffset(GetParam().ring);
        SetGameAreaOffset(GetParam().areaX, GetParam().areaY);
        PaintWorld();
    }
    // One frame: draw, compare with the picture made from scratch, restore, compare with the
    // world.
    void Frame(const char* step) {
        CGumpManager::DrawAllGumps({0, 0, ScreenWidth(), ScreenHeight()}, false);
        const auto expected = Expected();
        EXPECT_EQ(FirstDifference(Screen(), expected), "") << step << " drawn";
        CGumpManager::RestoreSavedUnder();
        EXPECT_EQ(FirstDifference(Screen(), World()), "") << step << " restored";
    }
};

// Screen 160 x 120: the wrap lies at screen linear index total - start.
const RingCase kRings[] = {
    {"no_ring", 0, 0, 0},
    {"row_only", 160 * 50, 0, 0},                  // wrap at the start of a row
    {"row_and_column", 160 * 70 + 37, 0, 0},       // wrap inside a row, through the gumps
    {"column_in_row_0", 59, 0, 0},                 // wrap in the last row
    {"with_area_offset", 160 * 40 + 90, 13, 7},
};

TEST_P(DrawAllTest, FrameEqualsAFrameDrawnFromScratchAndRestoresTheWorld) {
    CGump* a = MakeGump(10, 20, 60, 50, 1);
    CGump* b = MakeGump(40, 40, 70, 60, 2);
    CGump* c = MakeGump(100, 80, 80, 50, 3);  // reaches past the right and bottom edges
    CGump* d = MakeGump(-20, -10, 40, 30, 4);  // and past the left and top
    MakeGump(5, 5, 8, 8, 5, b);                // a child, inside its parent
    MakeGump(-30, 50, 20, 20, 6, b);           // a child reaching outside its parent
    Frame("first frame");

    a->x += 7;
    a->y += 30;
    Frame("after a move");
    delete b;
    Frame("after closing one");
    c->BringToFront(false);
    d->visible = 0;
    Frame("after z-order and visibility changes");
    a->minimized = 1;
    a->minimizedWidth = 20;
    a->minimizedHeight = 10;
    Frame("minimized size");
}

TEST_P(DrawAllTest, UpdateRectangleLimitsWhatIsTouched) {
    MakeGump(10, 10, 120, 100, 1);
    const Rect part{30, 30, 90, 70};
    CGumpManager::DrawAllGumps(part, false);
    auto expected = Expected();
    const auto world = World();
    for (int y = 0; y < ScreenHeight(); ++y)
        for (int x = 0; x < ScreenWidth(); ++x)
            if (!part.Contains(x, y)) expected[size_t(y) * ScreenWidth() + x] = world[size_t(y) * ScreenWidth() + x];
    EXPECT_EQ(FirstDifference(Screen(), expected), "");
    CGumpManager::RestoreSavedUnder();
    EXPECT_EQ(FirstDifference(Screen(), world), "");
}

TEST_P(DrawAllTest, PresentingShowsTheGumpsOnceAndLeavesTheWorldInTheFrame) {
    MakeGump(10, 20, 60, 50, 1);
    MakeGump(40, 40, 110, 70, 2);
    const int before = presenter.presents;
    CGumpManager::DrawAllGumps({0, 0, ScreenWidth(), ScreenHeight()}, true);
    EXPECT_EQ(presenter.presents, before + 1) << "one copy, after the last piece";
    EXPECT_EQ(FirstDifference(presenter.screen, Expected()), "");
    EXPECT_EQ(FirstDifference(Screen(), World()), "");
    EXPECT_EQ(CGumpManager::SavedUnderCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rings, DrawAllTest, ::testing::ValuesIn(kRings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GumpTest, OverlapIsSavedOnceSoManyGumpsFitTheScreenSizedBuffer) {
    PaintWorld();
    // 40 gumps of 3/4 of the screen each: ten times the screen in covered pixels.
    for (int i = 0; i < 40; ++i) MakeGump(i % 9, i % 7, 120, 90, i);
    CGumpManager::DrawAllGumps({0, 0, ScreenWidth(), ScreenHeight()}, false);
    EXPECT_EQ(FirstDifference(Screen(), Expected()), "");
    CGumpManager::RestoreSavedUnder();
    EXPECT_EQ(FirstDifference(Screen(), World()), "");
    EXPECT_EQ(DirtyList().size(), 0u) << "nothing was left for a world redraw";
}

TEST_F(GumpTest, SavedRectangleListOverflowLeavesNoGumpPixelAndAsksForAWorldRedraw) {
    PaintWorld();
    // Many tiny disjoint gumps: more rectangles than the list holds.
    for (int y = 0; y < ScreenHeight(); y += 2)
        for (int x = 0; x < ScreenWidth(); x += 2) MakeGump(x, y, 1, 1, x + y + 1);
    CGumpManager::DrawAllGumps({0, 0, ScreenWidth(), ScreenHeight()}, false);
    EXPECT_EQ(FirstDifference(Screen(), Expected()), "");
    CGumpManager::RestoreSavedUnder();
    const auto screen = Screen(), world = World();
    int lost = 0;
    for (size_t i = 0; i < screen.size(); ++i) {
        if (screen[i] == world[i]) continue;
        EXPECT_EQ(screen[i], 0) << "a pixel neither restored nor cleared at " << i;
        ++lost;
    }
    EXPECT_GT(lost, 0);
    EXPECT_FALSE(DirtyList().empty());
}

TEST_F(GumpTest, OpaqueGumpsCoverTransparentPixelsToo) {
    struct Opaque : CGump {
        using CGump::CGump;
        bool UsesTransparency() const override { return false; }
    };
    PaintWorld();
    auto* g = new Opaque(5, 5, nullptr, nullptr, 1, 20, 20);
    Paint(*g, 3);
    g->AddGump(nullptr);
    CGumpManager::DrawAllGumps({0, 0, ScreenWidth(), ScreenHeight()}, false);
    EXPECT_EQ(FirstDifference(Screen(), Expected()), "");
    ASSERT_EQ(PatternPixel(5, 0, 3), 0);
    EXPECT_EQ(ScreenAt(5 + 5, 5), 0) << "a 0 of the image is drawn as such";
}

TEST_F(GumpTest, DrawingInA565FrameConvertsEveryPixel) {
    Config::use565 = true;
    RecreateFrameBuffer();
    PaintWorld();
    CGump* g = MakeGump(3, 4, 30, 20, 9);
    CGumpManager::DrawAllGumps({0, 0, ScreenWidth(), ScreenHeight()}, false);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            const uint16_t p = g->FramePixels(0)[size_t(y) * g->frames[0].rowPitch + x];
            ASSERT_EQ(ScreenAt(3 + x, 4 + y), p ? Pix::To565(p) : WorldPixel(3 + x, 4 + y));
        }
    CGumpManager::RestoreSavedUnder();
    EXPECT_EQ(FirstDifference(Screen(), World()), "");
    Config::use565 = false;
    SetFrame565(false);
}

}  // namespace
