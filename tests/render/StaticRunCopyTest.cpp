// Static art drawn with the plain copy: runs of every length from 1 to 40 pixels, cut by the
// clip at every column of their first and last 9 or drawn whole, land exactly on their pixels
// and nowhere else, in both frame formats.
#include <gtest/gtest.h>

#include "RenderFixtures.h"
#include "render/ArtDecode.h"
#include "render/Spans.h"

using namespace fixture;

namespace {

constexpr uint16_t kMarker = 0x1234;
constexpr int kLongest = 40;

// Row r - 1 holds one run of r pixels starting at column 1; every pixel differs.
Image Staircase() {
    Image img(kLongest + 2, kLongest);
    for (int r = 0; r < kLongest; ++r)
        for (int i = 0; i <= r; ++i) img.at(1 + i, r) = uint16_t(0x0100 + r * 64 + i);
    return img;
}

TEST(StaticRunCopy, EveryRunLengthAndCutLandsOnItsPixelsOnly) {
    const Image img = Staircase();
    const std::vector<uint8_t> rec = EncodeStatic(img);
    for (bool frame565 : {false, true}) {
        SetFrame565(frame565);
        for (int cut = 0; cut < 10; ++cut) {
            // The clip removes `cut` columns at the left of the image and, separately, keeps
            // only the first `cut` columns of each run; the last clip shows the whole width,
            // and `cut` rows fewer at the bottom, so that runs are written uncut.
            const Rect clips[3] = {{3 + 1 + cut, 0, 64, 48}, {3, 0, 3 + 1 + cut, 48}, {0, 0, 64, 48 - cut}};
            for (const Rect& clip : clips) {
                Canvas canvas(64, 48, kMarker);
                ASSERT_TRUE(DrawStaticRecord(GetSpan(SpanKind::Copy), Record(rec), clip, 3, 2, canvas.surface()));
                for (int y = 0; y < 48; ++y)
                    for (int x = 0; x < 64; ++x) {
                        const int ix = x - 3, iy = y - 2;
                        const bool inImage = ix >= 0 && iy >= 0 && ix < img.width && iy < img.height;
                        const uint16_t p = inImage ? img.at(ix, iy) : 0;
                        const uint16_t want = p && clip.Contains(x, y) ? ToFrame(p) : kMarker;
                        ASSERT_EQ(canvas.at(x, y), want) << "565 " << frame565 << " cut " << cut << " at " << x << "," << y;
                    }
            }
        }
    }
    SetFrame565(false);
}

// Rows whose run counts differ (none to four runs, so either row of a pair may end first)
// and whose runs are 1 to 20 pixels long, over odd and even numbers of rows, drawn whole.
TEST(StaticRunCopy, WholeRowsOfUnequalRunCountsLandOnTheirPixelsOnly) {
    Image img(90, 13);
    for (int r = 0; r < img.height; ++r) {
        const int runs = (r * 7) % 5;
        for (int k = 0; k < runs; ++k)
            for (int i = 0; i < 1 + (r * 5 + k * 7) % 20; ++i) img.at(1 + k * 22 + i, r) = uint16_t(0x0200 + r * 96 + k * 22 + i);
    }
    const std::vector<uint8_t> rec = EncodeStatic(img);
    for (int height : {img.height, img.height - 1, img.height - 2}) {
        Canvas canvas(96, 16, kMarker);
        const Rect clip{0, 0, 96, 1 + height};
        ASSERT_TRUE(DrawStaticRecord(GetSpan(SpanKind::Copy), Record(rec), clip, 2, 1, canvas.surface()));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 96; ++x) {
                const int ix = x - 2, iy = y - 1;
                const bool shown = ix >= 0 && iy >= 0 && ix < img.width && iy < height;
                const uint16_t p = shown ? img.at(ix, iy) : 0;
                ASSERT_EQ(canvas.at(x, y), p ? ToFrame(p) : kMarker) << "rows " << height << " at " << x << "," << y;
            }
    }
}

}  // namespace
