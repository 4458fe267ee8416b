// Hit testing: transparent pixels of frames and art let the point through, children are
// candidates by visibility, page and minimized state, a modal gump blocks everything else,
// and barks pass clicks on unless they speak for a mobile or a corpse.
#include "UiFixtures.h"
#include "world/Mobile.h"
#include "world/Obj.h"

using namespace uitest;

namespace {

using HitTest = GumpTest;

// A gump whose frame is a filled square with a transparent hole in the middle.
CGump* Ring(int x, int y, int size, CGump* parent = nullptr) {
    // The frame is allocated at the gump's own size, so the local pixel (xx, yy) maps one to one
    // onto the gump's area.
    auto* g = new CGump(x, y, parent, nullptr, 1, size, size);
    EXPECT_TRUE(g->AllocFrame(0, size, size));
    for (int yy = 0; yy < size; ++yy)
        for (int xx = 0; xx < size; ++xx) {
            // The hole is the middle half on each axis: for size 60 it spans local 15 to 44, so
            // Ring(20, 20, 60) is transparent on screen from 35 to 64 in both directions.
            const bool hole = xx >= size / 4 && xx < size * 3 / 4 && yy >= size / 4 && yy < size * 3 / 4;
            // A 0 pixel is what lets a point through in these tests; 0x1234 is just a nonzero
            // solid value.
            g->FramePixels(0)[size_t(yy) * g->frames[0].rowPitch + xx] = hole ? 0 : 0x1234;
        }
    g->AddGump(parent);
    return g;
}

TEST_F(HitTest, TransparentFramePixelsLetThePointThroughToTheGumpBelow) {
    CGump* below = MakeGump(0, 0, 100, 100, 1);
    // The pattern MakeGump paints could hold a 0 at this point, so a nonzero value is forced here
    // to keep the hole case certain.
    below->FramePixels(0)[50 * below->frames[0].rowPitch + 50] = 7;  // make sure (50,50) is solid
    CGump* ring = Ring(20, 20, 60);
    struct Case {
        int x, y;
        CGump* expected;
    } cases[] = {
        {25, 25, ring},     // the ring's solid edge
        {50, 50, below},    // its hole
        {79, 79, ring},     // last pixel of the ring
        {80, 80, nullptr},  // just outside it: below, if solid there
        {-1, 5, nullptr},   // outside everything
    };
    // (80, 80) is one past the ring's last pixel (20 + 60 - 1 = 79), so only below can be hit
    // there, and only where its pattern pixel is nonzero.
    cases[3].expected = PatternPixel(80, 80, 1) ? below : nullptr;
    for (const auto& c : cases) EXPECT_EQ(CGumpManager::GetGumpAt(c.x, c.y, nullptr, false), c.expected) << c.x;
    EXPECT_EQ(CGumpManager::GetGumpAt(25, 25, ring, false), below) << "an excluded gump is skipped";
    ring->visible = 0;
    // An invisible gump is no candidate, so the ring's solid edge now resolves like any point
    // covered only by below.
    EXPECT_EQ(CGumpManager::GetGumpAt(25, 25, nullptr, false), PatternPixel(25, 25, 1) ? below : nullptr);
}

TEST_F(HitTest, ArtGumpsAreHitByTheirArtsPixels) {
    Image art(10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) art.at(x, y) = x < 5 ? 0x2222 : 0;
    InstallArt({{3, art}});
    auto* g = new CGump(30, 30, nullptr, nullptr, 0, 10, 10);
    g->gumpArtId = 3;
    g->AddGump(nullptr);
    // (32, 32) is art pixel (2, 2), in the solid half.
    EXPECT_EQ(CGumpManager::GetGumpAt(32, 32, nullptr, false), g);
    // (37, 32) is art pixel (7, 2): inside the gump's rectangle but transparent.
    EXPECT_EQ(CGumpManager::GetGumpAt(37, 32, nullptr, false), nullptr);
    // x = 40 is one past the 10-wide gump at x = 30.
    EXPECT_EQ(CGumpManager::GetGumpAt(40, 32, nullptr, false), nullptr);
}

TEST_F(HitTest, ChildrenAreCandidatesByVisibilityPageAndMinimizedState) {
    CGump* parent = Ring(10, 10, 80);
    auto* button = new CButtonGump(2, 2, parent, 10, 10, 1);
    Paint(*button, 0);
    // Setting the first pixel to 1 makes the button solid at its top-left, screen (12, 12), which
    // also lies on the parent ring's solid edge.
    button->FramePixels(0)[0] = 1;
    button->AddGump(parent);
    // At local (20, 0) the paged child covers screen (30, 10) to (41, 21); (31, 11) is its local
    // (1, 1), on its solid edge, and also on the parent's solid edge.
    CGump* paged = Ring(20, 0, 12, parent);
    paged->page = 2;
    EXPECT_EQ(CGumpManager::GetGumpAt(12, 12, nullptr, false), button);
    parent->minimized = 1;
    // The minimized size is set to the full size so that (12, 12) stays inside the parent and only
    // the child's minimized flag decides the result.
    parent->minimizedWidth = parent->width;
    parent->minimizedHeight = parent->height;
    EXPECT_EQ(CGumpManager::GetGumpAt(12, 12, nullptr, false), parent) << "button made for the restored state";
    button->shownMinimized = 1;
    EXPECT_EQ(CGumpManager::GetGumpAt(12, 12, nullptr, false), button);

    EXPECT_EQ(CGumpManager::GetGumpAt(31, 11, nullptr, false), parent) << "page 2 while the parent shows 0";
    parent->page = 2;
    EXPECT_EQ(CGumpManager::GetGumpAt(31, 11, nullptr, false), paged);
    paged->visible = 0;
    EXPECT_EQ(CGumpManager::GetGumpAt(31, 11, nullptr, false), parent);
}

TEST_F(HitTest, AModalGumpIsTheOnlyOneThatCanBeHit) {
    CGump* under = MakeGump(0, 0, 160, 120, 1);
    // ORing 1 into every pixel makes the whole gump solid, so any miss below comes from the modal
    // rule, not from transparency.
    for (int i = 0; i < 160 * 120; ++i) under->FramePixels(0)[i] |= 1;  // solid everywhere
    CGump* box = CGumpManager::ShowWaitingGump("Please wait", nullptr);
    ASSERT_NE(box, nullptr);
    box->x = box->y = 10;
    EXPECT_EQ(CGumpManager::modal, box);
    EXPECT_EQ(CGumpManager::focus, box);
    const Rect r = box->ScreenRect();
    EXPECT_EQ(CGumpManager::GetGumpAt(r.left + 1, r.top + 1, nullptr, false), box);
    // This point lies over under, which is solid everywhere, yet nothing is hit while the box is
    // modal.
    EXPECT_EQ(CGumpManager::GetGumpAt(r.left - 5, r.top - 5, nullptr, false), nullptr) << "outside the box";
    under->BringToFront(false);
    EXPECT_EQ(CGumpManager::GetGumpAt(r.left + 1, r.top + 1, nullptr, false), box) << "z-order does not matter";
    // Deleting the box clears the modal gump, so under can be hit again at the same point.
    delete box;
    EXPECT_EQ(CGumpManager::GetGumpAt(r.left - 5, r.top - 5, nullptr, false), under);
}

TEST_F(HitTest, BarksLetClicksPassUnlessTheySpeakForAMobileOrACorpse) {
    CGump* under = MakeGump(0, 0, 50, 50, 1);
    // The count uses rowPitch, so every row is covered including any pitch beyond the 50 drawn
    // pixels.
    for (int i = 0; i < under->frames[0].rowPitch * 50; ++i) under->FramePixels(0)[i] |= 1;
    auto* mobile = new CMobile(0x10, 400, 0);
    auto* corpse = new CCorpse(0x40000011, 0x2006, 0);
    auto* item = new CDynamicObj(0x40000012, 0x100, 0);
    struct Case {
        const char* name;
        CDynamicObj* speaker;
        bool itemProp;
        bool blocks;
    } cases[] = {
        {"world speech", nullptr, false, false}, {"item speech", item, false, false},
        {"mobile speech", mobile, false, true},  {"corpse speech", corpse, false, true},
        {"item property", item, true, true},
    };
    for (const auto& c : cases) {
        CBarkGump* bark = c.itemProp ? new CItemPropGump(0, 0, c.speaker, 20, 20, 5000, g_tick)
                                     : new CBarkGump(0, 0, c.speaker, 20, 20, 5000, g_tick);
        Paint(*bark, 0);
        bark->FramePixels(0)[5 * bark->frames[0].rowPitch + 5] = 3;
        bark->AddGump(nullptr);
        // Barks are game-area relative: with a zero offset, local equals screen.
        EXPECT_EQ(CGumpManager::GetGumpAt(5, 5, nullptr, true), c.blocks ? bark : under) << c.name;
        EXPECT_EQ(CGumpManager::GetGumpAt(5, 5, nullptr, false), bark) << c.name << ", barks not skipped";
        // Each bark is deleted before the next case, so only one bark is ever over under.
        delete bark;
    }
    // The world objects are given back with Release rather than delete.
    mobile->Release();
    corpse->Release();
    item->Release();
}

TEST_F(HitTest, CoordinatesAddParentsAndTheGameAreaOffsetOnce) {
    struct Relative : CGump {
        using CGump::CGump;
        bool IsGameAreaRelative() const override { return true; }
    };
    SetGameAreaOffset(30, 20);
    auto* top = new Relative(5, 6, nullptr, nullptr, 1, 50, 50);
    top->AddGump(nullptr);
    auto* mid = new Relative(7, 8, top, nullptr, 1, 20, 20);
    mid->AddGump(top);
    auto* leaf = new CGump(1, 2, mid, nullptr, 1, 5, 5);
    leaf->AddGump(mid);
    int x = 0, y = 0;
    // Only top and mid are game-area relative, yet the offset (30, 20) is added once: x = 5 + 7 +
    // 1 + 30 = 43, y = 6 + 8 + 2 + 20 = 36.
    leaf->GumpToScreenCoords(&x, &y);
    EXPECT_EQ(x, 5 + 7 + 1 + 30);
    EXPECT_EQ(y, 6 + 8 + 2 + 20);
    // ScreenToGumpCoords is the inverse, turning (43, 36) back into (0, 0).
    leaf->ScreenToGumpCoords(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    CGump* plain = MakeGump(5, 6, 10, 10, 1);
    x = y = 0;
    plain->GumpToScreenCoords(&x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6) << "no relative gump in the chain: no offset";
}

}  // namespace
