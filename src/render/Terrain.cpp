// Flat and stretched land, and the textured triangle filler behind stretched land: vertices
// ordered by screen row, two edges walked down the rows in 12-bit fixed point, each span
// interpolating texture column, texture row and darkening level per pixel.
#include "render/Terrain.h"

#include <algorithm>
#include <cstdint>

#include "data/TileData.h"
#include "render/ArtDecode.h"
#include "render/DefFiles.h"
#include "render/GraphicManager.h"
#include "render/HueManager.h"
#include "render/Spans.h"
#include "world/DrawItem.h"
#include "world/DrawTable.h"

namespace {

constexpr int kFix = 12;
constexpr int32_t kOne = 1 << kFix;
constexpr int kMaxLevel = 15;
constexpr int kVoidTile = 2;
constexpr int kTextureLimit = 4096;

// The darkening table spread over the channels of a frame pixel, already in their places:
// redGreen[k][p >> 5] holds D[k][red] and D[k][green] of a texel p, blue[k][v] D[k][v], so
// a shaded pixel is two lookups and an or.
struct ShadeTables {
    uint16_t redGreen[kMaxLevel + 1][1024];
    uint16_t blue[kMaxLevel + 1][32];
};

ShadeTables BuildShade(bool f565) {
    ShadeTables t{};
    const uint8_t (*d)[32] = DarkeningTable();
    for (int k = 0; k <= kMaxLevel; ++k) {
        for (int v = 0; v < 1024; ++v) {
            const uint16_t p = Pix::Make(d[k][v >> 5], d[k][v & 31], 0);
            t.redGreen[k][v] = f565 ? Pix::To565(p) : p;
        }
        for (int v = 0; v < 32; ++v) t.blue[k][v] = d[k][v];
    }
    return t;
}

// 4096 / n for the span widths of a screen, so that a row costs no division.
struct Reciprocals {
    static constexpr int kCount = 4096;
    int32_t r[kCount];
    Reciprocals() {
        r[0] = 0;
        for (int n = 1; n < kCount; ++n) r[n] = kOne / n;
    }
    int32_t operator()(int n) const { return n < kCount ? r[n] : kOne / n; }
};
const Reciprocals kReciprocal;

const ShadeTables& Shade() {
    static const ShadeTables t555 = BuildShade(false), t565 = BuildShade(true);
    return Frame565() ? t565 : t555;
}

struct Edge {
    int32_t x, column, row, level;
    int32_t dx, dcolumn, drow, dlevel;
    void Step() {
        x += dx;
        column += dcolumn;
        row += drow;
        level += dlevel;
    }
};

// An edge from p to q; the left edge starts one pixel further left. An edge of no height
// covers no row: its steps stay 0 rather than dividing by zero.
Edge MakeEdge(const TexVertex& p, const TexVertex& q, bool left) {
    Edge e{};
    e.x = p.x * kOne - (left ? kOne : 0);
    e.column = p.column * kOne;
    e.row = p.row * kOne;
    e.level = p.level * kOne;
    const int32_t dy = q.y - p.y;
    if (dy != 0) {
        e.dx = (q.x - p.x) * kOne / dy;
        e.dcolumn = (q.column - p.column) * kOne / dy;
        e.drow = (q.row - p.row) * kOne / dy;
        e.dlevel = (q.level - p.level) * kOne / dy;
    }
    return e;
}

struct Texture {
    const uint16_t* texels;
    int shift;     // log2 of the side
    int32_t mask;  // side - 1: a coordinate that rounds past the edge wraps, never leaves
};

template <bool kGrey, bool kClamp>
void Span(uint16_t* row, int x, int end, int32_t column, int32_t texRow, int32_t level, int32_t dcolumn,
          int32_t drow, int32_t dlevel, const Texture& tex, const ShadeTables& shade, const uint16_t* greyTable) {
    for (; x < end; ++x) {
        uint16_t p = tex.texels[((texRow >> kFix) & tex.mask) << tex.shift | ((column >> kFix) & tex.mask)];
        if constexpr (kGrey) p = greyTable[p & 0x7FFF];
        int k = level >> kFix;
        if constexpr (kClamp) k = k < 0 ? 0 : k > kMaxLevel ? kMaxLevel : k;
        row[x] = uint16_t(shade.redGreen[k][(p >> 5) & 1023] | shade.blue[k][p & 31]);
        column += dcolumn;
        texRow += drow;
        level += dlevel;
    }
}

// The level runs linearly along a span, so its ends tell whether any pixel needs the clamp:
// rounding of the per-pixel steps may carry it a little past 0 or 15.
template <bool kGrey>
void ShadedSpan(uint16_t* row, int x, int end, int32_t column, int32_t texRow, int32_t level, int32_t dcolumn,
                int32_t drow, int32_t dlevel, const Texture& tex, const ShadeTables& shade,
                const uint16_t* greyTable) {
    if (x >= end) return;
    const int64_t last = level + int64_t(end - 1 - x) * dlevel;
    constexpr int64_t kTop = int64_t(kMaxLevel + 1) << kFix;
    if (level >= 0 && level < kTop && last >= 0 && last < kTop)
        Span<kGrey, false>(row, x, end, column, texRow, level, dcolumn, drow, dlevel, tex, shade, greyTable);
    else
        Span<kGrey, true>(row, x, end, column, texRow, level, dcolumn, drow, dlevel, tex, shade, greyTable);
}

int32_t PixelStep(int32_t left, int32_t right, int32_t r) {
    return int32_t((int64_t(right) - left) * r >> kFix);
}

}  // namespace

void DrawTexturedTriangle(const Surface& frame, const uint16_t* texture, int extra, const TexVertex& a,
                          const TexVertex& b, const TexVertex& c, const Rect& clipIn, bool grey) {
    if (!texture || extra < 0 || extra > 1 || !frame.base) return;
    const Rect clip = clipIn.Intersect(frame.Bounds());
    if (clip.Empty()) return;
    // Bottom: the greatest row, top: the least; on equal rows the vertex given first.
    const TexVertex* v[3] = {&a, &b, &c};
    int bi = 0, ti = 0;
    for (int i = 1; i < 3; ++i) {
        if (v[i]->y > v[bi]->y) bi = i;
        if (v[i]->y < v[ti]->y) ti = i;
    }
    const TexVertex& t = *v[ti];
    const TexVertex& bo = *v[bi];
    if (bo.y - t.y < 1) return;
    const TexVertex& m = *v[3 - bi - ti];

    Edge left, right;
    bool flatTop = t.y == m.y, middleRight = false;
    if (flatTop) {
        const bool mFirst = m.x <= t.x;
        left = MakeEdge(mFirst ? m : t, bo, true);
        right = MakeEdge(mFirst ? t : m, bo, false);
    } else {
        if (t.x == bo.x) middleRight = t.x < m.x;
        else if (t.x == m.x) middleRight = bo.x <= t.x;
        else if (bo.y == m.y) middleRight = bo.x < m.x;
        else middleRight = (bo.x - t.x) * kOne / (bo.y - t.y) < (m.x - t.x) * kOne / (m.y - t.y);
        left = MakeEdge(t, middleRight ? bo : m, true);
        right = MakeEdge(t, middleRight ? m : bo, false);
    }

    const Texture tex{texture, 6 + extra, (64 << extra) - 1};
    const ShadeTables& shade = Shade();
    const uint16_t* greyTable = grey ? GreyTable() : nullptr;
    const int last = std::min(bo.y, clip.bottom - 1);
    for (int y = t.y; y <= last; ++y) {
        if (y >= clip.top) {
            const int xs = left.x >> kFix, xe = right.x >> kFix;
            // The right end is never written: crossed or touching edges leave nothing to draw.
            if (xe > xs) {
                const int32_t r = kReciprocal(xe - xs + 1);
                const int32_t dcolumn = PixelStep(left.column, right.column, r);
                const int32_t drow = PixelStep(left.row, right.row, r);
                const int32_t dlevel = PixelStep(left.level, right.level, r);
                int32_t column = left.column, row = left.row, level = left.level;
                int x = xs;
                if (x < clip.left) {
                    const int64_t n = clip.left - xs;
                    column = int32_t(column + n * dcolumn);
                    row = int32_t(row + n * drow);
                    level = int32_t(level + n * dlevel);
                    x = clip.left;
                }
                const int end = std::min(xe, clip.right);
                uint16_t* line = frame.At(0, y);
                if (grey) ShadedSpan<true>(line, x, end, column, row, level, dcolumn, drow, dlevel, tex, shade, greyTable);
                else ShadedSpan<false>(line, x, end, column, row, level, dcolumn, drow, dlevel, tex, shade, nullptr);
            }
        }
        left.Step();
        right.Step();
        if (y == m.y && !flatTop) {
            // The edge that ended at the middle vertex goes on from it to the bottom, starting
            // one step past it.
            Edge& e = middleRight ? right : left;
            e = MakeEdge(m, bo, !middleRight);
            e.Step();
        }
    }
}

int LandDrawTile(uint16_t tileId) { return DefLookup(GetDefMap(DefFile::Art), tileId, 0); }

void DrawFlatLand(const CLandTile& tile, int left, int top, const Rect& clip, const Surface& frame, bool grey) {
    const int n = LandDrawTile(tile.tileId);
    if (n == kVoidTile) return;
    DrawLandRecord(GetLandArt(n), left, top, clip, frame, grey);
}

void DrawStretchedLand(const CStretchedLandTile& tile, int left, int base, const Rect& clip, const Surface& frame,
                       bool grey) {
    const int n = LandDrawTile(tile.tileId);
    if (tile.backFacing || n == kVoidTile) return;
    const int t = TileData::Land(n).textureId;
    if (t == 0 || t >= kTextureLimit) return;
    const ArtRecord rec = GetTexture(t);
    const uint16_t* texels = TextureTexels(rec);
    if (!texels) return;
    const int side = TextureSide(rec);
    const int8_t* z = tile.corners;
    TexVertex v[4] = {{left + 22, base - 4 * z[0] - 1, 0, 0, tile.levels[0]},
                      {left + 46, base - 4 * z[1] + 22, side - 1, 0, tile.levels[1]},
                      {left + 23, base - 4 * z[2] + 45, side - 1, side - 1, tile.levels[2]},
                      {left, base - 4 * z[3] + 22, 0, side - 1, tile.levels[3]}};
    const auto draw = [&](int i) {
        const uint8_t* c = tile.triangles[i];
        DrawTexturedTriangle(frame, texels, rec.extra, v[c[0]], v[c[1]], v[c[2]], clip, grey);
    };
    if (DrawMapThingie::terrainCut) {
        for (int i = 0; i < 2; ++i)
            if (z[tile.highest[i]] <= DrawMapThingie::cutHeight) draw(i);
        return;
    }
    draw(0);
    // A cell raised at its left corner alone: the second triangle's top vertex one pixel
    // right closes the seam along the steep left edge.
    if (z[0] == z[1] && z[1] == z[2] && z[3] - z[0] > 20) v[0].x += 1;
    draw(1);
}
