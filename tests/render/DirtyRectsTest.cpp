// Dirty rectangles: splitting at the ring's wrap point, keeping the list disjoint, overflow
// into a full redraw, and scrolling by the ring offset with only the exposed strips dirty.
#include <gtest/gtest.h>

#include <set>

#include "RenderFixtures.h"
#include "core/Config.h"
#include "render/DirtyRects.h"
#include "render/GraphicManager.h"

using namespace fixture;

namespace {

// The screen is 64 × 48, 3072 pixels. Pixels and CrossesWrap number a pixel y * W + x, so these
// constants must match the size SetUp gives the screen.
constexpr int W = 64, H = 48;

class DirtyTest : public RenderTest {
protected:
    // The dirty list is finished before any step runs, so list checks see only what the test adds.
    // TearDown finishes it again so that nothing pending reaches the next test.
    void SetUp() override {
        Config::use565 = false;
        SetScreenSize(W, H);
        RecreateFrameBuffer();
        FinishDirtyList();
    }
    void TearDown() override { FinishDirtyList(); }

    // Turns rectangles into the set of pixel ids they cover. A pixel in two rectangles counts
    // once, so comparing two results checks coverage, not how the area was split.
    static std::set<int> Pixels(const std::vector<Rect>& rects) {
        std::set<int> out;
        for (const Rect& r : rects)
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) out.insert(y * W + x);
        return out;
    }
    // The summed areas equal the number of distinct pixels only when no pixel lies in two
    // rectangles. For example, {0,0,2,2} given twice sums to 8 but covers 4 pixels, so it is not
    // disjoint.
    static bool Disjoint(const std::vector<Rect>& rects) {
        size_t total = 0;
        for (const Rect& r : rects) total += size_t(r.Width()) * r.Height();
        return total == Pixels(rects).size();
    }
    // o is the screen-linear index where the ring wraps. A rectangle crosses the wrap when its
    // first and last pixels fall on different sides of o.
    static bool CrossesWrap(const Rect& r) {
        const int o = W * H - RingOffset();
        const int first = r.top * W + r.left, last = (r.bottom - 1) * W + r.right - 1;
        return (first < o) != (last < o);
    }
};

TEST_F(DirtyTest, RectangleAcrossTheWrapIsSplitIntoPiecesThatDoNot) {
    // With ring W * 10 + 20 = 660, o = 3072 - 660 = 2412, which is row 37, column 44. Row 37 of
    // {50,30,60,45} starts at index 2418, past o, so that rectangle splits into rows 30-36 and
    // 37-44. Row 37 of {0,30,30,45} ends at index 2397, before o, so it splits into rows 30-37 and
    // 38-44.
    struct Case {
        int ring;
        Rect rect;
        size_t pieces;
    };
    // o = W * H - ring; row r = o / W, column q = o % W.
    const Case cases[] = {
        {W * 10 + 20, {5, 30, 50, 45}, 4},   // q = 44 inside the rectangle
        {W * 10 + 20, {0, 30, 30, 45}, 2},   // q >= right: split below row r
        {W * 10 + 20, {50, 30, 60, 45}, 2},  // q <= left: split at row r
        {W * 10, {10, 30, 20, 45}, 2},       // q = 0
        {0, {10, 10, 20, 20}, 1},            // no wrap inside the frame
        {W * 10 + 20, {5, 2, 50, 8}, 1},     // entirely before the wrap
    };
    // Each case starts from an empty list so that pieces from an earlier case cannot merge with
    // it.
    for (const Case& c : cases) {
        FinishDirtyList();
        SetRingOffset(c.ring);
        DirtyRect(c.rect);
        const auto& list = DirtyList();
        EXPECT_EQ(list.size(), c.pieces) << c.ring;
        for (const Rect& r : list) EXPECT_FALSE(CrossesWrap(r));
        // The pieces must cover exactly the original rectangle's pixels: none lost and none added.
        EXPECT_EQ(Pixels(list), Pixels({c.rect}));
        EXPECT_TRUE(Disjoint(list));
    }
}

TEST_F(DirtyTest, OverlappingRectangleAddsOnlyWhatLiesOutside) {
    DirtyRect(Rect{10, 10, 30, 30});
    DirtyRect(Rect{20, 5, 40, 20});   // overlaps on the right and top
    DirtyRect(Rect{12, 12, 18, 18});  // inside: adds nothing
    const auto& list = DirtyList();
    EXPECT_TRUE(Disjoint(list));
    // The third rectangle lies inside the first, so the expected coverage is just the union of the
    // first two.
    EXPECT_EQ(Pixels(list), Pixels({{10, 10, 30, 30}, {20, 5, 40, 20}}));
    // The earlier rectangle stays whole at the front, so the overlap is trimmed from the later
    // one.
    EXPECT_EQ(list.front(), (Rect{10, 10, 30, 30}));
}

TEST_F(DirtyTest, RectanglesAreClampedToTheGameWindowAndNullIsReported) {
    // {-10,-10,5,5} is clamped to {0,0,5,5}. {100,100,120,120} lies wholly outside the 64 × 48
    // window and adds no entry.
    DirtyRect(Rect{-10, -10, 5, 5});
    DirtyRect(Rect{100, 100, 120, 120});
    ASSERT_EQ(DirtyList().size(), 1u);
    EXPECT_EQ(DirtyList()[0], (Rect{0, 0, 5, 5}));
    DirtyRect(nullptr);
    DirtyRect_Internal(nullptr);
    EXPECT_EQ(TraceCount("DirtyRect: r == 0\n"), 1);
    EXPECT_EQ(TraceCount("DirtyRect_Internal: r == 0\n"), 1);
}

TEST_F(DirtyTest, TooManyRectanglesTurnIntoAFullRedraw) {
    // Every rectangle is 1 × 1 at even coordinates, so no two overlap and each takes its own slot.
    // None covers (63, 47), so the next rectangle needs one more slot.
    for (int i = 0; i < kDirtyCapacity; ++i) DirtyRect(Rect{(i % 32) * 2, (i / 32) * 2, (i % 32) * 2 + 1, (i / 32) * 2 + 1});
    EXPECT_EQ(DirtyList().size(), size_t(kDirtyCapacity));
    EXPECT_FALSE(FullRedrawPending());
    DirtyRect(Rect{63, 47, 64, 48});
    EXPECT_TRUE(FullRedrawPending());
    ASSERT_EQ(DirtyList().size(), 1u);
    // On overflow the list collapses to one rectangle covering the whole screen.
    EXPECT_EQ(DirtyList()[0], (Rect{0, 0, W, H}));
    DirtyRect(Rect{1, 1, 2, 2});  // ignored while the full redraw is pending
    EXPECT_EQ(DirtyList().size(), 1u);
}

TEST_F(DirtyTest, RedrawAllResetsTheRingAndClearsTheFrame) {
    SetRingOffset(123);
    FramePixels()[5] = 0x7FFF;
    RedrawAll();
    EXPECT_EQ(RingOffset(), 0);
    EXPECT_EQ(FramePixels()[5], 0);
    EXPECT_TRUE(FullRedrawPending());
    FinishDirtyList();
    EXPECT_FALSE(FullRedrawPending());
    // Once finished, the full redraw is no longer pending and it leaves one entry in the gump
    // dirty list.
    EXPECT_EQ(GumpDirtyList().size(), 1u);
}

TEST_F(DirtyTest, ScrollMovesTheRingAndDirtiesOnlyTheExposedStrips) {
    struct Case {
        int dx, dy;
    };
    const Case cases[] = {{3, 0}, {-5, 0}, {0, 4}, {0, -2}, {2, -3}, {-7, 6}};
    for (const Case& c : cases) {
        FinishDirtyList();
        // W * 7 + 9 = 457 puts the ring away from zero, so the scroll has to cross the wrap.
        SetRingOffset(W * 7 + 9);
        // Reads screen pixel (x, y) through the ring: buffer index (ring + y * W + x) mod W * H.
        auto screen = [](int x, int y) { return FramePixels()[(RingOffset() + y * W + x) % (W * H)]; };
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) FramePixels()[(RingOffset() + y * W + x) % (W * H)] = uint16_t(y * W + x + 1);
        DirtyRect(Rect{20, 20, 24, 24});
        ScrollView(c.dx, c.dy);
        std::set<int> exposed;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // After a scroll by (dx, dy), (x, y) shows the old pixel (x - dx, y - dy). With dx
                // = 3, (5, 0) shows old (2, 0), value 3, while columns 0-2 have no source and must
                // be 0.
                int ox = x - c.dx, oy = y - c.dy;
                if (ox >= 0 && oy >= 0 && ox < W && oy < H) {
                    ASSERT_EQ(screen(x, y), uint16_t(oy * W + ox + 1)) << c.dx << "," << c.dy;
                } else {
                    ASSERT_EQ(screen(x, y), 0);
                    exposed.insert(y * W + x);
                }
            }
        std::set<int> want = exposed;
        // The rectangle dirtied before the scroll moves with the view, so the expected set is the
        // exposed strips plus that rectangle shifted by (dx, dy).
        for (int p : Pixels({Rect{20 + c.dx, 20 + c.dy, 24 + c.dx, 24 + c.dy}})) want.insert(p);
        EXPECT_EQ(Pixels(DirtyList()), want) << c.dx << "," << c.dy;
        EXPECT_TRUE(Disjoint(DirtyList()));
        for (const Rect& r : DirtyList()) EXPECT_FALSE(CrossesWrap(r));
    }
}

}  // namespace
