// The frame buffer on its way to the screen: the ring unwrap for many ring offsets (row 0
// with a column included), game area offsets, the 5-6-5 conversion pass, darkening, the grey
// table, pixel making and the game window sizes.
#include <gtest/gtest.h>

#include "RenderFixtures.h"
#include "core/Config.h"
#include "render/DirtyRects.h"
#include "render/GraphicManager.h"
#include "render/Spans.h"

using namespace fixture;

namespace {

// Every screen pixel is covered by exactly one copy, and each copy shows the pixel the linear
// ring rule puts there.
TEST(RingCopies, CoverTheScreenOnceWithTheRingPixels) {
    // The 16 × 10 screen has n = 160 pixels, and every ring offset d from 0 to 159 is tried.
    const int w = 16, h = 10, n = w * h;
    for (int d = 0; d < n; ++d) {
        RingCopy copies[4];
        int count = RingCopies(d, w, h, copies);
        std::vector<int> shown(size_t(n), -1);
        for (int c = 0; c < count; ++c) {
            const RingCopy& k = copies[c];
            for (int y = k.dst.top; y < k.dst.bottom; ++y)
                for (int x = k.dst.left; x < k.dst.right; ++x) {
                    ASSERT_EQ(shown[size_t(y * w + x)], -1) << "d " << d << " overlap at " << x << "," << y;
                    // Records which ring pixel this screen pixel shows: the copy's source row and
                    // column plus the pixel's place inside the destination.
                    shown[size_t(y * w + x)] = (k.srcY + y - k.dst.top) * w + (k.srcX + x - k.dst.left);
                }
        }
        // Screen pixel k must show ring pixel (d + k) mod n. With d = 5 and k = 155, that is 160
        // mod 160 = 0, so the tail of the last row wraps to the ring's start.
        for (int k = 0; k < n; ++k) ASSERT_EQ(shown[size_t(k)], (d + k) % n) << "d " << d << " screen " << k;
    }
}

TEST(RingCopies, CountsOfTheDocumentedCases) {
    RingCopy c[4];
    EXPECT_EQ(RingCopies(0, 16, 10, c), 1);
    // For d = 48, screen rows 0-6 come from ring rows 3-9, and rows 7-9 from ring rows 0-2.
    EXPECT_EQ(RingCopies(3 * 16, 16, 10, c), 2);  // column 0, row 3: first and third
    EXPECT_EQ(c[1].dst, (Rect{0, 7, 16, 10}));
    // Row 0 with a column: the first two copies and the last-row tail.
    EXPECT_EQ(RingCopies(5, 16, 10, c), 3);
    // For d = 5, the last 16 - 5 = 11 → 5 pixels, screen 155-159, show ring pixels 0-4. That is
    // the tail {11,9,16,10}.
    EXPECT_EQ(c[2].dst, (Rect{11, 9, 16, 10}));
    EXPECT_EQ(RingCopies(3 * 16 + 5, 16, 10, c), 4);
}

class PresentTest : public RenderTest {
protected:
    void SetUp() override {
        // The 5-6-5 setting is saved here and restored in TearDown because tests in this fixture
        // change it.
        saved565 = Config::use565;
        Config::use565 = false;
        SetDisplay565(false);
        SetScreenSize(32, 20);
        RecreateFrameBuffer();
    }
    void TearDown() override {
        Config::use565 = saved565;
        SetDisplay565(false);
        SetGameAreaOffset(0, 0);
        ClearFullRedrawPending();
    }
    // Fills the ring so that screen pixel (x, y) holds its own id.
    void FillLogical(int ring) {
        SetRingOffset(ring);
        const int w = ScreenWidth(), n = w * ScreenHeight();
        // Ring index (ring + k) mod n gets k + 1, so after the unwrap screen pixel k reads k + 1.
        // The value 0 is never written.
        for (int k = 0; k < n; ++k) FramePixels()[(ring + k) % n] = uint16_t(k + 1);
    }
    bool saved565 = false;
};

TEST_F(PresentTest, CapturedFrameEqualsTheLogicalFrame) {
    // The offsets include zero, a single pixel, the end of a row, exact row multiples, mid-rows
    // and n - 1 = 639.
    const int rings[] = {0, 1, 7, 31, 32, 33, 32 * 5, 32 * 5 + 17, 32 * 19 + 31, 32 * 20 - 1};
    for (int ring : rings) {
        FillLogical(ring);
        PresentFrame();
        for (int k = 0; k < 32 * 20; ++k)
            ASSERT_EQ(presenter.screen[size_t(k)], uint16_t(k + 1)) << "ring " << ring << " screen " << k;
    }
}

TEST_F(PresentTest, GameAreaOffsetShiftsTheShownFrame) {
    FillLogical(37);
    SetGameAreaOffset(3, 2);
    PresentFrame();
    // The ring start moves back by the offset: the game window's top-left appears at (3, 2).
    EXPECT_EQ(presenter.At(3, 2), 1);
    EXPECT_EQ(presenter.At(4, 2), 2);
}

TEST_F(PresentTest, FiveFiveFiveFrameIsConvertedForAFiveSixFiveDisplay) {
    // The display wants 5-6-5 while the frame stays 5-5-5, so the presenter's format becomes
    // RGB565 and every pixel is converted on the way out.
    SetDisplay565(true);
    RecreateFrameBuffer();
    EXPECT_EQ(presenter.format, platform::PixelFormat::RGB565);
    FramePixels()[0] = 0x7FFF;
    FramePixels()[1] = 0x0421;
    PresentFrame();
    EXPECT_EQ(presenter.At(0, 0), Pix::To565(0x7FFF));
    EXPECT_EQ(presenter.At(1, 0), Pix::To565(0x0421));
    // Once the frame is 5-6-5 too, no conversion pass runs and the pixel reaches the screen as
    // written.
    Config::use565 = true;  // a 5-6-5 frame goes out unchanged
    RecreateFrameBuffer();
    FramePixels()[0] = 0xF79E;
    PresentFrame();
    EXPECT_EQ(presenter.At(0, 0), 0xF79E);
}

TEST_F(PresentTest, RenderTargetResetPresentsTheWholeFrameAgain) {
    int before = presenter.presents;
    OnRenderTargetReset();
    EXPECT_EQ(presenter.presents, before + 1);
    // The reset presents once, with a single rectangle reaching the full width of 32.
    ASSERT_EQ(presenter.lastRects.size(), 1u);
    EXPECT_EQ(presenter.lastRects[0].right, 32);
}

TEST(Convert, PairsMatchTheSinglePixelRule) {
    // Seven entries is an odd count, so the last pixel has no partner.
    std::vector<uint16_t> src = {0x7FFF, 0x0001, 0x03E0, 0x7C00, 0x1234, 0x4321, 0x0421};
    std::vector<uint16_t> dst(src.size());
    Convert555To565(src.data(), dst.data(), src.size());
    for (size_t i = 0; i < src.size(); ++i) EXPECT_EQ(dst[i], Pix::To565(src[i]));
}

TEST(Darken, FiveFiveFiveAndFiveSixFive) {
    SetFrame565(false);
    uint16_t p[3] = {0x0000, 0x7FFF, Pix::Make(1, 0, 5)};
    DarkenPixels(p, 3);
    EXPECT_EQ(p[0], 0x0000);
    // In 5-5-5, each channel here drops by one: 31 to 30 for white, 5 to 4 and 1 to 0 below, and 0
    // stays 0.
    EXPECT_EQ(p[1], 0x7BDE);
    EXPECT_EQ(p[2], Pix::Make(0, 0, 4));
    SetFrame565(true);
    uint16_t q[2] = {0xFFFF, 0};
    DarkenPixels(q, 2);
    SetFrame565(false);
    // In 5-6-5, white becomes red 30, green 60 and blue 30.
    EXPECT_EQ(q[0], 0xF79E);
    EXPECT_EQ(q[1], 0);
}

TEST(Pixels, MakePixelAndGreyTable) {
    EXPECT_EQ(MakePixel(255, 0, 0), 0x7C00);
    // Each 8-bit channel is shifted right by three: 255 gives 31, and 8, 16, 24 give 1, 2, 3.
    EXPECT_EQ(MakePixel(8, 16, 24), Pix::Make(1, 2, 3));
    const uint16_t* grey = GreyTable();
    EXPECT_EQ(grey[0], 0);
    // white: (31 * 800 / 100) >> 3 = 31
    EXPECT_EQ(grey[0x7FFF], 0x7FFF);
    // For Make(3, 4, 5): (1608 + 416 + 800) / 100 = 28, and 28 >> 3 = 3, so the grey is Make(3, 3,
    // 3).
    int v = ((3 * 536 + 4 * 104 + 5 * 160) / 100) >> 3;
    EXPECT_EQ(grey[Pix::Make(3, 4, 5)], Pix::Make(v, v, v));
}

TEST(GameWindow, OnlyTwoSizes) {
    struct Case {
        int w, h, gw, gh;
    };
    // Only an exact 800 × 600 gives an 800 × 600 game window. Every other size gets 640 × 480,
    // including 1024 × 768 and 800 × 601.
    const Case cases[] = {{800, 600, 800, 600}, {1024, 768, 640, 480}, {800, 601, 640, 480}, {640, 480, 640, 480}};
    for (const Case& c : cases) {
        SetGamePlayWindowSize(c.w, c.h);
        EXPECT_EQ(GameWindowWidth(), c.gw);
        EXPECT_EQ(GameWindowHeight(), c.gh);
        EXPECT_EQ(GameWindowHalfWidth(), c.gw / 2);
    }
    // The text setting follows the same rule, and text that is not a size at all, such as "big",
    // also gives 640.
    const std::pair<const char*, int> texts[] = {{"800x600", 800}, {"1024x768", 640}, {"800x601", 640}, {"big", 640}};
    for (auto& t : texts) {
        Config::GamePlayWindowSize = t.first;
        ApplyGamePlayWindowSize();
        EXPECT_EQ(GameWindowWidth(), t.second) << t.first;
    }
    // The window size is global, so it is set back to 640 × 480 for later tests.
    Config::GamePlayWindowSize = "640x480";
    SetGamePlayWindowSize(640, 480);
}

}  // namespace

#include "net/ClientSock.h"
#include "net/ConnectionList.h"

namespace {

// These are namespace-scope counters, so the hook lambdas can count without capturing anything.
int deathTexts = 0;
int gumpPasses = 0;

TEST_F(PresentTest, DeathFadeDarkensShowsTheTextAndEndsWithAFullRedraw) {
    CClientSock socket;
    // A main socket is set because DrawFrame presents nothing without one, as the next test
    // checks.
    ConnectionList::mainSocket = &socket;
    DisplayHooks hooks;
    hooks.showDeathText = [] { ++deathTexts; };
    hooks.drawGumps = [](const Rect&) { ++gumpPasses; };
    SetDisplayHooks(hooks);
    deathTexts = gumpPasses = 0;
    FinishDirtyList();
    // The frame starts all white. The first faded frame must darken it to 0x7BDE, draw the gumps
    // once and present it.
    std::fill_n(FramePixels(), 32 * 20, uint16_t(0x7FFF));
    StartDeathFade();
    DrawFrame();
    EXPECT_EQ(FramePixels()[0], 0x7BDE);
    EXPECT_EQ(presenter.At(31, 19), 0x7BDE);
    EXPECT_EQ(gumpPasses, 1);
    // Dirty rectangles are ignored while the fade runs, so the list stays empty.
    DirtyRect(Rect{0, 0, 5, 5});  // ignored during the fade
    EXPECT_TRUE(DirtyList().empty());
    for (int i = 0; i < 14; ++i) DrawFrame();
    // After 15 frames in all, the counter is at 16 and the death text has been shown once.
    EXPECT_EQ(DeathFadeCounter(), 16);
    EXPECT_EQ(deathTexts, 1);
    for (int i = 0; i < 16; ++i) DrawFrame();
    EXPECT_EQ(DeathFadeCounter(), 0);
    EXPECT_EQ(deathTexts, 1);
    // After 16 more frames, the fade ends at 0 with the text still shown only once, the frame
    // cleared and a full redraw pending.
    EXPECT_TRUE(FullRedrawPending());
    EXPECT_EQ(FramePixels()[0], 0);
    DrawFrame();  // the world pass takes the full redraw
    EXPECT_FALSE(FullRedrawPending());
    // Hooks and the socket are cleared so that later tests draw without them.
    SetDisplayHooks({});
    ConnectionList::mainSocket = nullptr;
}

TEST_F(PresentTest, NoFrameStepWithoutAConnection) {
    ConnectionList::mainSocket = nullptr;
    int before = presenter.presents;
    DrawFrame();
    EXPECT_EQ(presenter.presents, before);
}

}  // namespace
