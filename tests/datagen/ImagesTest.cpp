// Land, static, gump and texture records decoded by their stored layouts.
#include "DatagenFixture.h"
#include "World.h"

using namespace datagen_test;

namespace {

// Decodes static art; returns the number of opaque pixels, or -1 on a malformed record.
int StaticOpaquePixels(const std::vector<uint8_t>& r, int& width, int& height) {
    // The 8-byte header holds a 32-bit length, then the width and height as 16-bit values at bytes
    // 4 and 6.
    if (r.size() < 8) return -1;
    width = U16(r, 4);
    height = U16(r, 6);
    // A table of one 16-bit offset per row follows the header; the run data starts after the
    // table, and row offsets count 16-bit words from there.
    size_t table = 8, runs = 8 + 2 * static_cast<size_t>(height);
    int opaque = 0;
    for (int y = 0; y < height; ++y) {
        // With height 3, for example, the runs start at byte 14, and a row offset of 5 places the
        // row at byte 24.
        size_t p = runs + 2 * static_cast<size_t>(U16(r, table + 2 * y));
        int x = 0;
        for (;;) {
            if (p + 4 > r.size()) return -1;
            // Each run is a skip count and a pixel count followed by that many 16-bit pixels; a
            // run with zero pixels ends the row.
            int skip = U16(r, p), len = U16(r, p + 2);
            p += 4;
            if (len == 0) break;
            x += skip + len;
            // The skipped and drawn pixels of a row together may not exceed the stored width.
            if (x > width) return -1;
            p += 2 * static_cast<size_t>(len);
            opaque += len;
        }
    }
    // A 100-byte record of height 10, for example, must store 72, the bytes after its 28-byte
    // header and row table.
    if (U32(r, 0) != r.size() - runs) return -1;  // the header holds the run data length
    return opaque;
}

TEST(DatagenArt, LandTilesAre1012Pixels) {
    for (int id : {0, int(datagen::kLandGrass), int(datagen::kLandWater), int(datagen::kLandRoad), int(datagen::kLandOutside)}) {
        std::vector<uint8_t> r = Record("artidx.mul", "art.mul", id);
        // 2024 bytes hold 1012 pixels of 16 bits, and every pixel must be non-zero.
        ASSERT_EQ(r.size(), 2024u) << id;
        for (size_t p = 0; p < r.size(); p += 2) ASSERT_NE(U16(r, p), 0) << id;
    }
}

TEST(DatagenArt, EveryItemTileHasWellFormedStaticArt) {
    for (const datagen::ItemTile& t : datagen::ItemTiles()) {
        if (t.id == datagen::kItemPatched) continue;
        std::vector<uint8_t> r = Record("artidx.mul", "art.mul", 0x4000 + t.id);
        int w = 0, h = 0;
        int opaque = StaticOpaquePixels(r, w, h);
        ASSERT_GT(opaque, 0) << std::hex << t.id;
        // The opaque pixels cannot outnumber the pixels of the width by height box.
        EXPECT_LE(opaque, w * h);
    }
    // A wall is mostly opaque and taller than wide.
    std::vector<uint8_t> wall = Record("artidx.mul", "art.mul", 0x4000 + datagen::kItemWallSouth);
    int w = 0, h = 0;
    EXPECT_GT(StaticOpaquePixels(wall, w, h), 1500);
    EXPECT_GT(h, w);
}

TEST(DatagenArt, CursorsCarryHotSpotMarksInTopRowAndLeftColumn) {
    for (int id = datagen::kItemCursorFirst; id <= datagen::kItemCursorLast; ++id) {
        std::vector<uint8_t> r = Record("artidx.mul", "art.mul", 0x4000 + id);
        // The height at byte 6 gives the size of the row table that starts at byte 8.
        int h = U16(r, 6);
        // Row 0: skip to the mark, a run holding 0x03E0.
        size_t runs = 8 + 2 * static_cast<size_t>(h);
        // Row 0's offset is at byte 8; the first run of that row must draw exactly one pixel, and
        // that pixel must be 0x03E0.
        size_t p = runs + 2 * U16(r, 8);
        ASSERT_EQ(U16(r, p + 2), 1) << std::hex << id;
        EXPECT_EQ(U16(r, p + 4), 0x03E0) << std::hex << id;
        bool leftMark = false;
        for (int y = 1; y < h && !leftMark; ++y) {
            size_t q = runs + 2 * U16(r, 8 + 2 * y);
            // A left mark is a row whose first run skips nothing and whose first pixel is 0x03E0;
            // any row after row 0 may carry it.
            leftMark = U16(r, q) == 0 && U16(r, q + 2) > 0 && U16(r, q + 4) == 0x03E0;
        }
        EXPECT_TRUE(leftMark) << std::hex << id;
    }
}

struct GumpCase {
    int id;
    int width, height;  // 0: any
};

// Every row of a gump record: runs whose counts add up to the width given by the extra value.
void CheckGumpRows(const std::vector<uint8_t>& r, uint32_t extra, int id) {
    // The index's extra value packs the width in its high 16 bits and the height in its low 16;
    // 0x00B400F0, for example, is 180 by 240.
    int w = extra >> 16, h = extra & 0xFFFF;
    ASSERT_GT(w, 0) << id;
    ASSERT_GT(h, 0) << id;
    ASSERT_LE(w, 1024) << id;
    // The record opens with one 32-bit row offset per row, counted in 4-byte units from the record
    // start.
    ASSERT_GE(r.size(), 4u * h) << id;
    for (int y = 0; y < h; ++y) {
        size_t p = 4 * static_cast<size_t>(U32(r, 4 * y));
        int sum = 0;
        while (sum < w) {
            ASSERT_LE(p + 4, r.size()) << id << " row " << y;
            // Each 4-byte run keeps a repeat count in its high half; runs are read until the
            // counts reach the width, and the sum must land exactly on it.
            sum += U32(r, p) >> 16;
            p += 4;
        }
        EXPECT_EQ(sum, w) << id << " row " << y;
    }
}

TEST(DatagenGumps, EveryGumpRecordIsWellFormed) {
    const auto& idx = File("gumpidx.mul");
    int present = 0;
    for (size_t n = 0; n < idx.size() / 12; ++n) {
        // Negative offsets mark ids with no image, and those ids are skipped.
        if (Index(idx, n).offset < 0) continue;
        uint32_t extra = 0;
        std::vector<uint8_t> r = Record("gumpidx.mul", "gumpart.mul", n, &extra);
        CheckGumpRows(r, extra, static_cast<int>(n));
        ++present;
    }
    EXPECT_GT(present, 150);
}

TEST(DatagenGumps, WindowImagesExistWithTheirSizes) {
    // A width or height of 0 in a case leaves that dimension unchecked.
    const GumpCase cases[] = {{12, 180, 240}, {13, 0, 0}, {60, 0, 0}, {202, 0, 480}, {210, 20, 20},
                              {211, 20, 20}, {2000, 0, 0}, {2050, 0, 0}, {2080, 0, 0}, {2600, 16, 16},
                              {2604, 32, 32}, {2700, 0, 0}, {2701, 0, 0}, {3000, 0, 0}, {5000, 0, 0},
                              {5001, 0, 0}, {6000, 0, 0}, {6001, 0, 0}, {20009, 0, 0}, {50500, 0, 0},
                              {50505, 0, 0}, {60500, 0, 0}, {50987, 0, 0}, {217, 0, 0}, {237, 0, 0},
                              {2093, 0, 0}, {2094, 0, 0}, {2105, 0, 0}, {2330, 0, 0}, {2350, 282, 210},
                              {2331, 20, 20}, {2345, 20, 20}, {9999, 32, 32}};
    for (const GumpCase& c : cases) {
        uint32_t extra = 0;
        std::vector<uint8_t> r = Record("gumpidx.mul", "gumpart.mul", c.id, &extra);
        ASSERT_FALSE(r.empty()) << c.id;
        int w = extra >> 16, h = extra & 0xFFFF;
        if (c.width) {
            EXPECT_EQ(w, c.width) << c.id;
        }
        if (c.height) {
            EXPECT_EQ(h, c.height) << c.id;
        }
    }
}

TEST(DatagenGumps, BodyFigureIsGreySoTheSkinHueApplies) {
    uint32_t extra = 0;
    std::vector<uint8_t> r = Record("gumpidx.mul", "gumpart.mul", 12, &extra);
    int h = extra & 0xFFFF, grey = 0;
    for (int y = 0; y < h; ++y) {
        size_t p = 4 * static_cast<size_t>(U32(r, 4 * y));
        // A row ends where the next row starts, or at the end of the record for the last row.
        size_t end = y + 1 < h ? 4 * static_cast<size_t>(U32(r, 4 * (y + 1))) : r.size();
        for (; p < end; p += 4) {
            uint16_t c = U32(r, p) & 0xFFFF;
            if (c) {
                // Holds only when the three 5-bit fields of the 15-bit colour are equal; 0x4210,
                // for example, gives 0x210 on both sides. Zero colours are not counted.
                EXPECT_EQ(c >> 5, c & 0x3FF);
                ++grey;
            }
        }
    }
    EXPECT_GT(grey, 0);
}

TEST(DatagenTextures, SquaresOf64Or128ByExtra) {
    for (int n = 1; n <= 4; ++n) {
        uint32_t extra = 0;
        std::vector<uint8_t> r = Record("texidx.mul", "texmaps.mul", n, &extra);
        // Extra 0 gives side 64 and extra 1 gives side 128; with 2 bytes per texel, a 64-wide
        // texture is 8192 bytes.
        size_t side = 64u << extra;
        EXPECT_EQ(r.size(), side * side * 2) << n;
    }
}

}  // namespace
