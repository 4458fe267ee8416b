// Frame copies out of the ring buffer, the in-memory presenter that captures them, and the
// 16-bit to 32-bit colour widening used for screenshots.
#include <gtest/gtest.h>

#include <numeric>

#include "platform/MemoryFramePresenter.h"

namespace platform {
namespace {

// A frame whose pixel at linear index i holds i, so every copied value names its source.
std::vector<uint16_t> Numbered(int width, int height) {
    std::vector<uint16_t> pixels(size_t(width) * height);
    std::iota(pixels.begin(), pixels.end(), uint16_t(0));
    return pixels;
}

struct RingCase {
    const char* name;
    int ringStart;
};

class RingUnwrap : public ::testing::TestWithParam<RingCase> {};

TEST_P(RingUnwrap, ScreenPixelKComesFromRingIndexStartPlusK) {
    const int w = 8, h = 5, n = w * h;
    std::vector<uint16_t> pixels = Numbered(w, h);
    MemoryFramePresenter presenter;
    ASSERT_TRUE(presenter.Configure(w, h, PixelFormat::RGB555));
    FrameView frame{pixels.data(), w, h, w, GetParam().ringStart};
    ASSERT_TRUE(presenter.Present(frame, nullptr, 0));
    for (int k = 0; k < n; ++k)
        ASSERT_EQ(presenter.screen[k], (GetParam().ringStart + k) % n) << "screen pixel " << k;
}

INSTANTIATE_TEST_SUITE_P(Starts, RingUnwrap,
                         ::testing::Values(RingCase{"NoScroll", 0}, RingCase{"WholeRows", 16},
                                           RingCase{"InsideFirstRow", 3}, RingCase{"RowAndColumn", 19},
                                           RingCase{"LastPixel", 39}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(RingUnwrap, ARectangleComesFromTheSameRingIndicesAsTheWholeScreen) {
    // Rectangles left of, across and right of the column where screen rows change ring rows,
    // and down to the last row, where the second piece wraps to the buffer's first row.
    const int w = 8, h = 5, n = w * h;
    std::vector<uint16_t> pixels = Numbered(w, h);
    const FrameView frame{pixels.data(), w, h, w, GetParam().ringStart};
    // Full-width rectangles into a target of the frame's pitch are copied as stretches of the
    // ring; the others row by row.
    for (const FrameRect rect : {FrameRect{0, 0, 3, 2}, FrameRect{2, 1, 7, 4}, FrameRect{5, 3, 8, 5},
                                 FrameRect{0, 4, 8, 5}, FrameRect{7, 0, 8, 5}, FrameRect{0, 0, 8, 5},
                                 FrameRect{0, 2, 8, 5}, FrameRect{0, 1, 8, 3}}) {
        std::vector<uint16_t> out(size_t(w) * h, 0xFFFF);
        CopyFrameRect(frame, rect, out.data(), w);
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                ASSERT_EQ(out[size_t(y - rect.top) * w + (x - rect.left)], (GetParam().ringStart + y * w + x) % n)
                    << "rect " << rect.left << "," << rect.top << " pixel " << x << "," << y;
        // Nothing is written outside the rectangle's place in the target.
        for (int k = 0; k < n; ++k) {
            const bool inside = k / w < rect.bottom - rect.top && k % w < rect.right - rect.left;
            if (!inside) {
                ASSERT_EQ(out[size_t(k)], 0xFFFF) << "rect " << rect.left << "," << rect.top << " target " << k;
            }
        }
    }
}

TEST(FrameCopy, HonoursThePitchOfTheSource) {
    // Rows of 4 pixels stored 6 apart; the padding must never reach the screen.
    const int w = 4, h = 3, pitch = 6;
    std::vector<uint16_t> pixels(size_t(pitch) * h, 0xFFFF);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels[size_t(y) * pitch + x] = uint16_t(y * 10 + x);
    MemoryFramePresenter presenter;
    ASSERT_TRUE(presenter.Configure(w, h, PixelFormat::RGB565));
    ASSERT_TRUE(presenter.Present({pixels.data(), w, h, pitch, 5}, nullptr, 0));
    // Ring start 5 = row 1, column 1: screen row 0 is 11 12 13 20.
    EXPECT_EQ(presenter.At(0, 0), 11);
    EXPECT_EQ(presenter.At(3, 0), 20);
    EXPECT_EQ(presenter.At(3, 1), 0);  // screen pixel 7 wraps to the first pixel
    EXPECT_EQ(presenter.At(3, 2), 10);
    for (uint16_t p : presenter.screen) EXPECT_NE(p, 0xFFFF);
}

TEST(FrameCopy, DirtyRectanglesUpdateOnlyTheirPixelsAndAreClipped) {
    const int w = 6, h = 4;
    std::vector<uint16_t> first(size_t(w) * h, 1), second(size_t(w) * h, 2);
    MemoryFramePresenter presenter;
    ASSERT_TRUE(presenter.Configure(w, h, PixelFormat::RGB555));
    ASSERT_TRUE(presenter.Present({first.data(), w, h, w, 0}, nullptr, 0));
    FrameRect rects[] = {{1, 1, 3, 2}, {4, 2, 100, 100}, {-5, -5, 0, 0}};
    ASSERT_TRUE(presenter.Present({second.data(), w, h, w, 0}, rects, 3));
    ASSERT_EQ(presenter.lastRects.size(), 2u);  // the third lies outside the frame
    EXPECT_EQ(presenter.lastRects[1].right, w);
    EXPECT_EQ(presenter.lastRects[1].bottom, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool dirty = (y == 1 && x >= 1 && x < 3) || (y >= 2 && x >= 4);
            EXPECT_EQ(presenter.At(x, y), dirty ? 2 : 1) << x << "," << y;
        }
}

TEST(FrameCopy, PresentRefusesAFrameOfAnotherSize) {
    std::vector<uint16_t> pixels(16);
    MemoryFramePresenter presenter;
    EXPECT_FALSE(presenter.Present({pixels.data(), 4, 4, 4, 0}, nullptr, 0));  // not configured
    ASSERT_TRUE(presenter.Configure(4, 4, PixelFormat::RGB555));
    EXPECT_FALSE(presenter.Present({pixels.data(), 2, 8, 2, 0}, nullptr, 0));
    EXPECT_FALSE(presenter.Present({pixels.data(), 4, 4, 3, 0}, nullptr, 0));  // pitch < width
    EXPECT_FALSE(presenter.Present({nullptr, 4, 4, 4, 0}, nullptr, 0));
    EXPECT_EQ(presenter.presents, 0);
}

TEST(FrameCopy, PixelToArgbWidensBothFormats) {
    struct Case {
        uint16_t pixel;
        PixelFormat format;
        uint32_t argb;
    } cases[] = {
        {0x0000, PixelFormat::RGB555, 0xFF000000}, {0x7FFF, PixelFormat::RGB555, 0xFFFFFFFF},
        {0x7C00, PixelFormat::RGB555, 0xFFFF0000}, {0x03E0, PixelFormat::RGB555, 0xFF00FF00},
        {0x001F, PixelFormat::RGB555, 0xFF0000FF}, {0xFFFF, PixelFormat::RGB565, 0xFFFFFFFF},
        {0xF800, PixelFormat::RGB565, 0xFFFF0000}, {0x07E0, PixelFormat::RGB565, 0xFF00FF00},
        {0x0010, PixelFormat::RGB555, 0xFF000084},
    };
    for (const Case& c : cases) EXPECT_EQ(PixelToArgb(c.pixel, c.format), c.argb) << std::hex << c.pixel;
}

}  // namespace
}  // namespace platform
