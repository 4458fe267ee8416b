// Bitmap and Unicode fonts on hand-made font files laid out byte by byte: loading and damaged
// files, metrics, the pixels of drawn glyphs (copied, hued, partially hued, shaded, clipped),
// word wrapping with its break and indent rules, the ellipsis cut, caret placement, Unicode
// glyph styles, the CJK break rules, colour names and UTF-8.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RenderFixtures.h"
#include "core/Config.h"
#include "data/CDHDCache.h"
#include "render/FontManager.h"
#include "render/HueManager.h"
#include "render/Spans.h"
#include "render/UnicodeFont.h"

using namespace fixture;

namespace {

// Width, height and descent of one glyph. px may be shorter than w × h, and FontBody pads the rest
// with 0.
struct GlyphSpec {
    int w = 0, h = 0, d = 0;
    std::vector<uint16_t> px;  // w × h, rows top to bottom
};

// The 224 characters of one font: width, height, descent bytes, then little-endian pixels.
std::vector<uint8_t> FontBody(const std::function<GlyphSpec(int)>& glyph) {
    std::vector<uint8_t> out;
    // Codes 32 to 255 give 224 glyphs. Each has three header bytes, then w × h pixels of 16 bits.
    for (int code = 32; code < 256; ++code) {
        GlyphSpec g = glyph(code);
        out.push_back(uint8_t(g.w));
        out.push_back(uint8_t(g.h));
        out.push_back(uint8_t(g.d));
        // A missing pixel is written as 0, which DrawChar treats as transparent.
        for (int i = 0; i < g.w * g.h; ++i) Put16(out, i < int(g.px.size()) ? g.px[size_t(i)] : 0);
    }
    return out;
}

// Printable letters are 4 × 6 with one row of descent, filled with `colour`; the space is 2
// wide with no rows; "." is one pixel; everything else is empty.
GlyphSpec BlockGlyph(int code, uint16_t colour) {
    // Codes 33 to 126 become 4 × 6 blocks with one row of descent. Codes outside the printable
    // range, apart from the space, become zero-size glyphs.
    if (code == ' ') return {2, 0, 0, {}};
    if (code == '.') return {1, 1, 0, {0x0777}};
    if (code > ' ' && code < 127) return {4, 6, 1, std::vector<uint16_t>(24, colour)};
    return {};
}

// fonts.mul with the given slots (an empty body writes an empty slot's single zero byte).
std::vector<uint8_t> FontFile(const std::vector<std::vector<uint8_t>>& slots) {
    std::vector<uint8_t> out;
    for (const auto& body : slots) {
        // Each slot starts with one flag byte: 0 for an empty slot, 1 before a font body.
        out.push_back(body.empty() ? 0 : 1);
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

class FontTest : public RenderTest {
protected:
    void SetUp() override {
        Config::ResetToDefaults();
        SetFrame565(false);
        // Slot 0 empty, 1 and 8 blocks of colour 0x7C00 (red), 2 the same in grey.
        std::vector<std::vector<uint8_t>> slots(9);
        slots[1] = FontBody([](int c) { return BlockGlyph(c, 0x7C00); });
        slots[2] = FontBody([](int c) { return BlockGlyph(c, 0x4210); });
        slots[8] = FontBody([](int c) { return BlockGlyph(c, 0x7C00); });
        // Slots 3 to 7 are empty in the file. Tests fill fonts 4, 7 and 8 later with ApplyPatch.
        for (int i : {3, 4, 5, 6, 7}) slots[size_t(i)] = {};
        std::vector<uint8_t> file = FontFile(slots);
        // Only slots 1, 2 and 8 hold fonts, and Load must count 3.
        ASSERT_EQ(FontManager::Load(file.data(), file.size()), 3);
    }
    void TearDown() override {
        FontManager::Load(nullptr, 0);
        Config::ResetToDefaults();
    }
    static WrapInfo Wrap(std::string_view text, int width, int indent = 0) {
        // The helper always wraps with font 1, whose letters are 4 wide and whose space is 2 wide.
        return FontManager::CalcInfoWrap(1, text, width, indent);
    }
};

TEST_F(FontTest, SlotsLoadInOrderAndEmptySlotsAreMissing) {
    EXPECT_FALSE(FontExists(0));
    EXPECT_TRUE(FontExists(1));
    EXPECT_TRUE(FontExists(8));
    EXPECT_FALSE(FontExists(9));
    EXPECT_FALSE(FontExists(25));
    EXPECT_FALSE(FontExists(-1));
    EXPECT_EQ(CharWidth(1, 'a'), 4);
    EXPECT_EQ(CharWidth(1, ' '), 2);
    // Code 10 is below the first glyph, 32, so its width is 0. Font 0 is an empty slot, so its
    // widths are 0 too.
    EXPECT_EQ(CharWidth(1, 10), 0);
    EXPECT_EQ(CharWidth(0, 'a'), 0);
    EXPECT_TRUE(GlyphExists(1, 'a'));
    EXPECT_FALSE(GlyphExists(1, 200));
    // 4 + 4 + 2 + 4 = 14.
    EXPECT_EQ(TextWidth(1, "ab c"), 14);
}

TEST_F(FontTest, AFontCutShortIsReportedAndNeitherItNorLaterFontsLoad) {
    std::vector<uint8_t> good = FontBody([](int c) { return BlockGlyph(c, 1); });
    std::vector<uint8_t> file = FontFile({good, good, good});
    file.resize(file.size() - 1);  // the last pixel of the third font is missing
    // The third font lacks its last byte, so only fonts 0 and 1 load and the trace names font 2.
    EXPECT_EQ(FontManager::Load(file.data(), file.size()), 2);
    EXPECT_TRUE(FontExists(1));
    EXPECT_FALSE(FontExists(2));
    EXPECT_EQ(TraceCount("font 2 runs past the end of the file"), 1);

    // A glyph claiming 255 × 255 pixels in a short file.
    std::vector<uint8_t> absurd = {1, 255, 255, 0, 1, 2, 3};
    // One glyph of 255 × 255 would need 130050 bytes, but only three follow, so no font loads.
    EXPECT_EQ(FontManager::Load(absurd.data(), absurd.size()), 0);
}

TEST_F(FontTest, AVersionPatchReplacesAWholeFont) {
    std::vector<uint8_t> wide = FontBody([](int c) { return GlyphSpec{c == 'a' ? 7 : 0, 1, 0, {1, 1, 1, 1, 1, 1, 1}}; });
    // Every glyph is replaced: 'a' becomes 7 wide and every other glyph 0 wide.
    EXPECT_TRUE(FontManager::ApplyPatch(1, wide.data(), wide.size()));
    EXPECT_EQ(CharWidth(1, 'a'), 7);
    EXPECT_FALSE(FontManager::ApplyPatch(25, wide.data(), wide.size()));
    // Index 25 and a body one byte short are both refused, and font 1 keeps the patch it already
    // had.
    EXPECT_FALSE(FontManager::ApplyPatch(1, wide.data(), wide.size() - 1));
    EXPECT_EQ(CharWidth(1, 'a'), 7);
}

TEST_F(FontTest, LineMetricsTakeTheTallestAscentAndDescent) {
    std::vector<uint8_t> body = FontBody([](int c) {
        if (c == 'A') return GlyphSpec{3, 7, 0, {}};
        if (c == 'g') return GlyphSpec{2, 5, 2, {}};
        return GlyphSpec{};
    });
    ASSERT_TRUE(FontManager::ApplyPatch(4, body.data(), body.size()));
    LineMetrics m = MeasureLine(4, "Ag\n");
    // 'A' is 3 wide with ascent 7, 'g' is 2 wide with ascent 3 and descent 2, so the width is 3 +
    // 2 = 5.
    EXPECT_EQ(m.width, 5);
    EXPECT_EQ(m.height, 9);    // ascent 7, descent 2
    EXPECT_EQ(m.baseline, 6);  // ascent - 1
    // Font 0 is empty, so a line measured in it is 0 wide.
    EXPECT_EQ(MeasureLine(0, "Ag").width, 0);
}

TEST_F(FontTest, ACharacterIsCopiedAboveItsBaselineAndOnlyWhenItFitsTheClip) {
    std::vector<uint8_t> body = FontBody([](int c) {
        if (c == 'A') return GlyphSpec{3, 3, 1, {1, 0, 3, 4, 5, 0, 7, 8, 9}};
        return GlyphSpec{};
    });
    ASSERT_TRUE(FontManager::ApplyPatch(4, body.data(), body.size()));
    Canvas canvas(8, 8);
    Surface s = canvas.surface();
    // DrawChar returns the glyph's advance, 3. With y 5, descent 1 and height 3, the top row is 5
    // + 1 - 3 + 1 = 4.
    EXPECT_EQ(DrawChar(4, 2, 5, 0, 'A', s, {0, 0, 8, 8}), 3);
    // Top row = baseline + descent - height + 1 = 4; 0 pixels are transparent.
    EXPECT_EQ(canvas.at(2, 4), 1);
    // Column 1 of row 4 is 0 in the glyph, so the canvas keeps its background, 0x1234.
    EXPECT_EQ(canvas.at(3, 4), 0x1234);
    EXPECT_EQ(canvas.at(4, 4), 3);
    EXPECT_EQ(canvas.at(3, 5), 5);
    EXPECT_EQ(canvas.at(4, 6), 9);
    EXPECT_EQ(canvas.at(2, 3), 0x1234);

    Canvas clipped(8, 8);
    Surface c = clipped.surface();
    // A glyph that does not fit the clip horizontally is skipped whole and returns 0.
    EXPECT_EQ(DrawChar(4, 2, 5, 0, 'A', c, {3, 0, 8, 8}), 0);  // starts left of the clip
    EXPECT_EQ(DrawChar(4, 2, 5, 0, 'A', c, {0, 0, 4, 8}), 0);  // ends at or right of it
    EXPECT_EQ(clipped.px, Canvas(8, 8).px);
    // Only row 5 lies in the clip rows, so only the middle glyph row is written, yet the full
    // advance is still returned.
    EXPECT_EQ(DrawChar(4, 2, 5, 0, 'A', c, {0, 5, 5, 6}), 3);  // rows outside are skipped
    EXPECT_EQ(clipped.at(2, 4), 0x1234);
    EXPECT_EQ(clipped.at(3, 5), 5);
    EXPECT_EQ(clipped.at(2, 6), 0x1234);
    // Code 31 is below the first glyph, so nothing is drawn and 0 is returned.
    EXPECT_EQ(DrawChar(4, 2, 5, 0, 31, c, {0, 0, 8, 8}), 0);
}

TEST_F(FontTest, FullyHuedFontsHueEveryPixelAndPartiallyHuedOnlyGreyOnes) {
    const HueEntry saved = HueManager::Entry(9);
    for (int k = 0; k < 32; ++k) HueManager::MutableEntry(9).ramp[k] = uint16_t(0x0400 + k);
    const uint16_t red = 0x7C00, grey = 0x4210;  // levels 31 and 16
    std::vector<uint8_t> body = FontBody([&](int c) { return GlyphSpec{c == 'A' ? 2 : 0, 1, 0, {red, grey}}; });
    // Font 8 is fully hued, font 7 partially.
    ASSERT_TRUE(FontManager::ApplyPatch(8, body.data(), body.size()));
    ASSERT_TRUE(FontManager::ApplyPatch(7, body.data(), body.size()));
    Canvas canvas(4, 2);
    Surface s = canvas.surface();
    // Hue 10 reads entry 9's ramp. Each pixel's level picks a ramp slot, so red gives slot 31 and
    // grey slot 16.
    DrawChar(8, 0, 0, 10, 'A', s, {0, 0, 4, 2});
    DrawChar(7, 0, 1, 10, 'A', s, {0, 0, 4, 2});
    EXPECT_EQ(canvas.at(0, 0), 0x0400 + 31);
    EXPECT_EQ(canvas.at(1, 0), 0x0400 + 16);
    EXPECT_EQ(canvas.at(0, 1), red);
    // In the partially hued font 7, red keeps its own colour and only the grey pixel takes the
    // ramp.
    EXPECT_EQ(canvas.at(1, 1), 0x0400 + 16);
    HueManager::MutableEntry(9) = saved;
}

TEST_F(FontTest, WideGlyphRowsKeepTheTargetUnderTransparentPixelsAndFollowTheHueTable) {
    // 11 and 19 pixels a row, every third pixel transparent: whole groups of eight and a rest.
    auto row = [](int w) {
        std::vector<uint16_t> px;
        for (int i = 0; i < w; ++i) px.push_back(i % 3 == 1 ? 0 : uint16_t(0x4210));
        return px;
    };
    std::vector<uint8_t> body = FontBody([&](int c) {
        if (c == 'A') return GlyphSpec{11, 1, 0, row(11)};
        if (c == 'B') return GlyphSpec{19, 1, 0, row(19)};
        return GlyphSpec{};
    });
    ASSERT_TRUE(FontManager::ApplyPatch(8, body.data(), body.size()));
    const HueEntry saved = HueManager::Entry(4);
    for (uint16_t colour : {uint16_t(0x0011), uint16_t(0x0022)}) {
        for (int k = 0; k < 32; ++k) HueManager::MutableEntry(4).ramp[k] = colour;
        for (bool wide : {false, true}) {
            SetFrame565(wide);
            Canvas canvas(40, 2);
            Surface s = canvas.surface();
            // Font 8 with hue 5 reads entry 4, and the advance is 11 + 19 = 30.
            EXPECT_EQ(DrawText(8, 1, 0, 5, "AB", s, {0, 0, 40, 2}), 30);
            for (int x = 0; x < 40; ++x) {
                // i is the pixel's index inside its own glyph: 'A' covers x 1-11 and 'B' covers x
                // 12-30.
                const int i = x < 12 ? x - 1 : x - 12;
                const bool ink = x >= 1 && x < 31 && i % 3 != 1;
                // In a 5-6-5 frame, the ramp colour is converted with To565 before it is written.
                EXPECT_EQ(canvas.at(x, 0), ink ? (wide ? Pix::To565(colour) : colour) : 0x1234) << x << " " << wide;
            }
        }
    }
    SetFrame565(false);
    HueManager::MutableEntry(4) = saved;
}

TEST_F(FontTest, ShadedFontsDarkenTowardsTheBottomCountingFromTheFirstVisibleRow) {
    Config::ShadedFonts = true;
    const uint16_t grey = 0x4210, dim = 0x0421;  // channels 16 and 1
    std::vector<uint8_t> body =
        FontBody([&](int c) { return GlyphSpec{c == 'A' ? 2 : 0, 4, 0, {grey, dim, grey, dim, grey, dim, grey, dim}}; });
    ASSERT_TRUE(FontManager::ApplyPatch(4, body.data(), body.size()));
    Canvas canvas(2, 4);
    Surface s = canvas.surface();
    // Height 4 and descent 0 at y 3 put the glyph on rows 0 to 3.
    DrawChar(4, 0, 3, 0, 'A', s, {0, 0, 2, 4});
    const uint16_t expected[4] = {Pix::Make(16, 16, 16), Pix::Make(15, 15, 15), Pix::Make(15, 15, 15),
                                  Pix::Make(14, 14, 14)};
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(canvas.at(0, y), expected[y]) << y;
        // The dim channel value, 1, is left as it is on every row.
        EXPECT_EQ(canvas.at(1, y), dim) << y;  // never below 1
    }
    Canvas clipped(2, 4);
    Surface c = clipped.surface();
    // Drawing starts at row 2 because of the clip, so row 2 gets the undarkened 16 and row 3 gets
    // 15.
    DrawChar(4, 0, 3, 0, 'A', c, {0, 2, 2, 4});
    EXPECT_EQ(clipped.at(0, 2), Pix::Make(16, 16, 16));
    EXPECT_EQ(clipped.at(0, 3), Pix::Make(15, 15, 15));
}

TEST_F(FontTest, AMissingFontIsReportedOnceAndDrawsNothing) {
    Canvas canvas(8, 8);
    Surface s = canvas.surface();
    EXPECT_EQ(DrawChar(0, 0, 5, 0, 'a', s, {0, 0, 8, 8}), 0);
    EXPECT_EQ(DrawText(0, 0, 0, 0, "abc", s, {0, 0, 8, 8}), 0);
    EXPECT_EQ(FontManager::DrawstringBuf(0, 0, 0, 0, "abc", 100, s, {0, 0, 8, 8}), 0);
    // Three draws in a missing font give one trace, no dialog, and an untouched canvas.
    EXPECT_EQ(TraceCount("Missing Font!"), 1);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(canvas.px, Canvas(8, 8).px);
}

struct WrapCase {
    const char* text;
    int wrap, indent;
    int width, height;
};

TEST_F(FontTest, WrappingBreaksAfterTheLastWordThatFits) {
    // Letters 4 wide and 6 high (ascent 5, descent 1), space 2.
    const WrapCase cases[] = {
        {"ab cd", 100, 0, 18, 6},
        {"ab cd", 12, 0, 8, 12},      // "ab" / "cd": the space after a line is dropped
        {"abcdef", 10, 0, 8, 18},     // a long word breaks before the overflowing letter
        {"a bcdef", 14, 0, 14, 12},   // a space at index 1 is no break: "a bc" / "def"
        {"a", 3, 0, 0, 0},            // not even the first character fits
        {"", 100, 0, 0, 0},
        {"ab cd ef", 12, 2, 12, 18},  // "ab" / "  cd" / "  ef"
        {"ab cd", 10, 10, 8, 6},      // an indent wider than the line ends the text
    };
    // Worked cases: "ab cd" is 4 + 4 + 2 + 4 + 4 = 18. "a bc" is exactly 14. "abcdef" splits into
    // three lines of 8. Each indent space is 2 wide, so "  cd" is 4 + 8 = 12. Height is 6 for each
    // line.
    for (const WrapCase& c : cases) {
        WrapInfo info = Wrap(c.text, c.wrap, c.indent);
        EXPECT_EQ(info.width, c.width) << c.text << " wrap " << c.wrap << " indent " << c.indent;
        EXPECT_EQ(info.height, c.height) << c.text << " wrap " << c.wrap << " indent " << c.indent;
    }
    // The first baseline is the ascent of 5 minus 1.
    EXPECT_EQ(Wrap("ab cd", 12).firstBaseline, 4);
}

TEST_F(FontTest, TextsOver254CharactersAreReportedAndCutTo255) {
    EXPECT_EQ(Wrap(std::string(254, 'a'), 10000).width, 254 * 4);
    EXPECT_EQ(TraceCount("OVERFLOW"), 0);
    // 300 characters are cut to 255, and the trace gives the original byte count.
    EXPECT_EQ(Wrap(std::string(300, 'a'), 10000).width, 255 * 4);
    EXPECT_EQ(TraceCount("FontManager::CalcInfoWrap - OVERFLOW: msg is 300 bytes"), 1);
}

TEST_F(FontTest, DrawnLinesSitOnTheirBaselinesAndCentre) {
    Canvas canvas(20, 14, 0);
    Surface s = canvas.surface();
    // "ab" (8 wide) centred in 10 is offset by (10 - 8) / 2 = 1, so its ink fills columns 1-8 on
    // rows 1-6. "c" is offset by (10 - 4) / 2 = 3, fills columns 3-6 from row 7, and the result is
    // two lines of 6, giving 12.
    EXPECT_EQ(FontManager::DrawstringBuf(0, 1, 1, 0, "ab c", 10, s, {0, 0, 20, 14}, 0, 0, true), 12);
    // Line 1 "ab" (8 wide) centred in 10 from x 1; line 2 "c" from x 3, 6 rows lower.
    EXPECT_EQ(canvas.at(0, 1), 0);
    EXPECT_EQ(canvas.at(1, 1), 0x7C00);
    EXPECT_EQ(canvas.at(8, 6), 0x7C00);
    EXPECT_EQ(canvas.at(9, 6), 0);
    EXPECT_EQ(canvas.at(2, 7), 0);
    EXPECT_EQ(canvas.at(3, 7), 0x7C00);
    EXPECT_EQ(canvas.at(7, 7), 0);
    // A fixed line height of 3 overlaps the lines.
    EXPECT_EQ(FontManager::DrawstringBuf(0, 0, 1, 0, "ab c", 10, s, {0, 0, 20, 14}, 0, 3), 6);
}

TEST_F(FontTest, AnOverlongLineEndsWithThreeDotsInsideTheClip) {
    Canvas canvas(24, 8, 0);
    Surface s = canvas.surface();
    FontManager::DrawStringBufEllips(0, 0, 1, 0, "abcdef", s, {0, 0, 20, 8});
    // 24 pixels do not fit 20: "abcd" (16) and three one-pixel dots.
    EXPECT_EQ(canvas.at(15, 2), 0x7C00);
    // The dots are 1 pixel each and fill columns 16-18, ending at 19, so column 19 stays empty.
    for (int x = 16; x < 19; ++x) EXPECT_EQ(canvas.at(x, 4), 0x0777) << x;
    EXPECT_EQ(canvas.at(19, 4), 0);
    EXPECT_EQ(canvas.at(19, 2), 0);

    Canvas whole(24, 8, 0);
    Surface w = whole.surface();
    // "abcde" is exactly 20 wide, fits the clip, and gets no dots.
    FontManager::DrawStringBufEllips(0, 0, 1, 0, u"abcde", w, {0, 0, 20, 8});
    EXPECT_EQ(whole.at(19, 2), 0x7C00);  // 20 pixels fit whole
    EXPECT_EQ(whole.at(16, 4), 0x7C00);
}

TEST_F(FontTest, TheCaretEndsWhereItsCharacterEndsInTheWrappedLayout) {
    struct {
        int index, x, y;
    } cases[] = {{0, 0, 0}, {1, 4, 0}, {2, 8, 0}, {3, 0, 6}, {4, 4, 6}, {5, 8, 6}, {40, 8, 6}};
    for (auto c : cases) {
        int x = -1, y = -1;
        FontManager::GetStringWrapEndXY(1, c.index, "ab cd", 12, &x, &y);
        EXPECT_EQ(x, c.x) << c.index;
        EXPECT_EQ(y, c.y) << c.index;
    }
}

// --- Unicode fonts ------------------------------------------------------------------------------

struct UGlyph {
    char16_t code;
    int8_t x, y;
    uint8_t w, h;
    std::vector<uint8_t> rows;
};

// 65536 offsets, then each glyph's four header bytes and rows.
std::vector<uint8_t> UnicodeFile(const std::vector<UGlyph>& glyphs) {
    // 65536 four-byte offsets come first. A glyph with no entry keeps offset 0.
    std::vector<uint8_t> out(65536 * 4, 0);
    for (const UGlyph& g : glyphs) {
        uint32_t at = uint32_t(out.size());
        // The offset is the glyph's start at the current end of the file, stored little-endian.
        for (int i = 0; i < 4; ++i) out[size_t(g.code) * 4 + size_t(i)] = uint8_t(at >> (8 * i));
        out.push_back(uint8_t(g.x));
        out.push_back(uint8_t(g.y));
        out.push_back(g.w);
        out.push_back(g.h);
        out.insert(out.end(), g.rows.begin(), g.rows.end());
    }
    return out;
}

class UnicodeFontTest : public RenderTest {
protected:
    void SetUp() override {
        Config::ResetToDefaults();
        SetFrame565(false);
        std::vector<UGlyph> glyphs = {
            {u'A', 0, 1, 3, 2, {0xA0, 0x40}},        // #.# / .#.
            {u'I', 0, 0, 1, 3, {0x80, 0x80, 0x80}},  // a column
            {u'W', 1, 0, 10, 1, {0xFF, 0xC0}},       // two bytes a row
            {0x4E00, 0, 0, 8, 1, {0xFF}},
            {0x3002, 0, 0, 8, 1, {0xFF}},
            {u'(', 0, 0, 8, 1, {0xFF}},
        };
        std::vector<uint8_t> file = UnicodeFile(glyphs);
        // A glyph whose offset leaves no room for its rows.
        const uint32_t late = uint32_t(file.size() - 2);
        for (int i = 0; i < 4; ++i) file[size_t(u'B') * 4 + size_t(i)] = uint8_t(late >> (8 * i));
        SetUnicodeFontImage(0, file);
        // Font 2 holds only a 1 × 1 'A'. It is used to check that the style word picks the font.
        SetUnicodeFontImage(2, UnicodeFile({{u'A', 0, 0, 1, 1, {0x80}}}));
        SetUnicodeStyle(0x4);  // font 0
        UnicodeSetSpaceWidth(5);
    }
    void TearDown() override {
        SetUnicodeStyle(0);
        SetUnicodeColourCodes(false);
        for (int f = 0; f < Unicode::kFonts; ++f) SetUnicodeFontImage(f, {});
        Config::ResetToDefaults();
    }
    // Points are collected row by row, left to right, so the expected lists must be written in
    // that order.
    static std::vector<std::pair<int, int>> Ink(const Canvas& c, uint16_t colour) {
        std::vector<std::pair<int, int>> at;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (c.at(x, y) == colour) at.push_back({x, y});
        return at;
    }
    using Points = std::vector<std::pair<int, int>>;
};

TEST_F(UnicodeFontTest, GlyphBitsAreDrawnMostSignificantFirstWithEachStyle) {
    struct {
        uint32_t style;
        bool soft;
        Points ink;
        int advance;
    } cases[] = {
        {0x4, false, {{2, 4}, {4, 4}, {3, 5}}, 4},
        {0x4 | 0x80, false, {{2, 4}, {3, 4}, {4, 4}, {5, 4}, {3, 5}, {4, 5}}, 5},
        {0x4 | 0x8, false, {{2, 4}, {4, 4}, {3, 5}}, 5},  // italic: two rows, no shift
        {0x4, true, {{4, 4}}, 3},                         // soft edges: each row's first ink halved
    };
    // Bold (0x80) repeats each ink pixel one column to the right and adds 1 to the advance. With
    // soft edges, the first ink of each row is written at half intensity, 0x3DEF.
    for (auto& c : cases) {
        Config::ChatAntiAlias = c.soft;
        SetUnicodeStyle(c.style);
        Canvas canvas(10, 20, 0);
        EXPECT_EQ(DrawUnicodeText(canvas.surface(), u"A", 2, 3, 0x7FFF, {0, 0, 10, 20}), c.advance) << c.style;
        // UnicodeAdvance must agree with the advance returned by the draw.
        EXPECT_EQ(UnicodeAdvance(u'A'), c.advance);
        EXPECT_EQ(Ink(canvas, 0x7FFF), c.ink) << c.style;
        if (c.soft) {
            EXPECT_EQ(canvas.at(2, 4), 0x3DEF);
            EXPECT_EQ(canvas.at(3, 5), 0x3DEF);
        }
    }
}

TEST_F(UnicodeFontTest, ItalicLeansUpperRowsRightAndUnderlineSpansTheAdvance) {
    SetUnicodeStyle(0x4 | 0x8 | 0x20);
    Canvas canvas(10, 20, 0);
    // The advance is 3 for 'I' plus 5 for the space. Italic moves only the top row one column
    // right, and the underline runs across all 8 columns on row 14.
    EXPECT_EQ(DrawUnicodeText(canvas.surface(), u"I ", 0, 0, 0x7FFF, {0, 0, 10, 20}), 3 + 5);
    Points expected = {{1, 0}, {0, 1}, {0, 2}};
    for (int x = 0; x < 8; ++x) expected.push_back({x, 14});
    EXPECT_EQ(Ink(canvas, 0x7FFF), expected);
}

TEST_F(UnicodeFontTest, WideRowsMissingGlyphsAndClipping) {
    Canvas canvas(16, 4, 0);
    // W's x offset 1 puts its 10 columns at 1-10. The clip ends at 8, so 8-10 are dropped, though
    // the advance is still 12.
    EXPECT_EQ(DrawUnicodeText(canvas.surface(), u"W", 0, 0, 0x7FFF, {0, 0, 8, 4}), 12);
    Points expected;
    for (int x = 1; x < 8; ++x) expected.push_back({x, 0});  // columns 8-10 are clipped
    EXPECT_EQ(Ink(canvas, 0x7FFF), expected);
    EXPECT_EQ(UnicodeAdvance(u'Z'), 0);  // no glyph
    EXPECT_EQ(UnicodeAdvance(u'B'), 0);  // rows past the end of the file
    // An offset whose data runs past the end of the file gives no glyph, the same as a missing
    // one.
    EXPECT_FALSE(UnicodeGlyph(u'B', nullptr));
}

TEST_F(UnicodeFontTest, TheStyleWordPicksTheFontAndFallsBackToFontZero) {
    UnicodeGlyphInfo g;
    SetUnicodeStyle(0x2);
    ASSERT_TRUE(UnicodeGlyph(u'A', &g));
    EXPECT_EQ(g.width, 1);
    SetUnicodeStyle(0);  // font 1, which has no file
    // Style 0 selects font 1, which has no file, so glyphs come from font 0, where 'A' is 3 wide.
    ASSERT_TRUE(UnicodeGlyph(u'A', &g));
    EXPECT_EQ(g.width, 3);
    // The restore goes back to 0x2, the style before the last SetUnicodeStyle.
    RestoreUnicodeStyle();
    EXPECT_EQ(UnicodeStyleWord(), 0x2u);
}

TEST_F(UnicodeFontTest, ColourCodesSwitchTheColourAndAreNotDrawn) {
    SetUnicodeColourCodes(true);
    Canvas canvas(20, 4, 0);
    EXPECT_EQ(DrawUnicodeText(canvas.surface(), u"I^MI^nI^x", 0, 0, 0x0001, {0, 0, 20, 4}), 3 * 2);
    EXPECT_EQ(canvas.at(0, 0), 0x0001);
    EXPECT_EQ(canvas.at(2, 0), 0x7C00);
    EXPECT_EQ(canvas.at(4, 0), 0x0001);
    SetFrame565(true);
    Canvas wide(20, 4, 0);
    DrawUnicodeText(wide.surface(), u"^FI", 0, 0, 0x0001, {0, 0, 20, 4});
    // In a 5-6-5 frame, ^F gives 0x633B.
    EXPECT_EQ(wide.at(0, 0), 0x633B);
    SetFrame565(false);
}

TEST_F(UnicodeFontTest, HighlightedRangeTakesTheHighlightColour) {
    Canvas canvas(20, 4, 0);
    // The range arguments 1, 1 cover only the second I, at x 2.
    DrawUnicodeText(canvas.surface(), u"III", 0, 0, 0x0001, {0, 0, 20, 4}, 1, 1, 0x03E0);
    EXPECT_EQ(canvas.at(0, 0), 0x0001);
    EXPECT_EQ(canvas.at(2, 0), 0x03E0);
    EXPECT_EQ(canvas.at(4, 0), 0x0001);
}

TEST_F(UnicodeFontTest, WrappingKeepsClosingMarksWithTheirCharacterAndBreaksAtSpacesAndNewLines) {
    // Every CJK glyph and "(" advance 9, "I" 2, the space 5.
    const std::u16string cjk = {0x4E00, 0x4E00, 0x4E00, 0x3002};
    UnicodeSize s = UnicodeCalcInfo(cjk.data(), cjk.size(), 30);
    // Three 9-wide characters would fit 30, but the full stop may not start a line, so the third
    // character moves down with it. The result is two lines of 18, 36 high.
    EXPECT_EQ(s.width, 18);  // not before the full stop: two and two
    EXPECT_EQ(s.height, 36);
    const std::u16string open = {0x4E00, 0x4E00, u'(', 0x4E00};
    s = UnicodeCalcInfo(open.data(), open.size(), 30);
    EXPECT_EQ(s.width, 18);  // no break after the opening mark: "(" goes down with its character
    EXPECT_EQ(s.height, 36);

    const std::u16string latin = u"II II\nI";
    s = UnicodeCalcInfo(latin.data(), latin.size(), 10);
    // At width 10 the text becomes "II", "II", "I": width 4, three lines of 18. At width 100, "II
    // II" is 2 + 2 + 5 + 2 + 2 = 13 wide and the newline still makes a second line.
    EXPECT_EQ(s.width, 4);
    EXPECT_EQ(s.height, 54);
    s = UnicodeCalcInfo(latin.data(), latin.size(), 100);
    EXPECT_EQ(s.width, 13);
    EXPECT_EQ(s.height, 36);
    const std::u16string wide = u"W";
    EXPECT_EQ(UnicodeCalcInfo(wide.data(), 1, 3).height, 18);  // a first character that does not fit stays
    EXPECT_EQ(UnicodeCalcInfo(nullptr, 4, 100).height, 0);
    EXPECT_EQ(TraceCount("UnicodeCalcInfo: text == 0."), 1);
}

TEST_F(UnicodeFontTest, BreakRuleTable) {
    struct {
        char16_t a, b;
        bool allowed;
    } cases[] = {{u'a', u'b', false}, {u'a', u' ', true}, {0x4E00, 0x4E00, true}, {0x4E00, 0x3002, false},
                 {0x300C, 0x4E00, false}, {0x4E00, u'a', true}, {0xAC00, 0xFF01, false}, {u'$', 0xF900, false}};
    // A break is allowed before a space, between two CJK characters and from a CJK character to a
    // Latin one. It is refused between two Latin letters, before the full stop and after the
    // opening mark.
    for (auto c : cases) EXPECT_EQ(UnicodeBreakAllowed(c.a, c.b), c.allowed) << int(c.a) << " " << int(c.b);
}

TEST_F(UnicodeFontTest, UnreasonableSpaceWidthsAreReportedAndClamped) {
    UnicodeSetSpaceWidth(0);
    // 0 is raised to 1 and 300 is lowered to 20, and each of the two calls shows a dialog.
    EXPECT_EQ(UnicodeSpaceWidth(), 1);
    UnicodeSetSpaceWidth(300);
    EXPECT_EQ(UnicodeSpaceWidth(), 20);
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].text, "Unreasonable width of space character.");
    EXPECT_EQ(dialogs.boxes[0].caption, "UnicodeSetSpaceWidth()");
}

TEST(TextCodes, ColourNames) {
    struct {
        const char* text;
        int colour;
    } cases[] = {{"grey", 0x3DEF}, {"Navy", 0x000F}, {"REDDISH", 0x7C00}, {"black", 0x0001}, {"darkgreen", 0x0168},
                 {"teal", 0x01EF},  {"re", -1},       {"orange", -1},     {"", -1}};
    // Case is ignored ("Navy", "REDDISH"). A prefix such as "re", an unknown name and the empty
    // string give -1.
    for (auto c : cases) EXPECT_EQ(ColourByName(c.text), c.colour) << c.text;
}

TEST(TextCodes, Utf8) {
    char out[16];
    EXPECT_EQ(EncodeUtf8(out, sizeof out, u"\u20AC"), 3u);
    EXPECT_EQ(std::string(out), "\xE2\x82\xAC");
    // With no buffer, only the length is counted: 1 + 2 + 3 = 6.
    EXPECT_EQ(EncodeUtf8(nullptr, 0, u"a\u00E9\u20AC"), 6u);
    const char16_t pair[] = {0xD83D, 0xDE00, 0};
    EXPECT_EQ(EncodeUtf8(out, sizeof out, pair), 4u);
    EXPECT_EQ(std::string(out), "\xF0\x9F\x98\x80");
    const char16_t lone[] = {u'a', 0xDC00, 0};
    // A lone low surrogate becomes U+FFFD, which is 3 bytes in UTF-8.
    EXPECT_EQ(EncodeUtf8(out, sizeof out, lone), 4u);
    EXPECT_EQ(std::string(out), "a\xEF\xBF\xBD");
    // A 4-byte buffer holds "ab" and the terminator, but the 3-byte euro sign would need 6 bytes
    // in all, so output stops at 2.
    EXPECT_EQ(EncodeUtf8(out, 4, u"ab\u20AC"), 2u);  // the euro sign does not fit beside the terminator
    EXPECT_EQ(std::string(out), "ab");
}

}  // namespace
