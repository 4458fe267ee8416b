// Land drawing: the textured triangle filler pixel by pixel against values worked out by hand
// from the fill rules (vertex order, edges one pixel apart, 12-bit steps, the unwritten right
// end, clipping), the shading of each texel by the darkening table in both frame formats
// and through the grey table, and the stretched and flat tiles drawn from the data cache:
// what is never drawn (back-facing, tile 2, no texture, a damaged texture), the terrain cut
// and the seam rule of a cell raised at its left corner.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <vector>

#include "RenderFixtures.h"
#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "data/TileData.h"
#include "render/ArtDecode.h"
#include "render/DefFiles.h"
#include "render/GraphicManager.h"
#include "render/Spans.h"
#include "render/Terrain.h"
#include "world/DrawItem.h"
#include "world/DrawTable.h"

using namespace fixture;

namespace {

constexpr uint16_t kBackground = 0x1234;

// Texel (row, column) of the identifying texture: red = row, green = column (both below 32
// in these tests), blue 7.
uint16_t Id(int row, int column) { return Pix::Make(row & 31, column & 31, 7); }

std::vector<uint16_t> IdTexture(int side) {
    std::vector<uint16_t> t(size_t(side) * side);
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) t[size_t(r) * side + c] = Id(r, c);
    return t;
}

std::vector<uint16_t> Uniform(int side, uint16_t p) { return std::vector<uint16_t>(size_t(side) * side, p); }

TexVertex V(int x, int y, int column, int row, int level) { return {x, y, column, row, level}; }

class TerrainFillTest : public RenderTest {
protected:
    TerrainFillTest() { SetFrame565(false); }
    ~TerrainFillTest() override { SetFrame565(false); }

    // Every pixel of the canvas: the listed ones as given, all others untouched.
    static void ExpectPixels(const Canvas& c, const std::map<std::pair<int, int>, uint16_t>& expected) {
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                auto it = expected.find({x, y});
                const uint16_t want = it == expected.end() ? kBackground : it->second;
                EXPECT_EQ(c.at(x, y), want) << "pixel " << x << "," << y;
            }
    }
    // The triangle (2,1) (6,5) (2,5) with texture points (0,0) (8,0) (0,8), level 0.
    //  - order: bottom (6,5), given before (2,5) of the same row; top (2,1); middle (2,5);
    //  - top and middle share x and the bottom is right of them: the middle is on the left,
    //    so the left edge runs top -> middle from x 1 (one pixel left), x step 0, texture row
    //    step 8 x 4096 / 4 = 8192; the right edge top -> bottom, x step 4096, column step 8192;
    //  - row 2: xs 1, xe 3, r = 4096 / 3 = 1365, column step (8192 x 1365) >> 12 = 2730, row
    //    step -2730: pixel 1 reads (row 2, col 0), pixel 2 (8192 - 2730 = 5462: row 1, col 0);
    //  - row 3: r = 1024, steps +-4096: (4,0) (3,1) (2,2);
    //  - row 4: r = 819, steps +-4914: (6,0) (19662: 4, 4914: 1) (14748: 3, 2) (9834: 2, 3);
    //  - row 5 (middle and bottom): r = 682, steps +-5456: (8,0) (6,1) (5,2) (4,3) (2,5);
    //  - the middle -> bottom edge has no height and covers no row.
    static std::map<std::pair<int, int>, uint16_t> HandTriangle() {
        return {{{1, 1}, Id(0, 0)},
                {{1, 2}, Id(2, 0)}, {{2, 2}, Id(1, 0)},
                {{1, 3}, Id(4, 0)}, {{2, 3}, Id(3, 1)}, {{3, 3}, Id(2, 2)},
                {{1, 4}, Id(6, 0)}, {{2, 4}, Id(4, 1)}, {{3, 4}, Id(3, 2)}, {{4, 4}, Id(2, 3)},
                {{1, 5}, Id(8, 0)}, {{2, 5}, Id(6, 1)}, {{3, 5}, Id(5, 2)}, {{4, 5}, Id(4, 3)}, {{5, 5}, Id(2, 5)}};
    }
};

TEST_F(TerrainFillTest, FillsTheTriangleAsTheFixedPointRulesGive) {
    const auto tex = IdTexture(64);
    Canvas c(9, 8, kBackground);
    DrawTexturedTriangle(c.surface(), tex.data(), 0, V(2, 1, 0, 0, 0), V(6, 5, 8, 0, 0), V(2, 5, 0, 8, 0),
                         {0, 0, 9, 8}, false);
    ExpectPixels(c, HandTriangle());
}

TEST_F(TerrainFillTest, TheClipCutsRowsAndSpansAndTheTextureGoesOnAsIfUnclipped) {
    const auto tex = IdTexture(64);
    Canvas c(9, 8, kBackground);
    DrawTexturedTriangle(c.surface(), tex.data(), 0, V(2, 1, 0, 0, 0), V(6, 5, 8, 0, 0), V(2, 5, 0, 8, 0),
                         {2, 3, 4, 5}, false);
    ExpectPixels(c, {{{2, 3}, Id(3, 1)}, {{3, 3}, Id(2, 2)}, {{2, 4}, Id(4, 1)}, {{3, 4}, Id(3, 2)}});
}

TEST_F(TerrainFillTest, AFlatTopTakesItsLeftEdgeFromTheLeftVertex) {
    // Top (1,1) and middle (5,1) share the top row: the left edge runs (1,1) -> (3,3) from x 0,
    // step 4096; the right edge (5,1) -> (3,3), step -4096. Row 1: xs 0, xe 5, r = 682, column
    // step (4 x 4096 x 682) >> 12 = 2728: columns 0, 0 (2728), 1 (5456), 1 (8184), 2 (10912).
    // Row 2: xs 1, xe 4, r = 1024, columns 4096 to 12288, step 2048: 1, 1, 2; row 1.
    // Row 3: xs 2, xe 3, one pixel: the left edge's column and row, 8192 each: (2, 2).
    const auto tex = IdTexture(64);
    Canvas c(8, 6, kBackground);
    DrawTexturedTriangle(c.surface(), tex.data(), 0, V(1, 1, 0, 0, 0), V(5, 1, 4, 0, 0), V(3, 3, 2, 2, 0),
                         {0, 0, 8, 6}, false);
    ExpectPixels(c, {{{0, 1}, Id(0, 0)}, {{1, 1}, Id(0, 0)}, {{2, 1}, Id(0, 1)}, {{3, 1}, Id(0, 1)},
                     {{4, 1}, Id(0, 2)},
                     {{1, 2}, Id(1, 1)}, {{2, 2}, Id(1, 1)}, {{3, 2}, Id(1, 2)},
                     {{2, 3}, Id(2, 2)}});
}

// Level 5 everywhere: each channel at D[5][v] = v x 27 / 32. Texel (31, 16, 9) gives
// (26, 13, 7); in grey mode first the grey table: (31 x 536 + 16 x 104 + 9 x 160) / 100 = 197,
// >> 3 = 24, then 24 x 27 / 32 = 20.
TEST_F(TerrainFillTest, EachTexelIsShadedByTheDarkeningTableInTheFramesFormat) {
    const auto tex = Uniform(64, Pix::Make(31, 16, 9));
    struct Case {
        bool grey, f565;
        uint16_t want;
    } cases[] = {{false, false, Pix::Make(26, 13, 7)},
                 {false, true, uint16_t(26 << 11 | 13 << 6 | 7)},
                 {true, false, Pix::Make(20, 20, 20)},
                 {true, true, uint16_t(20 << 11 | 20 << 6 | 20)}};
    for (const Case& k : cases) {
        SetFrame565(k.f565);
        Canvas c(12, 12, kBackground);
        DrawTexturedTriangle(c.surface(), tex.data(), 0, V(1, 1, 0, 0, 5), V(10, 4, 63, 0, 5), V(3, 10, 0, 63, 5),
                             {0, 0, 12, 12}, k.grey);
        int drawn = 0;
        for (uint16_t p : c.px) {
            if (p == kBackground) continue;
            ++drawn;
            EXPECT_EQ(p, k.want) << "grey " << k.grey << " 565 " << k.f565;
        }
        EXPECT_GT(drawn, 30);
    }
}

// A level between the vertices' is interpolated: levels 0 on the left and 15 on the right of
// a flat-top triangle; row 1 runs xs 0 .. xe 9 with r = 409, level step
// (15 x 4096 x 409) >> 12 = 6135, so pixel i has level (6135 i) >> 12: 0 1 2 4 5 7 8 10 11.
TEST_F(TerrainFillTest, TheLevelIsInterpolatedAlongTheSpan) {
    const auto tex = Uniform(64, Pix::Make(31, 31, 31));
    Canvas c(12, 6, kBackground);
    DrawTexturedTriangle(c.surface(), tex.data(), 0, V(1, 1, 0, 0, 0), V(9, 1, 0, 0, 15), V(5, 5, 0, 0, 15),
                         {0, 0, 12, 6}, false);
    const int levels[] = {0, 1, 2, 4, 5, 7, 8, 10, 11};
    for (int i = 0; i < 9; ++i) {
        const int v = 31 * (32 - levels[i]) / 32;
        EXPECT_EQ(c.at(i, 1), Pix::Make(v, v, v)) << "pixel " << i;
    }
    EXPECT_EQ(c.at(9, 1), kBackground) << "the right end is never written";
}

// Levels outside 0-15 handed in are held at the ends: 20 draws as 15 (v x 17 / 32), -3 as 0.
TEST_F(TerrainFillTest, LevelsOutsideTheTableAreClamped) {
    const auto tex = Uniform(64, Pix::Make(31, 16, 9));
    for (int level : {20, -3}) {
        Canvas c(12, 12, kBackground);
        DrawTexturedTriangle(c.surface(), tex.data(), 0, V(1, 1, 0, 0, level), V(10, 4, 0, 0, level),
                             V(3, 10, 0, 0, level), {0, 0, 12, 12}, false);
        const uint16_t want = level > 15 ? Pix::Make(16, 8, 4) : Pix::Make(31, 16, 9);
        int drawn = 0;
        for (uint16_t p : c.px) {
            if (p == kBackground) continue;
            ++drawn;
            EXPECT_EQ(p, want) << "level " << level;
        }
        EXPECT_GT(drawn, 30);
    }
}

// Texture points beyond the side wrap inside the texture: column 67 of a 64 texture is 3.
TEST_F(TerrainFillTest, TexturePointsBeyondTheSideStayInsideTheTexture) {
    const auto tex = IdTexture(64);
    Canvas c(12, 12, kBackground);
    DrawTexturedTriangle(c.surface(), tex.data(), 0, V(1, 1, 67, 2, 0), V(10, 4, 67, 2, 0), V(3, 10, 67, 2, 0),
                         {0, 0, 12, 12}, false);
    int drawn = 0;
    for (uint16_t p : c.px) {
        if (p == kBackground) continue;
        ++drawn;
        EXPECT_EQ(p, Id(2, 3));
    }
    EXPECT_GT(drawn, 30);
}

// A long thin triangle whose middle vertex lies a hair left of the long edge: after 14449
// rows of truncated steps the left edge has passed the right one (xs 1, xe 0 on row 2). The
// row is left alone instead of dividing by zero.
TEST_F(TerrainFillTest, CrossedEdgesDrawNothingOnTheirRow) {
    const auto tex = IdTexture(64);
    Canvas c(8, 4, kBackground);
    DrawTexturedTriangle(c.surface(), tex.data(), 0, V(0, -14447, 0, 0, 0), V(3, 1116, 0, 0, 0),
                         V(0, -2729, 0, 0, 0), {0, 0, 8, 4}, false);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(c.at(x, 2), kBackground) << x;
}

TEST_F(TerrainFillTest, NoRowsNoPixels) {
    const auto tex = IdTexture(64);
    Canvas c(8, 4, kBackground);
    DrawTexturedTriangle(c.surface(), tex.data(), 0, V(0, 2, 0, 0, 0), V(6, 2, 0, 0, 0), V(3, 2, 0, 0, 0),
                         {0, 0, 8, 4}, false);
    for (uint16_t p : c.px) EXPECT_EQ(p, kBackground);
}

// ---- the filler against a plain model of the fill rules -------------------------------------

// The fill rules written out step by step, one pixel at a time, without any of the filler's
// shortcuts: the oracle for the fast filler over many triangles. Texture points and levels
// that rounding carries past the texture or the table wrap and clamp as the filler's own
// tests above prove.
void ModelTriangle(Canvas& c, const uint16_t* tex, int extra, const TexVertex& a, const TexVertex& b,
                   const TexVertex& cc, const Rect& clipIn, bool grey, bool f565) {
    const Rect clip = clipIn.Intersect({0, 0, c.width, c.height});
    const TexVertex* v[3] = {&a, &b, &cc};
    int bi = 0, ti = 0;
    for (int i = 1; i < 3; ++i) {
        if (v[i]->y > v[bi]->y) bi = i;
        if (v[i]->y < v[ti]->y) ti = i;
    }
    const TexVertex &t = *v[ti], &bo = *v[bi], &m = *v[3 - bi - ti];
    if (bo.y - t.y < 1 || clip.Empty()) return;
    struct E {
        int64_t x, col, row, lev, dx, dcol, drow, dlev;
    };
    auto edge = [](const TexVertex& p, const TexVertex& q, bool left) {
        E e{int64_t(p.x) * 4096 - (left ? 4096 : 0), int64_t(p.column) * 4096, int64_t(p.row) * 4096,
            int64_t(p.level) * 4096, 0, 0, 0, 0};
        const int dy = q.y - p.y;
        if (dy) {
            e.dx = int64_t(q.x - p.x) * 4096 / dy;
            e.dcol = int64_t(q.column - p.column) * 4096 / dy;
            e.drow = int64_t(q.row - p.row) * 4096 / dy;
            e.dlev = int64_t(q.level - p.level) * 4096 / dy;
        }
        return e;
    };
    auto step = [](E& e) {
        e.x += e.dx, e.col += e.dcol, e.row += e.drow, e.lev += e.dlev;
    };
    E left, right;
    bool middleRight = false;
    const bool flatTop = t.y == m.y;
    if (flatTop) {
        const bool mLeft = m.x <= t.x;
        left = edge(mLeft ? m : t, bo, true);
        right = edge(mLeft ? t : m, bo, false);
    } else {
        if (t.x == bo.x) middleRight = t.x < m.x;
        else if (t.x == m.x) middleRight = bo.x <= t.x;
        else if (bo.y == m.y) middleRight = bo.x < m.x;
        else middleRight = (bo.x - t.x) * 4096 / (bo.y - t.y) < (m.x - t.x) * 4096 / (m.y - t.y);
        left = edge(t, middleRight ? bo : m, true);
        right = edge(t, middleRight ? m : bo, false);
    }
    const int side = 64 << extra;
    const auto d = [](int k, int value) { return value * (32 - k) / 32; };  // the darkening table
    for (int y = t.y; y <= bo.y; ++y) {
        if (y >= clip.top && y < clip.bottom) {
            const int64_t xs = left.x >> 12, xe = right.x >> 12;
            if (xe > xs) {
                const int64_t r = 4096 / (xe - xs + 1);
                const int64_t sc = int64_t(int32_t(right.col - left.col)) * r >> 12;
                const int64_t sr = int64_t(int32_t(right.row - left.row)) * r >> 12;
                const int64_t sl = int64_t(int32_t(right.lev - left.lev)) * r >> 12;
                for (int64_t x = xs; x < std::min<int64_t>(xe, clip.right); ++x) {
                    const int64_t n = x - xs;
                    if (x < clip.left) continue;
                    const int64_t col = left.col + n * sc, row = left.row + n * sr, lev = left.lev + n * sl;
                    uint16_t p = tex[((row >> 12) & (side - 1)) * side + ((col >> 12) & (side - 1))];
                    if (grey) p = GreyTable()[p & 0x7FFF];
                    const int k = int(std::clamp<int64_t>(lev >> 12, 0, 15));
                    const int red = d(k, (p >> 10) & 31), green = d(k, (p >> 5) & 31), blue = d(k, p & 31);
                    c.px[size_t(y) * c.width + size_t(x)] =
                        f565 ? uint16_t(red << 11 | green << 6 | blue) : Pix::Make(red, green, blue);
                }
            }
        }
        step(left);
        step(right);
        if (y == m.y && !flatTop) {
            E& e = middleRight ? right : left;
            e = edge(m, bo, !middleRight);
            step(e);
        }
    }
}

TEST_F(TerrainFillTest, MatchesAPlainModelOfTheFillRulesOverManyTriangles) {
    std::vector<uint16_t> tex64(64 * 64), tex128(128 * 128);
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return int(seed >> 8);
    };
    for (uint16_t& t : tex64) t = uint16_t(next());
    for (uint16_t& t : tex128) t = uint16_t(next());
    int cases = 0, drawnCases = 0;
    // Both fillers: the one of this processor and the plain loop of every other.
    for (int i = 0; i < 1200; ++i) {
        UseWideSpans(i < 600);
        const int extra = i % 3 == 0 ? 1 : 0, side = 64 << extra;
        const bool grey = i % 7 == 3, f565 = i % 5 == 2;
        TexVertex v[3];
        for (TexVertex& p : v) {
            // Mostly tile-sized triangles, a few long and thin ones.
            const int reach = i % 10 == 9 ? 140 : 60;
            p = {next() % reach - 10, next() % reach - 10, next() % side, next() % side, next() % 16};
        }
        if (i % 4 == 1) v[1].y = v[0].y;  // flat tops and bottoms
        if (i % 6 == 2) v[2].y = v[1].y;
        if (i % 8 == 5) v[2].x = v[0].x;
        const Rect clip = i % 3 == 2 ? Rect{next() % 20, next() % 20, 40 + next() % 40, 40 + next() % 40}
                                     : Rect{0, 0, 96, 96};
        Canvas got(96, 96, kBackground), want(96, 96, kBackground);
        SetFrame565(f565);
        const uint16_t* tex = extra ? tex128.data() : tex64.data();
        DrawTexturedTriangle(got.surface(), tex, extra, v[0], v[1], v[2], clip, grey);
        ModelTriangle(want, tex, extra, v[0], v[1], v[2], clip, grey, f565);
        ++cases;
        drawnCases += want.px != Canvas(96, 96, kBackground).px;
        if (got.px != want.px) {
            int first = 0;
            while (got.px[size_t(first)] == want.px[size_t(first)]) ++first;
            ADD_FAILURE() << "triangle " << i << ": first differing pixel (" << first % 96 << ", " << first / 96
                          << "): " << got.px[size_t(first)] << " instead of " << want.px[size_t(first)];
        }
    }
    SetFrame565(false);
    UseWideSpans(true);
    EXPECT_GT(drawnCases, cases / 2);
}

// ---- tiles drawn from the data cache -------------------------------------------------------

void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

struct Record {
    int number;
    std::vector<uint8_t> bytes;
    int32_t extra;
};

// An index file of 12-byte entries (offset, length, extra) and its content.
void AddPair(std::vector<std::vector<uint8_t>>& files, int idx, int mul, const std::vector<Record>& records) {
    int last = 0;
    for (const Record& r : records) last = std::max(last, r.number);
    for (int n = 0; n <= last; ++n) {
        const Record* rec = nullptr;
        for (const Record& r : records)
            if (r.number == n) rec = &r;
        if (!rec) {
            Put32(files[size_t(idx)], 0xFFFFFFFFu), Put32(files[size_t(idx)], 0), Put32(files[size_t(idx)], 0);
            continue;
        }
        Put32(files[size_t(idx)], uint32_t(files[size_t(mul)].size()));
        Put32(files[size_t(idx)], uint32_t(rec->bytes.size()));
        Put32(files[size_t(idx)], uint32_t(rec->extra));
        files[size_t(mul)].insert(files[size_t(mul)].end(), rec->bytes.begin(), rec->bytes.end());
    }
}

std::vector<uint8_t> Bytes(const std::vector<uint16_t>& px) {
    std::vector<uint8_t> out;
    for (uint16_t p : px) out.push_back(uint8_t(p)), out.push_back(uint8_t(p >> 8));
    return out;
}

// Land tiles and their texture numbers.
constexpr uint16_t kTextured = 3, kVoid = 2, kBigTexture = 4, kNoTexture = 5, kMissingTexture = 6, kWideExtra = 7,
                   kShortRecord = 8, kOutOfRange = 9, kRemapped = 10;
constexpr uint16_t kGreen = Pix::Make(0, 31, 0);

class TerrainTileTest : public TerrainFillTest {
protected:
    void SetUp() override {
        std::vector<uint8_t> tiles(TileData::kFileSize, 0);
        auto texture = [&](int land, uint16_t t) {
            const size_t at = size_t(land / 32) * TileData::kLandGroup + 4 + size_t(land % 32) * TileData::kLandRecord + 4;
            tiles[at] = uint8_t(t), tiles[at + 1] = uint8_t(t >> 8);
        };
        texture(kTextured, 1);
        texture(kVoid, 1);
        texture(kBigTexture, 2);
        texture(kMissingTexture, 9);
        texture(kWideExtra, 3);
        texture(kShortRecord, 4);
        texture(kOutOfRange, 4096);
        texture(kRemapped, 1);
        TileData::Load(tiles.data(), tiles.size());

        std::vector<std::vector<uint8_t>> files(DataFile::Count);
        AddPair(files, DataFile::TexIdx, DataFile::TexMaps,
                {{1, Bytes(Uniform(64, kGreen)), 0},
                 {2, Bytes(Uniform(128, kGreen)), 1},
                 {3, Bytes(Uniform(128, kGreen)), 2},                                    // extra 2: no such size
                 {4, std::vector<uint8_t>(64 * 64 * 2 - 2, 0x1F), 0}});                  // one texel short
        std::vector<uint16_t> land(Art::kLandPixels, Pix::Make(31, 0, 0));
        AddPair(files, DataFile::ArtIdx, DataFile::Art,
                {{0, Bytes(land), 0}, {kVoid, Bytes(land), 0}, {kTextured, Bytes(land), 0}});
        CDHDCache::InitInMemory(files, {});
        ResetBadRecordReports();
        GetDefMap(DefFile::Art).clear();
        DrawMapThingie::terrainCut = false;
    }
    void TearDown() override {
        GetDefMap(DefFile::Art).clear();
        DrawMapThingie::terrainCut = false;
        TileData::Clear();
    }

    // Draws a stretched tile with box left 10 and row base 40 into a fresh canvas; returns the
    // count of pixels written.
    int Stretched(uint16_t tile, std::array<int8_t, 4> corners, Canvas* out = nullptr) {
        CStretchedLandTile t(tile, 200, 200, corners.data());
        Canvas c(80, 180, kBackground);
        DrawStretchedLand(t, 10, 100, {0, 0, 80, 180}, c.surface(), false);
        int drawn = 0;
        for (uint16_t p : c.px) drawn += p != kBackground;
        if (out) *out = c;
        return drawn;
    }
};

TEST_F(TerrainTileTest, LevelGroundIsDrawnAtLevelFive) {
    // No map: every cell around reads height 0, so every corner has level 5.
    Canvas c(1, 1);
    ASSERT_GT(Stretched(kTextured, {0, 2, 0, 0}, &c), 400);
    const uint16_t want = Pix::Make(0, 31 * 27 / 32, 0);
    for (uint16_t p : c.px)
        if (p != kBackground) EXPECT_EQ(p, want);
    EXPECT_GT(Stretched(kBigTexture, {0, 2, 0, 0}), 400) << "a 128 texture (extra 1) draws";
}

// A stretched cell drawn again, elsewhere, clipped, after its texture's bytes were replaced,
// in the other pixel format and in grey, always gives what filling its two triangles at that
// place gives: whatever the drawing keeps between draws never shows a stale or shifted
// picture.
TEST_F(TerrainTileTest, ACellDrawsAsItsTrianglesWhereverAndWheneverItIsDrawn) {
    auto install = [](uint32_t seed) {
        std::vector<uint16_t> noise(64 * 64);
        for (uint16_t& p : noise) seed = seed * 1103515245u + 12345u, p = uint16_t(seed >> 9);
        std::vector<std::vector<uint8_t>> files(DataFile::Count);
        AddPair(files, DataFile::TexIdx, DataFile::TexMaps, {{1, Bytes(noise), 0}});
        CDHDCache::InitInMemory(files, {});
        return noise;
    };
    struct Place {
        int left, base;
        Rect clip;
    };
    const Place places[] = {{10, 100, {0, 0, 80, 180}}, {13, 97, {0, 0, 80, 180}}, {7, 104, {15, 95, 40, 130}},
                            {-20, 60, {0, 0, 80, 180}}, {50, 170, {0, 0, 80, 180}}};
    const std::array<int8_t, 4> shapes[] = {{0, 2, 0, 0}, {3, 5, 3, 5}, {0, 1, 5, 1}, {0, 0, 0, 25}, {4, -3, 6, 9}};
    for (uint32_t seed : {7u, 8u}) {
        const std::vector<uint16_t> tex = install(seed);
        for (bool f565 : {false, true}) {
            for (bool grey : {false, true}) {
                SetFrame565(f565);
                for (const auto& corners : shapes) {
                    CStretchedLandTile t(kTextured, 200, 200, corners.data());
                    for (const Place& at : places) {
                        Canvas got(80, 180, kBackground), want(80, 180, kBackground);
                        DrawStretchedLand(t, at.left, at.base, at.clip, got.surface(), grey);
                        const int8_t* z = t.corners;
                        TexVertex v[4] = {V(at.left + 22, at.base - 4 * z[0] - 1, 0, 0, t.levels[0]),
                                          V(at.left + 46, at.base - 4 * z[1] + 22, 63, 0, t.levels[1]),
                                          V(at.left + 23, at.base - 4 * z[2] + 45, 63, 63, t.levels[2]),
                                          V(at.left, at.base - 4 * z[3] + 22, 0, 63, t.levels[3])};
                        for (int i = 0; i < 2; ++i) {
                            if (i == 1 && z[0] == z[1] && z[1] == z[2] && z[3] - z[0] > 20) v[0].x += 1;
                            const uint8_t* c = t.triangles[i];
                            DrawTexturedTriangle(want.surface(), tex.data(), 0, v[c[0]], v[c[1]], v[c[2]], at.clip,
                                                 grey);
                        }
                        EXPECT_GT(std::count_if(want.px.begin(), want.px.end(),
                                                [](uint16_t p) { return p != kBackground; }),
                                  100);
                        EXPECT_TRUE(got.px == want.px) << "seed " << seed << " 565 " << f565 << " grey " << grey
                                                       << " corners " << int(z[0]) << "," << int(z[1]) << ","
                                                       << int(z[2]) << "," << int(z[3]) << " at " << at.left << ","
                                                       << at.base;
                    }
                }
            }
        }
    }
    SetFrame565(false);
}

// The vertices: top (L+22, B-4z0-1), right (L+46, B-4z1+22), bottom (L+23, B-4z2+45), left
// (L, B-4z3+22). Level corners of height 0 with L 10, B 100: rows 99 to 145, columns 10 to 56.
TEST_F(TerrainTileTest, TheDiamondReachesOnePixelBeyondTheBox) {
    Canvas c(1, 1);
    ASSERT_GT(Stretched(kTextured, {0, 0, 0, 0}, &c), 0);
    int top = 1000, bottom = -1, left = 1000, right = -1;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if (c.at(x, y) != kBackground)
                top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
    EXPECT_EQ(top, 99);
    EXPECT_EQ(bottom, 145);
    // The left edge starts a pixel left of the left vertex (row 122: 31 x 4096 - 23 x 3917,
    // column 9); the right edge reaches 32 x 4096 + 23 x 4274 = 229374 there, xe 55, and the
    // pixel at xe is never written.
    EXPECT_EQ(left, 9);
    EXPECT_EQ(right, 54);
}

TEST_F(TerrainTileTest, ABackFacingTileDrawsNothing) {
    EXPECT_EQ(Stretched(kTextured, {0, 5, 11, 5}), 0);
    EXPECT_GT(Stretched(kTextured, {0, 5, 10, 5}), 0);
}

TEST_F(TerrainTileTest, NoValidTextureDrawsNothingAndNoLandArtInstead) {
    EXPECT_EQ(Stretched(kNoTexture, {0, 2, 0, 0}), 0);
    EXPECT_EQ(Stretched(kOutOfRange, {0, 2, 0, 0}), 0);
    EXPECT_EQ(Stretched(kMissingTexture, {0, 2, 0, 0}), 0);
    EXPECT_EQ(Stretched(kWideExtra, {0, 2, 0, 0}), 0) << "extra 2";
    EXPECT_EQ(Stretched(kShortRecord, {0, 2, 0, 0}), 0) << "one texel short";
    EXPECT_EQ(TraceCount("is damaged"), 2) << "each damaged texture is reported once";
    EXPECT_EQ(Stretched(kShortRecord, {0, 2, 0, 0}), 0);
    EXPECT_EQ(TraceCount("is damaged"), 2);
}

TEST_F(TerrainTileTest, TileTwoIsNeverDrawnAfterTheArtRemapping) {
    EXPECT_EQ(Stretched(kVoid, {0, 2, 0, 0}), 0);
    EXPECT_GT(Stretched(kRemapped, {0, 2, 0, 0}), 0);
    GetDefMap(DefFile::Art)[kRemapped] = DefEntry{{kVoid}, 0};
    EXPECT_EQ(Stretched(kRemapped, {0, 2, 0, 0}), 0);

    // Flat: land 3 draws its art, and nothing once remapped to 2.
    CLandTile flat(kTextured, 200, 200, 0);
    Canvas c(60, 60, kBackground);
    DrawFlatLand(flat, 5, 5, {0, 0, 60, 60}, c.surface(), false);
    EXPECT_EQ(c.at(27, 20), Pix::Make(31, 0, 0));
    Canvas d(60, 60, kBackground);
    GetDefMap(DefFile::Art)[kTextured] = DefEntry{{kVoid}, 0};
    DrawFlatLand(flat, 5, 5, {0, 0, 60, 60}, d.surface(), false);
    for (uint16_t p : d.px) EXPECT_EQ(p, kBackground);
}

TEST_F(TerrainTileTest, AGhostSeesFlatLandGrey) {
    CLandTile flat(kTextured, 200, 200, 0);
    Canvas c(60, 60, kBackground);
    DrawFlatLand(flat, 5, 5, {0, 0, 60, 60}, c.surface(), true);
    // (31 x 536) / 100 = 166, >> 3 = 20.
    EXPECT_EQ(c.at(27, 20), Pix::Make(20, 20, 20));
}

// Corners (0, 9, 0, 9) split along 0-2 (a tie); the first triangle (0, 1, 2) has its highest
// corner 1 at 9, the second (2, 3, 0) corner 3 at 9. Corners (0, 1, 5, 1) split along 1-3:
// (0, 1, 3) highest 1 (height 1), (1, 2, 3) highest 2 (height 5).
TEST_F(TerrainTileTest, TheTerrainCutDrawsTheTrianglesAtOrBelowTheCutHeight) {
    DrawMapThingie::terrainCut = true;
    DrawMapThingie::cutHeight = 9;
    const int both = Stretched(kTextured, {0, 9, 0, 9});
    EXPECT_GT(both, 0);
    DrawMapThingie::cutHeight = 8;
    EXPECT_EQ(Stretched(kTextured, {0, 9, 0, 9}), 0);

    DrawMapThingie::terrainCut = false;
    const int whole = Stretched(kTextured, {0, 1, 5, 1});
    DrawMapThingie::terrainCut = true;
    DrawMapThingie::cutHeight = 4;
    const int first = Stretched(kTextured, {0, 1, 5, 1});
    EXPECT_GT(first, 0);
    EXPECT_LT(first, whole);
    DrawMapThingie::cutHeight = 5;
    EXPECT_EQ(Stretched(kTextured, {0, 1, 5, 1}), whole);
    DrawMapThingie::cutHeight = 0;
    EXPECT_EQ(Stretched(kTextured, {0, 1, 5, 1}), 0);
}

// Corners (0, 0, 0, 25): split 0-2, triangles (0, 1, 2) then (2, 3, 0). With box left 10 and
// base 100 the second triangle is bottom (33, 145), left (10, 22) on top, and the top vertex
// (32, 99) moved to (33, 99) as its middle, right of the long edge. Row 98 lies above the
// first triangle; the second's right edge there is 10 x 4096 + 76 x ((33 - 10) x 4096 / 77 =
// 1223) = 133908, xe 32, so its last pixel is 31 (30 without the move: step 1170, 129880).
TEST_F(TerrainTileTest, ACellRaisedAtItsLeftCornerAloneMovesTheSecondTopVertex) {
    Canvas c(1, 1);
    ASSERT_GT(Stretched(kTextured, {0, 0, 0, 25}, &c), 0);
    int rightmost = -1;
    for (int x = 0; x < c.width; ++x)
        if (c.at(x, 98) != kBackground) rightmost = x;
    EXPECT_EQ(rightmost, 31);
}

}  // namespace
