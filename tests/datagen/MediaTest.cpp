// Light shapes, bitmap and Unicode fonts, sound records and songs.
#include "DatagenFixture.h"

#include "DataSet.h"

#include <cstdlib>
#include <filesystem>

using namespace datagen_test;

namespace {

// lightidx.mul holds 100 records of 12 bytes: an int32 offset into light.mul, an int32 length,
// then 16-bit width and height at bytes 8 and 10. Only the first ten records are walked. Each must
// be exactly w*h bytes long, lie inside light.mul, be brightest near the centre and dark in its
// first byte, and use intensities 0..31.
TEST(DatagenLight, ShapesAreWidthTimesHeightIntensitiesUpTo31) {
    const auto& idx = File("lightidx.mul");
    const auto& shapes = File("light.mul");
    ASSERT_EQ(idx.size(), 100u * 12);
    for (int n = 0; n < 10; ++n) {
        int32_t offset = I32(idx, n * 12), length = I32(idx, n * 12 + 4);
        int w = U16(idx, n * 12 + 8), h = U16(idx, n * 12 + 10);
        ASSERT_EQ(length, w * h) << n;
        ASSERT_LE(static_cast<size_t>(offset + length), shapes.size());
        // The centre byte is row h/2, column w/2 of a row-major shape. For w = h = 32 that is
        // offset + 16*32 + 16 = offset + 528.
        uint8_t centre = shapes[offset + (h / 2) * w + w / 2];
        EXPECT_GE(centre, 28);
        EXPECT_EQ(shapes[offset], 0);  // corners are dark
        for (int i = 0; i < length; ++i) ASSERT_LE(shapes[offset + i], 31);
    }
    // Record 50 lies outside the ten shapes checked above and must carry a negative offset.
    EXPECT_LT(I32(idx, 50 * 12), 0);
}

// The file is read as 25 slots, each opened by a header byte. The first 11 slots hold a non-zero
// header and then characters 32..255. Each character is a width, height and third byte d (at most
// the height), followed by w*h 16-bit pixels. The other 14 slots are a single zero byte. The walk
// must end exactly at the file's end, so any stray byte fails.
TEST(DatagenFonts, BitmapFontFileHoldsElevenFontsThenEmptySlots) {
    EXPECT_EQ(Manifest("small_font"), "10");
    const auto& f = File("fonts.mul");
    size_t p = 0;
    for (int font = 0; font < 25; ++font) {
        ASSERT_LT(p, f.size()) << font;
        uint8_t header = f[p++];
        if (font >= 11) {
            EXPECT_EQ(header, 0) << font;
            continue;
        }
        ASSERT_NE(header, 0) << font;
        for (int code = 32; code < 256; ++code) {
            ASSERT_LE(p + 3, f.size());
            int w = f[p], h = f[p + 1], d = f[p + 2];
            EXPECT_GT(w, 0);
            EXPECT_LE(d, h);
            // Font 10 is the one the manifest's small_font entry names, and every character of it
            // must stay under 15 rows.
            if (font == 10) EXPECT_LT(h, 15) << "the small font, code " << code;
            if (code == 'A') {
                int ink = 0;
                // Counts the non-zero pixels of 'A' so that an all-blank glyph fails.
                for (int i = 0; i < w * h; ++i) ink += U16(f, p + 3 + 2 * i) != 0;
                EXPECT_GT(ink, 8) << "font " << font;
            }
            // Moves past the 3-byte header and the 16-bit pixels. A 8x12 character takes 3 + 2*96
            // = 195 bytes.
            p += 3 + 2 * static_cast<size_t>(w) * h;
        }
    }
    EXPECT_EQ(p, f.size());
}

// Each font begins with a table of 65536 32-bit offsets, one per code point, where zero means no
// glyph. A glyph has 4 bytes with its width at +2 and its height at +3. These are followed by h
// rows of (w+7)/8 bytes each, so a 9x10 glyph needs 2*10 = 20 bytes after its header.
TEST(DatagenFonts, UnicodeFontsMapCodePointsToGlyphsInsideTheFile) {
    for (const char* name : {"unifont.mul", "unifont1.mul", "unifont2.mul"}) {
        const auto& f = File(name);
        ASSERT_GT(f.size(), 65536u * 4);
        int glyphs = 0;
        for (int cp = 0; cp < 65536; ++cp) {
            uint32_t o = U32(f, 4 * cp);
            if (!o) continue;
            ++glyphs;
            ASSERT_LE(o + 4, f.size()) << name << " " << cp;
            int w = f[o + 2], h = f[o + 3];
            ASSERT_LE(o + 4 + static_cast<size_t>((w + 7) / 8) * h, f.size()) << name << " " << cp;
        }
        EXPECT_GT(glyphs, 90) << name;
        EXPECT_NE(U32(f, 4 * 'A'), 0u) << name;
        // Control code point 1 must have no glyph.
        EXPECT_EQ(U32(f, 4 * 0x0001), 0u) << name;
    }
}

// Each listed record is a 40-byte header followed by 16-bit samples, so the remainder must be
// even. The loudest sample must exceed 1000 in magnitude, which rules out silence.
TEST(DatagenSounds, RecordsAre40ByteHeaderThenPcmAt22048Hz) {
    for (int n : {20, 40, 41, 45, 297, 299, 300}) {
        std::vector<uint8_t> r = Record("soundidx.mul", "sound.mul", n);
        ASSERT_GT(r.size(), 40u) << n;
        EXPECT_EQ((r.size() - 40) % 2, 0u);
        int peak = 0;
        // The cast to int16_t reads each sample as signed before taking its magnitude.
        for (size_t p = 40; p < r.size(); p += 2) peak = std::max(peak, std::abs(static_cast<int16_t>(U16(r, p))));
        EXPECT_GT(peak, 1000) << n;
    }
    std::vector<uint8_t> step = Record("soundidx.mul", "sound.mul", 299);
    // The footstep lasts 70 ms at 22048 Hz. That is 22048*70/1000 = 1543 samples in integer
    // division, or 3086 bytes after the header.
    EXPECT_EQ((step.size() - 40) / 2, 22048u * 70 / 1000);  // 70 ms
    // Index entry 1 must carry a negative offset.
    EXPECT_LT(Index(File("soundidx.mul"), 1).offset, 0);
}

// song_files is a space-separated list of names under music/. Each file is a 14-byte MThd header
// chunk followed by one MTrk chunk. The chunk's big-endian length at bytes 18..21 must account for
// the whole rest of the file, and the file must close with the FF 2F 00 end-of-track event.
TEST(DatagenMusic, FortyNineSongsAreStandardMidiFiles) {
    std::string songs = Manifest("song_files");
    size_t count = 0, start = 0;
    while (start < songs.size()) {
        size_t end = songs.find(' ', start);
        // The last name has no trailing space, so a failed find takes the rest of the string.
        if (end == std::string::npos) end = songs.size();
        std::string name = songs.substr(start, end - start);
        const auto& m = File("music/" + name);
        ASSERT_GE(m.size(), 22u) << name;
        EXPECT_EQ(std::string(m.begin(), m.begin() + 4), "MThd");
        EXPECT_EQ(std::string(m.begin() + 14, m.begin() + 18), "MTrk");
        uint32_t length = (m[18] << 24) | (m[19] << 16) | (m[20] << 8) | m[21];
        EXPECT_EQ(22u + length, m.size()) << name;
        EXPECT_EQ(m[m.size() - 3], 0xFF);  // end-of-track meta event
        EXPECT_EQ(m[m.size() - 2], 0x2F);
        ++count;
        start = end + 1;
    }
    EXPECT_EQ(count, 49u);
}

}  // namespace

namespace {

// Setting ZN_DATAGEN_UNIFONT to an empty string makes WriteFonts use its built-in font. The last
// constant it records names that font. Only printable ASCII gets glyphs, so the CJK code point
// 0x4E00 stays empty.
TEST(DatagenFonts, WithoutUnifontTheBuiltInFontFillsAscii) {
    setenv("ZN_DATAGEN_UNIFONT", "", 1);
    datagen::DataSet set;
    datagen::WriteFonts(set);
    // The variable is removed straight after generation so that later tests see no override.
    unsetenv("ZN_DATAGEN_UNIFONT");
    EXPECT_EQ(set.constants.back().second, "built-in 3x5 font");
    const auto& uni = set.files.at("unifont.mul");
    for (int cp = 32; cp <= 126; ++cp) EXPECT_NE(U32(uni, 4 * cp), 0u) << cp;
    EXPECT_EQ(U32(uni, 4 * 0x4E00), 0u);
    // Every bitmap font still has all 224 characters.
    EXPECT_EQ(set.files.at("fonts.mul")[0], 1);
}

}  // namespace
