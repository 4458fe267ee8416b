// The gump factory: reuse for the same object, type-specific replacement, the container
// cascade, refusal of missing or absurd art, and the placement tables.
#include "UiFixtures.h"
#include "ui/ContainerTables.h"
#include "world/Mobile.h"
#include "world/Obj.h"

using namespace uitest;

namespace {

// Fixture of the gump factory tests on a 640 x 480 screen, where the placements below are measured
// against that width and height. SetUp installs the art ids the tests open, and art 301 is given a
// separate size entry that the refusal test reports as 30000 x 8 pixels.
class OpenGumpTest : public GumpTest {
protected:
    void SetUp() override {
        GumpTest::SetUp();
        SetScreenSize(640, 480);
        RecreateFrameBuffer();
        // Most ids get the 20 x 10 solid image, and ids 9 and 5011 get the 200 x 200 patterned
        // one, so the cascade and wrap numbers below follow from these two sizes.
        Image small(20, 10), container(200, 200);
        for (auto& p : small.px) p = 0x0421;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) container.at(x, y) = PatternPixel(x, y, 5);
        InstallArt({{7, small}, {8, small}, {9, container}, {10, small}, {48, small}, {49, small}, {60, small},
                    {80, Image(12, 6)}, {300, small}, {301, Image(8, 8)}, {5000, small}, {5010, small},
                    {5011, container}},
                   {{301, {30000, 8}}});
    }
    // Counts the top-level windows by walking the manager's list from first along next, so child
    // gumps are not counted.
    static int TopLevelCount() {
        int n = 0;
        for (CGump* g = CGumpManager::first; g; g = g->next) ++n;
        return n;
    }
};

TEST_F(OpenGumpTest, PaperdollForAnOpenMobileIsBroughtBackNotMadeAgain) {
    auto* mobile = new CMobile(0x22, 400, 0);
    // Type 10 opens the paperdoll; with the 20-pixel-wide art it lands at x = 640 - 20.
    CGump* doll = CGumpManager::OpenGump(mobile, 10, nullptr, false, false);
    ASSERT_NE(doll, nullptr);
    EXPECT_TRUE(doll->IsPaperdollGump());
    EXPECT_EQ(doll->x, 640 - 20);
    CGump* other = MakeGump(0, 0, 10, 10, 1);
    doll->Minimize();
    doll->x = 5000;  // dragged far off
    // Reopening for the same mobile returns the window already open, which is why the count stays
    // at 2 (the doll and the other gump).
    EXPECT_EQ(CGumpManager::OpenGump(mobile, 10, nullptr, false, false), doll);
    EXPECT_EQ(CGumpManager::first, doll) << "brought to front";
    EXPECT_FALSE(doll->minimized) << "restored";
    EXPECT_LE(doll->x, 640 - 20) << "kept on screen";
    EXPECT_EQ(TopLevelCount(), 2);
    // With the last argument true, type 8 opens a status bar for another mobile; it is kept apart
    // from the doll and is reused in the same way.
    CGump* status = CGumpManager::OpenGump(mobile, 8, nullptr, false, true);
    ASSERT_NE(status, nullptr);
    EXPECT_NE(status, doll) << "a status bar is its own window";
    EXPECT_TRUE(static_cast<CStatusGump*>(status)->otherMobile);
    EXPECT_EQ(CGumpManager::OpenGump(mobile, 8, nullptr, false, true), status);
    delete other;
    mobile->Release();
}

TEST_F(OpenGumpTest, ContainersCascadeAndWrapBeforeTheScreenEdge) {
    // 200 x 200 art on 640 x 480: x wraps once x + 200 >= 624, y once y + 200 >= 464.
    std::vector<std::pair<int, int>> seen;
    for (int i = 0; i < 20; ++i) {
        CGump* g = CGumpManager::OpenGump(nullptr, 9, nullptr, true, false);
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->IsContainerGump());
        seen.emplace_back(g->x, g->y);
    }
    // Each new container moves 16 pixels on from (32, 32), so the i-th one is at 32 + 16i on both
    // axes until it wraps. For i = 15, y is 272, and 272 + 200 >= 464, so y wraps to 16 while x
    // stays at 272.
    EXPECT_EQ(seen[0], std::make_pair(32, 32));
    EXPECT_EQ(seen[1], std::make_pair(48, 48));
    EXPECT_EQ(seen[15], std::make_pair(272, 16)) << "y: 256 + 200 < 464 but 272 + 200 >= 464";
    EXPECT_EQ(seen[16], std::make_pair(288, 32));
    // Without offsetting, a container sits 10 pixels from the top right corner: 640 - 200 - 10 =
    // 430.
    Config::OffsetGumps = false;
    CGump* fixed = CGumpManager::OpenGump(nullptr, 9, nullptr, true, false);
    EXPECT_EQ(fixed->x, 640 - 200 - 10);
    EXPECT_EQ(fixed->y, 10);
}

TEST_F(OpenGumpTest, ContainerOfAnObjectIsReusedAndArt60HasAMinimizedFrame) {
    auto* box = new CContainerObj(0x40000005, 0x0E75, 0);
    CGump* g = CGumpManager::OpenGump(box, 60, nullptr, true, false);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(CGumpManager::OpenGump(box, 60, nullptr, true, false), g);
    // Art 60 gets a second frame for its minimized state; the expected 12 x 6 is the size of art
    // 80 installed in SetUp.
    EXPECT_EQ(g->frameCount, 2);
    EXPECT_EQ(g->minimizedWidth, 12);
    EXPECT_EQ(g->minimizedHeight, 6);
    EXPECT_EQ(TopLevelCount(), 1);
    // The window goes before its container (the client's world hooks close it first).
    delete g;
    box->Release();
}

TEST_F(OpenGumpTest, MissingOrAbsurdArtOpensNothingAndSaysWhy) {
    struct Case {
        const char* name;
        int type;
        bool container;
        const char* report;
    } cases[] = {
        {"absurd width", 301, false, "gump art 301 is 30000 x 8 pixels"},
        {"missing art", 302, false, "gump art 302 is 0 x 0 pixels"},
        {"absurd container", 301, true, "gump art 301 is 30000 x 8 pixels"},
    };
    for (const auto& c : cases) {
        // Counting the trace before and after each case checks that exactly one report line is
        // added per refusal.
        const int before = TraceCount(c.report);
        EXPECT_EQ(CGumpManager::OpenGump(nullptr, c.type, nullptr, c.container, false), nullptr) << c.name;
        EXPECT_EQ(TraceCount(c.report), before + 1) << c.name;
    }
    // None of the three cases left a window open or opened a blocking message box.
    EXPECT_EQ(CGumpManager::first, nullptr);
    EXPECT_EQ(dialogs.boxes.size(), 0u) << "no blocking box";
}

TEST_F(OpenGumpTest, OptionsNeedBothArtsAndStaySingle) {
    // Options need art 5000 and 5001; only 5000 is installed at first, so the open fails with a
    // trace line.
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 5000, nullptr, false, false), nullptr);
    EXPECT_EQ(TraceCount("Missing ClientCfg GUMP art!"), 1);
    EXPECT_EQ(dialogs.boxes.size(), 0u) << "a report line, not a box";
    Image art(20, 10);
    InstallArt({{5000, art}, {5001, art}});
    CGump* options = CGumpManager::OpenGump(nullptr, 5000, nullptr, false, false);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(CGumpManager::optionsGump, options);
    // While an options window exists a second open returns nullptr, and deleting the window clears
    // the manager's pointer.
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 5000, nullptr, false, false), nullptr);
    EXPECT_EQ(TopLevelCount(), 1);
    delete options;
    EXPECT_EQ(CGumpManager::optionsGump, nullptr);
}

TEST_F(OpenGumpTest, ShopsAreReplacedAndNeedAVendor) {
    auto* vendor = new CMobile(0x33, 400, 0);
    auto* other = new CMobile(0x34, 400, 0);
    CGump* first = CGumpManager::OpenGump(vendor, 48, nullptr, false, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->x, 150);
    EXPECT_EQ(first->y, 5);
    // Opening a shop for another vendor closes the open one before making the new one.
    CGump* second = CGumpManager::OpenGump(other, 48, nullptr, false, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(TopLevelCount(), 1) << "the open shop was closed first";
    // Without a vendor the factory refuses the open, but it has already closed any open shop by
    // then.
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 48, nullptr, false, false), nullptr);
    EXPECT_EQ(TraceCount("CGumpManager::OpenGump, case '48': Prevented client crash"), 1);
    EXPECT_EQ(CGumpManager::first, nullptr) << "shops are closed before the check";
    vendor->Release();
    other->Release();
}

TEST_F(OpenGumpTest, OpeningARadarWhileOneIsOpenGivesTheLargeOne) {
    // Whether the second id is 5010 again or 5011, the second open replaces the small radar with a
    // large one, so only one radar exists.
    for (int second : {5010, 5011}) {
        CGump* small = CGumpManager::OpenGump(nullptr, 5010, nullptr, false, false);
        ASSERT_NE(small, nullptr);
        EXPECT_FALSE(static_cast<CRadarGump*>(small)->large);
        CGump* large = CGumpManager::OpenGump(nullptr, second, nullptr, false, false);
        ASSERT_NE(large, nullptr);
        EXPECT_TRUE(static_cast<CRadarGump*>(large)->large);
        EXPECT_EQ(TopLevelCount(), 1);
        EXPECT_EQ(CGumpManager::radarGump, large);
        delete large;
    }
}

TEST_F(OpenGumpTest, JournalAndStackAndPlainGumps) {
    CGump* journal = CGumpManager::OpenGump(nullptr, 7, nullptr, false, false);
    ASSERT_NE(journal, nullptr);
    EXPECT_EQ(CGumpManager::OpenGump(nullptr, 7, nullptr, false, false), journal);
    // The stack window (type 49) is placed from the mouse position: from (200, 100) it lands at
    // (150, 63).
    g_mouseX = 200, g_mouseY = 100;
    auto* item = new CDynamicObj(0x40000077, 0x100, 0);
    CGump* stack = CGumpManager::OpenGump(item, 49, nullptr, false, false);
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->x, 150);
    EXPECT_EQ(stack->y, 63);
    EXPECT_EQ(CGumpManager::OpenGump(item, 49, nullptr, false, false), stack);
    // A plain art id opens a child of the given parent; its x is again the screen width minus the
    // 20-pixel art width.
    CGump* plain = CGumpManager::OpenGump(nullptr, 300, journal, false, false);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->parent, journal);
    EXPECT_EQ(plain->x, 640 - 20);
    EXPECT_EQ(plain->FramePixels(0)[0], 0x0421) << "the frame holds the art";
    item->Release();
}

TEST_F(OpenGumpTest, ContainerTables) {
    struct Case {
        int graphic, art;
        Rect area;
    } cases[] = {
        {2448, 65, {35, 38, 145, 116}},  {3646, 68, {20, 10, 170, 100}}, {2625, 81, {16, 10, 154, 94}},
        {4006, 2330, {0, 0, 282, 230}},  {16057, 76, {46, 74, 196, 184}}, {3650, 73, {18, 105, 162, 178}},
        {1, 9, {20, 85, 124, 196}},
    };
    // Each row maps an item graphic to its container art, then maps that art to the rectangle
    // where its contents are laid out.
    for (const auto& c : cases) {
        EXPECT_EQ(ContainerGumpArt(c.graphic), c.art) << c.graphic;
        EXPECT_EQ(ContainerItemArea(c.art), c.area) << c.graphic;
    }
    // Art that has no table entry falls back to a 200 x 200 area at the origin.
    EXPECT_EQ(ContainerItemArea(12345), (Rect{0, 0, 200, 200}));
}

TEST_F(OpenGumpTest, TooltipWaitsForTheDelayOnTheSameGump) {
    Config::UseToolTips = true;
    Config::ToolTipPreDelay = 500;
    CGump* g = MakeGump(10, 10, 50, 50, 1);
    // Sets the low bit of every pixel so that none of them is zero.
    for (int i = 0; i < g->frames[0].rowPitch * 50; ++i) g->FramePixels(0)[i] |= 1;
    g->helpId = 1;  // a text the tests cannot serve: only the hover bookkeeping is seen
    g_mouseX = 20, g_mouseY = 20;
    const Rect screen{0, 0, 640, 480};
    CGumpManager::DrawAllGumps(screen, false);
    // Hover bookkeeping is updated during DrawAllGumps from g_mouseX and g_mouseY, so each step
    // below draws a frame.
    EXPECT_EQ(CGumpManager::tooltipHovered, g);
    const uint32_t start = CGumpManager::tooltipStart;
    // 300 ms is under the 500 ms delay, and moving within the same gump keeps the first start
    // time.
    g_tick += 300;
    g_mouseX = 40;  // another point of the same gump
    CGumpManager::DrawAllGumps(screen, false);
    EXPECT_EQ(CGumpManager::tooltipStart, start) << "the delay is not restarted";
    g_mouseX = 300;  // away
    CGumpManager::DrawAllGumps(screen, false);
    EXPECT_EQ(CGumpManager::tooltipHovered, nullptr);
    EXPECT_EQ(CGumpManager::tooltipGump, nullptr) << "a tooltip lives for one frame";
    // Puts the scene back from under the drawn gumps.
    CGumpManager::RestoreSavedUnder();
}

}  // namespace
