// Placement: keeping a gump on screen, the margins of dragging, and the minimized grid.
#include "UiFixtures.h"
#include "ui/OptionsGump.h"

using namespace uitest;

namespace {

using PlacementTest = GumpTest;

// The screen is 160 x 120 here. A 40 x 30 gump at x 150 is pulled back to 160 - 40 = 120, and y -5
// is raised to 0. A 200 x 150 gump would go to -40 and -30, but the bound at 0 is applied last, so
// it ends at (0, 0).
TEST_F(PlacementTest, KeepOnScreenClampsBySizeOfArtOrOwnSizeWithTheLowerBoundWinning) {
    // Art 3 is 10 x 10, so a gump using it is clamped as if it were 10 x 10: 160 - 10 = 150 and
    // 120 - 10 = 110, whatever its own 40 x 30. Art 9 is never installed, so that case falls back
    // to the gump's own size.
    Image art(10, 10);
    for (auto& p : art.px) p = 1;
    InstallArt({{3, art}});
    struct Case {
        const char* name;
        int art;
        int x, y, w, h;
        int ex, ey;
    } cases[] = {
        {"no art: own size", -1, 150, -5, 40, 30, 120, 0},
        {"larger than the screen", -1, 10, 10, 200, 150, 0, 0},
        {"art size, not own size", 3, 155, 115, 40, 30, 150, 110},
        {"missing art: own size", 9, 155, 115, 40, 30, 120, 90},
        {"inside: unchanged", -1, 20, 30, 40, 30, 20, 30},
    };
    for (const auto& c : cases) {
        CGump g(c.x, c.y, nullptr, nullptr, 0, c.w, c.h);
        // -1 stands for no art in these cases.
        g.gumpArtId = c.art;
        g.KeepOnScreen();
        EXPECT_EQ(g.x, c.ex) << c.name;
        EXPECT_EQ(g.y, c.ey) << c.name;
    }
    OptionsGump options(std::vector<std::u16string>{});
    options.x = 100;
    options.y = 100;
    options.KeepOnScreen();
    EXPECT_EQ(options.x, 0) << "options use 500 x 400";
    EXPECT_EQ(options.y, 0);
}

// On the 160 x 120 screen, a 100 x 80 gump stops at x -50 and y -30 going up-left, keeping 50
// pixels visible. Going down-right it stops at 160 - 50 = 110 and 120 - 50 = 70. A 30 x 20 gump
// stays wholly inside, between 0 and 130 across and 0 and 100 down.
TEST_F(PlacementTest, DraggingKeepsFiftyPixelsOrTheWholeSizeOnScreen) {
    struct Case {
        const char* name;
        int w, h;
        int dx, dy;
        int ex, ey;
        bool statusBars;
    } cases[] = {
        {"far up-left", 100, 80, -1000, -1000, -50, -30, false},
        {"far down-right", 100, 80, 5000, 5000, 110, 70, false},
        {"small: whole size", 30, 20, -1000, 5000, 0, 100, false},
        {"small: whole size right", 30, 20, 5000, -1000, 130, 0, false},
        {"within the limits", 100, 80, -40, 20, -40, 20, false},
        {"status bars: left-top margin 50", 40, 10, -1000, -1000, 50, 50, true},
        {"status bars: right-bottom margin 51", 40, 10, 5000, 5000, 160 - 51 - 40, 120 - 51 - 10, true},
        {"status bars: the left-top margin wins", 40, 20, 5000, 5000, 69, 50, true},
    };
    for (const auto& c : cases) {
        CStatusGump g(nullptr, false);
        g.x = g.y = 0;
        g.width = g.minimizedWidth = c.w;
        g.height = g.minimizedHeight = c.h;
        // With bars shown, the gump must stay 50 from the top-left and 51 from the bottom-right.
        // For height 20 the lower limit 120 - 51 - 20 = 49 falls below 50, and the expected y is
        // 50, so the top-left limit wins.
        g.showsBars = c.statusBars;
        Rect dirty{};
        // The last argument turns clamping on, and the dirty rectangle receives the old and new
        // rectangles together.
        g.MoveBy(c.dx, c.dy, true, &dirty, true);
        EXPECT_EQ(g.x, c.ex) << c.name;
        EXPECT_EQ(g.y, c.ey) << c.name;
        // The union runs from the lesser corner to the greater far edge. For far down-right that
        // is (0, 0) to (210, 150), which clipping to the screen cuts to (0, 0)-(160, 120).
        const Rect expected = Rect{std::min(0, g.x), std::min(0, g.y), std::max(c.w, g.x + c.w),
                                   std::max(c.h, g.y + c.h)}
                                  .Intersect({0, 0, 160, 120});
        EXPECT_EQ(dirty, expected) << c.name << ": old and new rectangles, clipped";
    }
    CGump free(0, 0, nullptr, nullptr, 0, 100, 80);
    Rect dirty{};
    free.MoveBy(-1000, 0, true, &dirty, false);
    EXPECT_EQ(free.x, -1000) << "without keepVisible nothing is clamped";
}

TEST_F(PlacementTest, MovingAGumpTakesItsSpeechAlong) {
    CGump* window = MakeGump(10, 10, 40, 40, 1);
    auto* speech = new CBarkGump(20, 5, nullptr, 30, 10, 5000, g_tick);
    // Only a bark whose ownerGump is the moved window follows it, so speech goes from (20, 5) to
    // (35, 12).
    speech->ownerGump = window;
    speech->AddGump(nullptr);
    auto* other = new CBarkGump(60, 60, nullptr, 30, 10, 5000, g_tick);
    other->AddGump(nullptr);
    Rect dirty{};
    window->MoveBy(15, 7, true, &dirty, true);
    EXPECT_EQ(speech->x, 35);
    EXPECT_EQ(speech->y, 12);
    EXPECT_EQ(other->x, 60) << "speech of nobody in particular stays";
    // The new speech rectangle ends at (65, 22) exclusive, so (64, 21) is its last pixel, and (20,
    // 5) is the old corner.
    EXPECT_TRUE(dirty.Contains(20, 5) && dirty.Contains(64, 21)) << "old and new speech rectangles merged";
}

TEST_F(PlacementTest, MinimizedGumpsFillTheGridColumnByColumnAndExtrasStayPut) {
    SetScreenSize(400, 300);  // columns 16, 112, 208; rows 16, 80, 144, 208
    std::vector<CGump*> gumps;
    // Each gump's x is 100 + i, so a restored position tells which gump it was; gump 1 starts at
    // (101, 50).
    for (int i = 0; i < 13; ++i) gumps.push_back(MakeGump(100 + i, 50, 20, 20, i));
    for (CGump* g : gumps) g->Minimize();
    const int xs[] = {16, 112, 208}, ys[] = {16, 80, 144, 208};
    // Slot i lands in column i / 4 and row i % 4; for example, i = 5 goes to (112, 80).
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(gumps[size_t(i)]->x, xs[i / 4]) << i;
        EXPECT_EQ(gumps[size_t(i)]->y, ys[i % 4]) << i;
        EXPECT_TRUE(gumps[size_t(i)]->minimized);
    }
    // The twelve slots are taken, so the thirteenth gump keeps (112, 50) and gets no slot.
    EXPECT_EQ(gumps[12]->x, 112) << "grid full: its own position";
    EXPECT_EQ(gumps[12]->y, 50);
    EXPECT_EQ(gumps[12]->minimizedSlotX, 0);

    // Gump 1 sat in slot (16, 80). After it moves to x 19, Restore returns it to its pre-minimize
    // (101, 50) and keeps 19 in minimizedX.
    CGump* second = gumps[1];
    second->x += 3;  // dragged while minimized
    second->Restore();
    EXPECT_EQ(second->x, 101);
    EXPECT_EQ(second->y, 50);
    EXPECT_EQ(second->minimizedX, 19) << "the dragged place is kept";
    // Minimizing gump 12 again finds (16, 80) free, because gump 1 gave it up on Restore.
    gumps[12]->Restore();
    gumps[12]->Minimize();
    EXPECT_EQ(gumps[12]->x, 16) << "the freed slot is taken";
    EXPECT_EQ(gumps[12]->y, 80);
    delete gumps[0];  // destruction frees its slot too
    // Deleting gump 0 freed the first slot, (16, 16), and gump 1 takes that slot, not its kept x
    // of 19.
    second->Minimize();
    EXPECT_EQ(second->x, 16);
    EXPECT_EQ(second->y, 16);

    Config::AutoArrangeMinimized = false;
    CGump* loose = MakeGump(77, 66, 20, 20, 1);
    loose->Minimize();
    EXPECT_EQ(loose->x, 77) << "without auto-arrange: the construction position";
    EXPECT_EQ(loose->y, 66);
}

}  // namespace
