// Decoders of land, static, gump and texture art against images painted by a reference
// loop, at every clip edge, and damaged records that must draw nothing.
#include <gtest/gtest.h>

#include "RenderFixtures.h"
#include "core/Config.h"
#include "render/ArtDecode.h"
#include "render/Spans.h"

using namespace fixture;

namespace {

// Fill of an untouched canvas pixel; the reference images use it wherever nothing may be drawn.
constexpr uint16_t kMarker = 0x1234;

// A clip rectangle (right and bottom exclusive) and the point where the image's top-left corner is
// drawn.
struct ClipCase {
    const char* name;
    Rect clip;
    int x, y;
};

// Canvas 64 x 48; images are placed so that every edge of the clip or of the canvas cuts them.
const ClipCase kClips[] = {
    {"whole", {0, 0, 64, 48}, 5, 4},
    {"cut_left", {12, 0, 64, 48}, 5, 4},
    {"cut_right", {0, 0, 20, 48}, 5, 4},
    {"cut_top", {0, 10, 64, 48}, 5, 4},
    {"cut_bottom", {0, 0, 64, 12}, 5, 4},
    {"inner", {9, 8, 17, 15}, 5, 4},
    {"past_canvas_left_top", {-10, -10, 64, 48}, -7, -6},
    {"past_canvas_right_bottom", {0, 0, 100, 100}, 50, 40},
    {"outside", {40, 30, 64, 48}, 5, 4},
    {"empty", {10, 10, 10, 20}, 5, 4},
};

// Whatever the clip, only pixels inside the 64 by 48 canvas can change.
Rect Visible(const ClipCase& c) { return c.clip.Intersect({0, 0, 64, 48}); }

class ArtClip : public ::testing::TestWithParam<ClipCase> {
protected:
    // Written pixels keep their source format, so the expected values are the image's own pixels.
    void SetUp() override { SetFrame565(false); }
};

// The reference is the image's pixel wherever it is inside the image, inside the visible clip and
// nonzero, and the marker everywhere else, so zero counts as transparent.
TEST_P(ArtClip, StaticArtMatchesReference) {
    const ClipCase& c = GetParam();
    Image img = Pattern(23, 17, 5);
    std::vector<uint8_t> rec = EncodeStatic(img);
    Canvas canvas(64, 48);
    ASSERT_TRUE(DrawStaticRecord(GetSpan(SpanKind::Copy), Record(rec), c.clip, c.x, c.y, canvas.surface()));
    const Rect vis = Visible(c);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            int ix = x - c.x, iy = y - c.y;
            bool inside = ix >= 0 && iy >= 0 && ix < img.width && iy < img.height && vis.Contains(x, y);
            uint16_t want = inside && img.at(ix, iy) ? img.at(ix, iy) : kMarker;
            ASSERT_EQ(canvas.at(x, y), want) << c.name << " at " << x << "," << y;
        }
}

// EncodeGump reports the record's extra word, which the decoder needs: width in the high 16 bits
// and height in the low 16, as the damage cases below build it.
TEST_P(ArtClip, GumpArtMatchesReference) {
    const ClipCase& c = GetParam();
    Image img = Pattern(30, 20, 9);
    int32_t extra = 0;
    std::vector<uint8_t> rec = EncodeGump(img, &extra);
    Canvas canvas(64, 48);
    ASSERT_TRUE(DrawGumpRecord(GetSpan(SpanKind::CopyTransparent), Record(rec, extra), c.clip, c.x, c.y,
                               canvas.surface()));
    const Rect vis = Visible(c);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            int ix = x - c.x, iy = y - c.y;
            bool inside = ix >= 0 && iy >= 0 && ix < img.width && iy < img.height && vis.Contains(x, y);
            uint16_t want = inside && img.at(ix, iy) ? img.at(ix, iy) : kMarker;
            ASSERT_EQ(canvas.at(x, y), want) << c.name << " at " << x << "," << y;
        }
}

// Only the 44 by 44 positions that LandDrawn accepts, and that are visible, may be written.
TEST_P(ArtClip, LandTileMatchesReference) {
    const ClipCase& c = GetParam();
    Image img = Pattern(44, 44, 3);
    for (auto& p : img.px) p |= 1;  // land has no transparency: every drawn pixel is written
    std::vector<uint8_t> rec = EncodeLand(img);
    Canvas canvas(64, 48);
    // The last argument turns the grey mapping off.
    ASSERT_TRUE(DrawLandRecord(Record(rec), c.x, c.y, c.clip, canvas.surface(), false));
    const Rect vis = Visible(c);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            int ix = x - c.x, iy = y - c.y;
            bool inside = ix >= 0 && iy >= 0 && ix < 44 && iy < 44 && vis.Contains(x, y) && LandDrawn(ix, iy);
            ASSERT_EQ(canvas.at(x, y), inside ? img.at(ix, iy) : kMarker) << c.name << " at " << x << "," << y;
        }
}

// Raw 64 by 64 16-bit pixels with extra 0. The expected image takes every pixel, zero included, so
// the Copy span gives no transparency here.
TEST_P(ArtClip, TextureMatchesReference) {
    const ClipCase& c = GetParam();
    Image img = Pattern(64, 64, 11);
    std::vector<uint8_t> rec;
    for (uint16_t p : img.px) Put16(rec, p);
    Canvas canvas(64, 48);
    ASSERT_TRUE(DrawTextureRecord(GetSpan(SpanKind::Copy), Record(rec, 0), c.clip, c.x, c.y, canvas.surface()));
    const Rect vis = Visible(c);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            int ix = x - c.x, iy = y - c.y;
            bool inside = ix >= 0 && iy >= 0 && ix < 64 && iy < 64 && vis.Contains(x, y);
            ASSERT_EQ(canvas.at(x, y), inside ? img.at(ix, iy) : kMarker) << c.name;
        }
}

INSTANTIATE_TEST_SUITE_P(Edges, ArtClip, ::testing::ValuesIn(kClips),
                         [](const auto& info) { return std::string(info.param.name); });

// A red-only land tile drawn with the grey mapping on.
TEST(ArtDecode, LandGreyMapsThroughTheGreyTable) {
    SetFrame565(false);
    Image img(44, 44);
    for (int i = 0; i < 44 * 44; ++i) img.px[size_t(i)] = Pix::Make(31, 0, 0);
    std::vector<uint8_t> rec = EncodeLand(img);
    Canvas canvas(44, 44);
    DrawLandRecord(Record(rec), 0, 0, {0, 0, 44, 44}, canvas.surface(), true);
    // red 31: v = (31 * 536 / 100) >> 3 = 20
    EXPECT_EQ(canvas.at(21, 0), Pix::Make(20, 20, 20));
    // The corner is outside the drawn land shape, so it keeps the marker.
    EXPECT_EQ(canvas.at(0, 0), kMarker);
}

// The same bytes one byte past an even address must decode to the same pixels as the aligned copy.
TEST(ArtDecode, OddAlignedRecordDrawsTheSame) {
    SetFrame565(false);
    Image img = Pattern(13, 9, 1);
    std::vector<uint8_t> rec = EncodeStatic(img);
    std::vector<uint8_t> shifted(rec.size() + 1);
    std::memcpy(shifted.data() + 1, rec.data(), rec.size());
    ArtRecord odd;
    odd.data = shifted.data() + 1;
    // The record is built by hand here, so its length is set to the unshifted size.
    odd.length = int32_t(rec.size());
    Canvas a(16, 16), b(16, 16);
    DrawStaticRecord(GetSpan(SpanKind::Copy), Record(rec), {0, 0, 16, 16}, 1, 1, a.surface());
    DrawStaticRecord(GetSpan(SpanKind::Copy), odd, {0, 0, 16, 16}, 1, 1, b.surface());
    EXPECT_EQ(a.px, b.px);
}

// Layout as built: a 32-bit word, width 4, height 2, a table of row starts in 16-bit words, then
// each row as (skip, count) pairs with their pixels, ended by (0, 0).
TEST(ArtDecode, EmptyFirstRunGivesAnEmptyRow) {
    SetFrame565(false);
    std::vector<uint8_t> rec;
    Put32(rec, 0);
    Put16(rec, 4);
    Put16(rec, 2);
    Put16(rec, 0);  // row 0 at word 0
    Put16(rec, 2);  // row 1 at word 2
    Put16(rec, 0), Put16(rec, 0);                                      // row 0: (0, 0) ends it
    // Row 1 skips x 0 and writes 0x11 at x 1 and 0x22 at x 2, which lands at canvas indices 5 and
    // 6.
    Put16(rec, 1), Put16(rec, 2), Put16(rec, 0x11), Put16(rec, 0x22);  // row 1: skip 1, two pixels
    Put16(rec, 0), Put16(rec, 0);
    Canvas canvas(4, 2);
    ASSERT_TRUE(DrawStaticRecord(GetSpan(SpanKind::Copy), Record(rec), {0, 0, 4, 2}, 0, 0, canvas.surface()));
    EXPECT_EQ(canvas.px, (std::vector<uint16_t>{kMarker, kMarker, kMarker, kMarker, kMarker, 0x11, 0x22, kMarker}));
    EXPECT_EQ(StaticRecordPixelAt(Record(rec), 2, 1), 0x22);
    // A skipped pixel and a pixel of the empty row both read as 0.
    EXPECT_EQ(StaticRecordPixelAt(Record(rec), 0, 1), 0);
    EXPECT_EQ(StaticRecordPixelAt(Record(rec), 1, 0), 0);
}

// Row 0 encodes as 4 pixels of 0x0101 followed by 6 of 0x0202, so x 4 is the first pixel of the
// second run; row 1 is all zero.
TEST(ArtDecode, GumpPixelAtFindsTheRunOfAColumn) {
    SetFrame565(false);
    Image img(10, 2);
    for (int x = 0; x < 10; ++x) img.at(x, 0) = x < 4 ? 0x0101 : 0x0202;
    int32_t extra = 0;
    std::vector<uint8_t> rec = EncodeGump(img, &extra);
    EXPECT_EQ(GumpRecordPixelAt(Record(rec, extra), 0, 0), 0x0101);
    EXPECT_EQ(GumpRecordPixelAt(Record(rec, extra), 4, 0), 0x0202);
    EXPECT_EQ(GumpRecordPixelAt(Record(rec, extra), 3, 1), 0);
    SetFrame565(true);
    // Reading a pixel also applies the 565 conversion when it is on.
    EXPECT_EQ(GumpRecordPixelAt(Record(rec, extra), 4, 0), Pix::To565(0x0202));
    SetFrame565(false);
}

// A width of 1024 must still fit in the high half of the extra word and draw every column.
TEST(ArtDecode, GumpOf1024ColumnsDrawsWhole) {
    SetFrame565(false);
    Image img(1024, 2);
    for (int x = 0; x < 1024; ++x) img.at(x, 0) = img.at(x, 1) = uint16_t(x + 1);
    int32_t extra = 0;
    std::vector<uint8_t> rec = EncodeGump(img, &extra);
    Canvas canvas(1024, 2);
    ASSERT_TRUE(DrawGumpRecord(GetSpan(SpanKind::Copy), Record(rec, extra), {0, 0, 1024, 2}, 0, 0, canvas.surface()));
    EXPECT_EQ(canvas.px, img.px);
}

TEST(ArtDecode, Frame565ConvertsWrittenPixels) {
    SetFrame565(true);
    Image img = Pattern(8, 8, 2);
    std::vector<uint8_t> rec = EncodeStatic(img);
    Canvas canvas(8, 8);
    DrawStaticRecord(GetSpan(SpanKind::Copy), Record(rec), {0, 0, 8, 8}, 0, 0, canvas.surface());
    // The mode is switched off again before checking, so later tests start in the plain format.
    SetFrame565(false);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(canvas.at(x, y), img.at(x, y) ? Pix::To565(img.at(x, y)) : kMarker);
}

// --- damaged records -------------------------------------------------------------------------

struct Damage {
    // A damaged record's name, the decoder it is fed to, and a builder that may also set the extra
    // word.
    const char* name;
    const char* kind;  // "static", "gump", "land", "texture"
    std::vector<uint8_t> (*make)(int32_t* extra);
};

// A valid 12 by 10 static record for the damage cases to alter.
std::vector<uint8_t> StaticGood() { return EncodeStatic(Pattern(12, 10, 4)); }

const Damage kDamage[] = {
    {"static_too_short", "static", [](int32_t*) { return std::vector<uint8_t>{1, 2, 3, 4, 5}; }},
    {"static_row_table_past_end", "static",
     [](int32_t*) {
         auto r = StaticGood();
         // Bytes 6 and 7 are the height, so the row table would need 32767 entries.
         r[6] = 0xFF, r[7] = 0x7F;  // height 32767
         return r;
     }},
    {"static_row_start_past_end", "static",
     [](int32_t*) {
         auto r = StaticGood();
         // Bytes 8 and 9 hold the first row start, set to 0xFFFF words.
         r[8] = 0xFF, r[9] = 0xFF;
         return r;
     }},
    {"static_run_past_end", "static",
     [](int32_t*) {
         auto r = StaticGood();
         r.resize(r.size() - 6);
         return r;
     }},
    {"static_run_past_width", "static",
     [](int32_t*) {
         auto r = StaticGood();
         // Bytes 4 and 5 are the width; runs of a 12-wide image overshoot width 3.
         r[4] = 3, r[5] = 0;  // width 3
         return r;
     }},
    {"gump_width_too_large", "gump",
     [](int32_t* extra) {
         Image img(8, 2);
         auto r = EncodeGump(img, extra);
         *extra = int32_t(2000u << 16 | 2);
         return r;
     }},
    {"gump_height_absurd", "gump",
     [](int32_t* extra) {
         auto r = EncodeGump(Pattern(8, 2, 1), extra);
         *extra = int32_t(8u << 16 | 0xFFFF);
         return r;
     }},
    {"gump_row_offset_past_end", "gump",
     [](int32_t* extra) {
         auto r = EncodeGump(Pattern(8, 2, 1), extra);
         // Sets the 32-bit value at bytes 4 to 7 to 0x7FFFFFFF.
         r[4] = 0xFF, r[5] = 0xFF, r[6] = 0xFF, r[7] = 0x7F;
         return r;
     }},
    {"gump_counts_overshoot", "gump",
     [](int32_t* extra) {
         auto r = EncodeGump(Pattern(8, 2, 1), extra);
         r[8 + 2] = 0x40;  // first run of row 0 counts 64
         return r;
     }},
    {"gump_runs_past_end", "gump",
     [](int32_t* extra) {
         auto r = EncodeGump(Pattern(8, 2, 1), extra);
         r.resize(r.size() - 4);
         return r;
     }},
    {"land_short", "land", [](int32_t*) { return std::vector<uint8_t>(2022, 7); }},
    {"texture_short", "texture", [](int32_t*) { return std::vector<uint8_t>(64 * 64 * 2 - 2, 7); }},
    {"texture_bad_extra", "texture",
     [](int32_t* extra) {
         *extra = 5;
         return std::vector<uint8_t>(64 * 64 * 2, 7);
     }},
};

class DamagedArt : public RenderTest, public ::testing::WithParamInterface<Damage> {};

// Draws each damaged record twice: both attempts must fail, the canvas must stay as it was, and
// record 77 must be reported only once.
TEST_P(DamagedArt, DrawsNothingAndReportsOnce) {
    SetFrame565(false);
    ResetBadRecordReports();
    const Damage& d = GetParam();
    int32_t extra = 0;
    std::vector<uint8_t> bytes = d.make(&extra);
    ArtRecord rec = Record(bytes, extra, 77);
    Canvas canvas(64, 48);
    const std::vector<uint16_t> before = canvas.px;
    for (int round = 0; round < 2; ++round) {
        bool drawn = true;
        std::string kind = d.kind;
        SpanFn copy = GetSpan(SpanKind::Copy);
        if (kind == "static") drawn = DrawStaticRecord(copy, rec, {0, 0, 64, 48}, 0, 0, canvas.surface());
        if (kind == "gump") drawn = DrawGumpRecord(copy, rec, {0, 0, 64, 48}, 0, 0, canvas.surface());
        if (kind == "land") drawn = DrawLandRecord(rec, 0, 0, {0, 0, 64, 48}, canvas.surface(), false);
        if (kind == "texture") drawn = DrawTextureRecord(copy, rec, {0, 0, 64, 48}, 0, 0, canvas.surface());
        EXPECT_FALSE(drawn) << d.name;
    }
    EXPECT_EQ(canvas.px, before) << d.name;
    EXPECT_EQ(TraceCount("record 77 is damaged"), 1) << d.name;
}

INSTANTIATE_TEST_SUITE_P(Records, DamagedArt, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ArtDecode, CensoredFleshUsesTheReplacementArt) {
    bool saved = Config::CensorFlesh;
    Config::CensorFlesh = true;
    // With censoring on, art 7390 maps to a graphic 0x4000 below 24871; art 7409 is not replaced.
    EXPECT_EQ(CensoredArtGraphic(7390) + 0x4000, 24871);
    EXPECT_EQ(CensoredArtGraphic(7409), 7409);
    Config::CensorFlesh = false;
    EXPECT_EQ(CensoredArtGraphic(7390), 7390);
    // Restores the global setting for later tests.
    Config::CensorFlesh = saved;
}

}  // namespace
