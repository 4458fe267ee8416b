// Effect images: unturned they are drawn as the static art draws them; turned, every pixel
// comes from the source pixel found by turning back about the image's centre.
#include "RenderFixtures.h"

#include "render/EffectDraw.h"
#include "render/Spans.h"
#include "world/Effects.h"

namespace {

using fixture::Canvas;
using fixture::Image;

// A square image with no transparent pixel, every pixel its own value.
Image Numbered(int side) {
    Image img(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) img.at(x, y) = uint16_t(1 + y * side + x);
    return img;
}

class EffectDrawTest : public fixture::RenderTest {
protected:
    void SetUp() override { SetFrame565(false); }
};

TEST_F(EffectDrawTest, UnturnedImageIsTheStaticDraw) {
    const Image img = fixture::Pattern(23, 17, 5);
    const std::vector<uint8_t> bytes = fixture::EncodeStatic(img);
    Canvas a(60, 40), b(60, 40);
    const Rect clip{0, 0, 60, 40};
    EffectImage image;
    ASSERT_TRUE(DrawEffectRecord(image, fixture::Record(bytes), 7, 9, clip, a.surface()));
    ASSERT_TRUE(DrawStaticRecord(GetSpan(SpanKind::Copy), fixture::Record(bytes), clip, 7, 9, b.surface()));
    EXPECT_EQ(a.px, b.px);
}

TEST_F(EffectDrawTest, TurnsMapEveryPixelBackIntoTheImage) {
    constexpr int kSide = 8, kLeft = 10, kTop = 6;
    const Image img = Numbered(kSide);
    const std::vector<uint8_t> bytes = fixture::EncodeStatic(img);
    const Rect clip{0, 0, 40, 30};
    struct Case {
        uint8_t angle;
        // The source pixel shown at (x, y) of the image's box.
        int (*srcX)(int x, int y);
        int (*srcY)(int x, int y);
    };
    const Case cases[] = {
        {128, [](int x, int) { return kSide - 1 - x; }, [](int, int y) { return kSide - 1 - y; }},
        {64, [](int, int y) { return y; }, [](int x, int) { return kSide - 1 - x; }},
    };
    for (const Case& c : cases) {
        Canvas canvas(40, 30, 0);
        EffectImage image;
        image.angle = c.angle;
        ASSERT_TRUE(DrawEffectRecord(image, fixture::Record(bytes), kLeft, kTop, clip, canvas.surface()));
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                EXPECT_EQ(canvas.at(kLeft + x, kTop + y), img.at(c.srcX(x, y), c.srcY(x, y)))
                    << int(c.angle) << " at " << x << "," << y;
        // Nothing outside the turned box, which is the image's own box for these turns.
        int outside = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                if (canvas.at(x, y) && !(x >= kLeft && x < kLeft + kSide && y >= kTop && y < kTop + kSide)) ++outside;
        EXPECT_EQ(outside, 0) << int(c.angle);
    }
}

TEST_F(EffectDrawTest, TransparentPixelsStayTransparentWhenTurned) {
    Image img(9, 9);
    img.at(4, 4) = 0x7FFF;  // a single pixel in the centre
    const std::vector<uint8_t> bytes = fixture::EncodeStatic(img);
    Canvas canvas(30, 30, 0x1234);
    EffectImage image;
    image.angle = 32;
    ASSERT_TRUE(DrawEffectRecord(image, fixture::Record(bytes), 10, 10, {0, 0, 30, 30}, canvas.surface()));
    int written = 0;
    for (uint16_t p : canvas.px) written += p != 0x1234;
    EXPECT_GE(written, 1);
    EXPECT_LE(written, 2);
    EXPECT_EQ(canvas.at(14, 14), 0x7FFF);
}

TEST_F(EffectDrawTest, SpanFollowsHueAndRenderMode) {
    EXPECT_EQ(EffectSpan(0, 0), GetSpan(SpanKind::Copy));
    EXPECT_EQ(EffectSpan(0, 0x12), GetSpan(SpanKind::EffectBlend));
    EXPECT_EQ(EffectSpan(33, 0), GetSpan(SpanKind::GreenHue));
    EXPECT_EQ(SpanHue(), 33);  // the effect's hue value as given
    EXPECT_EQ(EffectSpan(33, 4), GetSpan(SpanKind::HuedEffectBlend));
}

}  // namespace
