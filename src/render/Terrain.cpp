// Flat and stretched land, and the textured triangle filler behind stretched land: vertices
// ordered by screen row, two edges walked down the rows in 12-bit fixed point, each span
// interpolating texture column, texture row and darkening level per pixel.
#include "render/Terrain.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "data/CDHDCache.h"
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

// x86-64 processors with AVX2 fill eight pixels of a span at a time (texels fetched by one
// gather); the plain loop does the rest and serves every other processor.
#if defined(__x86_64__) && defined(__GNUC__)
#define ZN_TERRAIN_AVX2 1
const bool kCpuHasAvx2 = __builtin_cpu_supports("avx2");
#else
#define ZN_TERRAIN_AVX2 0
const bool kCpuHasAvx2 = false;
#endif
bool gWideSpans = kCpuHasAvx2;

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

// The pixels of one span. Pixel i takes the start values plus i steps (in unsigned
// arithmetic, which wraps exactly as the same steps added one at a time), so no pixel
// depends on the one before and the loop runs several pixels at a time. The level is held
// to the table (rounding of the steps may carry it a little past 0 or 15), and the
// darkening table's c x (32 - k) / 32 is worked out rather than looked up: the same values
// with no table to fetch from per channel.
template <int kRs, int kGs, bool kGrey>
[[gnu::always_inline]] inline void SpanPixels(uint16_t* __restrict out, int n, uint32_t column, uint32_t texRow,
                                              uint32_t level, uint32_t dcolumn, uint32_t drow, uint32_t dlevel,
                                              const Texture& tex, const uint16_t* __restrict greyTable) {
    const uint16_t* __restrict texels = tex.texels;
    const int shift = tex.shift;
    const int32_t mask = tex.mask;
    for (int i = 0; i < n; ++i) {
        const int32_t c = int32_t(column + uint32_t(i) * dcolumn);
        const int32_t r = int32_t(texRow + uint32_t(i) * drow);
        const int32_t l = int32_t(level + uint32_t(i) * dlevel);
        uint32_t p = texels[((r >> kFix) & mask) << shift | ((c >> kFix) & mask)];
        if constexpr (kGrey) p = greyTable[p & 0x7FFF];
        const int32_t k = std::clamp(l >> kFix, 0, kMaxLevel);
        const uint32_t m = uint32_t(32 - k);
        const uint32_t red = ((p >> 10) & 31) * m >> 5, green = ((p >> 5) & 31) * m >> 5, blue = (p & 31) * m >> 5;
        out[i] = uint16_t(red << kRs | green << kGs | blue);
    }
}

#if ZN_TERRAIN_AVX2
// SpanPixels eight at a time, without grey. A texel is fetched as the 32-bit pair that starts
// at the even index below it (never past the texture's end, whose length is even) and the
// wanted half shifted down. The products of a channel (at most 31) and 32 - k (at most 32) fit
// in 16 bits, so a 16-bit multiply serves. The last group of a span may be short: when the
// row holds eight pixels from there (`room` pixels from `out` are the frame's), the group is
// worked out whole and only its first pixels replace the frame's. Returns how many pixels it
// wrote.
template <int kRs, int kGs>
__attribute__((target("avx2"))) int SpanAvx2(uint16_t* out, int n, int room, uint32_t column, uint32_t texRow,
                                             uint32_t level, uint32_t dcolumn, uint32_t drow, uint32_t dlevel,
                                             const Texture& tex) {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i c = _mm256_add_epi32(_mm256_set1_epi32(int(column)), _mm256_mullo_epi32(lane, _mm256_set1_epi32(int(dcolumn))));
    __m256i r = _mm256_add_epi32(_mm256_set1_epi32(int(texRow)), _mm256_mullo_epi32(lane, _mm256_set1_epi32(int(drow))));
    __m256i l = _mm256_add_epi32(_mm256_set1_epi32(int(level)), _mm256_mullo_epi32(lane, _mm256_set1_epi32(int(dlevel))));
    const __m256i dc = _mm256_set1_epi32(int(dcolumn * 8)), dr = _mm256_set1_epi32(int(drow * 8)),
                  dl = _mm256_set1_epi32(int(dlevel * 8));
    const __m256i mask = _mm256_set1_epi32(tex.mask), one = _mm256_set1_epi32(1), five = _mm256_set1_epi32(31);
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(kMaxLevel), full = _mm256_set1_epi32(32);
    const __m128i shift = _mm_cvtsi32_si128(tex.shift);
    const int* texels = reinterpret_cast<const int*>(tex.texels);
    int i = 0;
    for (; i < n && i + 8 <= room; i += 8) {
        const __m256i tc = _mm256_and_si256(_mm256_srai_epi32(c, kFix), mask);
        const __m256i tr = _mm256_and_si256(_mm256_srai_epi32(r, kFix), mask);
        const __m256i index = _mm256_or_si256(_mm256_sll_epi32(tr, shift), tc);
        const __m256i pair = _mm256_i32gather_epi32(texels, _mm256_andnot_si256(one, index), 2);
        const __m256i p = _mm256_srlv_epi32(pair, _mm256_slli_epi32(_mm256_and_si256(index, one), 4));
        const __m256i k = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(l, kFix), zero), top);
        const __m256i m = _mm256_sub_epi32(full, k);
        const __m256i red = _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(p, 10), five), m), 5);
        const __m256i green = _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(p, 5), five), m), 5);
        const __m256i blue = _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_and_si256(p, five), m), 5);
        const __m256i px = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(red, kRs), _mm256_slli_epi32(green, kGs)), blue);
        const __m128i packed = _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi32(px, px), 0x08));
        __m128i* at = reinterpret_cast<__m128i*>(out + i);
        if (n - i >= 8) {
            _mm_storeu_si128(at, packed);
        } else {
            const __m128i keep = _mm_cmpgt_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), _mm_set1_epi16(short(n - i - 1)));
            _mm_storeu_si128(at, _mm_blendv_epi8(packed, _mm_loadu_si128(at), keep));
            return n;
        }
        c = _mm256_add_epi32(c, dc);
        r = _mm256_add_epi32(r, dr);
        l = _mm256_add_epi32(l, dl);
    }
    return i;
}
#endif

template <int kRs, int kGs, bool kGrey>
void Span(uint16_t* out, int n, int room, uint32_t column, uint32_t texRow, uint32_t level, uint32_t dcolumn, uint32_t drow,
          uint32_t dlevel, const Texture& tex, const uint16_t* greyTable) {
    int done = 0;
#if ZN_TERRAIN_AVX2
    if constexpr (!kGrey)
        if (gWideSpans) done = SpanAvx2<kRs, kGs>(out, n, room, column, texRow, level, dcolumn, drow, dlevel, tex);
#endif
    const uint32_t at = uint32_t(done);
    SpanPixels<kRs, kGs, kGrey>(out + done, n - done, column + at * dcolumn, texRow + at * drow, level + at * dlevel,
                                dcolumn, drow, dlevel, tex, greyTable);
}

int32_t PixelStep(int32_t left, int32_t right, int32_t r) {
    return int32_t((int64_t(right) - left) * r >> kFix);
}

template <int kRs, int kGs, bool kGrey>
[[gnu::always_inline]] inline void FillTriangle(const Surface& frame, const Texture& tex, const TexVertex& a,
                                                const TexVertex& b, const TexVertex& c, const Rect& clip,
                                                const uint16_t* greyTable) {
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
                if (x < end)
                    Span<kRs, kGs, kGrey>(frame.At(x, y), end - x, frame.width - x, uint32_t(column), uint32_t(row),
                                                uint32_t(level), uint32_t(dcolumn), uint32_t(drow), uint32_t(dlevel),
                                                tex, greyTable);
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

void Fill(const Surface& frame, const Texture& tex, const TexVertex& a, const TexVertex& b,
                            const TexVertex& c, const Rect& clip, const uint16_t* greyTable, bool f565) {
    if (f565) {
        if (greyTable) FillTriangle<11, 6, true>(frame, tex, a, b, c, clip, greyTable);
        else FillTriangle<11, 6, false>(frame, tex, a, b, c, clip, nullptr);
    } else {
        if (greyTable) FillTriangle<10, 5, true>(frame, tex, a, b, c, clip, greyTable);
        else FillTriangle<10, 5, false>(frame, tex, a, b, c, clip, nullptr);
    }
}

}  // namespace

void DrawTexturedTriangle(const Surface& frame, const uint16_t* texture, int extra, const TexVertex& a,
                          const TexVertex& b, const TexVertex& c, const Rect& clipIn, bool grey) {
    if (!texture || extra < 0 || extra > 1 || !frame.base) return;
    const Rect clip = clipIn.Intersect(frame.Bounds());
    if (clip.Empty()) return;
    Fill(frame, Texture{texture, 6 + extra, (64 << extra) - 1}, a, b, c, clip, grey ? GreyTable() : nullptr,
         Frame565());
}

int LandDrawTile(uint16_t tileId) { return DefLookup(GetDefMap(DefFile::Art), tileId, 0); }

void DrawFlatLand(const CLandTile& tile, int left, int top, const Rect& clip, const Surface& frame, bool grey) {
    const int n = LandDrawTile(tile.tileId);
    if (n == kVoidTile) return;
    DrawLandRecord(GetLandArt(n), left, top, clip, frame, grey);
}

namespace {

// ---- drawn stretched cells ---------------------------------------------------------------
// A stretched cell looks the same wherever it is drawn: the fill works on whole pixels from
// its vertices, so moving every vertex by whole pixels moves every written pixel by the same
// amount, clipping included (clipped pixels are skipped, not shifted). So each cell is filled
// once into a small image of runs, kept while its inputs stay the same, and drawn from there
// by copying rows. The inputs are the texture bytes (pointer, length and the data cache's
// generation of the texture file, which moves whenever those bytes may have been replaced),
// the corner heights and levels, the triangles drawn (terrain cut) and the pixel format.

struct CellKey {
    const uint16_t* texels;
    uint64_t generation;
    int32_t length, extra;
    int32_t levels[4];
    int8_t corners[4];
    uint8_t flags;  // 1, 2: first, second triangle drawn; 4: terrain cut on; 8: grey; 16: 5-6-5
    bool operator==(const CellKey&) const = default;
};

struct CellKeyHash {
    size_t operator()(const CellKey& k) const {
        uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(k.texels)) * 0x9E3779B97F4A7C15ull;
        const auto mix = [&h](uint64_t v) { h = (h ^ v) * 0x100000001B3ull + (h >> 29); };
        mix(k.generation);
        mix(uint64_t(uint32_t(k.length)) << 32 | uint32_t(k.extra));
        for (int i = 0; i < 4; ++i) mix(uint64_t(uint32_t(k.levels[i])) << 8 | uint8_t(k.corners[i]));
        mix(k.flags);
        return size_t(h ^ (h >> 32));
    }
};

// Runs of written pixels, relative to the cell's box left and row base, top to bottom, their
// pixels one after another; and the rectangle they cover.
struct CellImage {
    struct Run {
        int16_t x, y, length;
    };
    std::vector<Run> runs;
    std::vector<uint16_t> pixels;
    Rect covered{0, 0, 0, 0};
    size_t Bytes() const { return runs.size() * sizeof(Run) + pixels.size() * 2 + 64; }
};

// A bound on the images kept (a view holds about a thousand cells of some 2.5 KB each); past
// it every image is dropped and the cells of the next frames fill it again.
constexpr size_t kCellBudget = size_t(8) << 20;
std::unordered_map<CellKey, CellImage, CellKeyHash> gCells;
size_t gCellBytes = 0;

// Fills the triangles of a cell with its box left at `left` and row base at `base`.
void FillCell(const CStretchedLandTile& tile, int left, int base, const Rect& clip, const Surface& frame, bool grey,
              const uint16_t* texels, int extra, int side, unsigned drawn, bool cutOn) {
    const int8_t* z = tile.corners;
    TexVertex v[4] = {{left + 22, base - 4 * z[0] - 1, 0, 0, tile.levels[0]},
                      {left + 46, base - 4 * z[1] + 22, side - 1, 0, tile.levels[1]},
                      {left + 23, base - 4 * z[2] + 45, side - 1, side - 1, tile.levels[2]},
                      {left, base - 4 * z[3] + 22, 0, side - 1, tile.levels[3]}};
    const auto draw = [&](int i) {
        const uint8_t* c = tile.triangles[i];
        DrawTexturedTriangle(frame, texels, extra, v[c[0]], v[c[1]], v[c[2]], clip, grey);
    };
    if (drawn & 1) draw(0);
    // A cell raised at its left corner alone: the second triangle's top vertex one pixel
    // right closes the seam along the steep left edge (not with the terrain cut on).
    if (!cutOn && z[0] == z[1] && z[1] == z[2] && z[3] - z[0] > 20) v[0].x += 1;
    if (drawn & 2) draw(1);
}

// The image of a cell: filled twice into a scratch canvas cleared to two different values;
// a pixel the fill wrote reads the same in both.
CellImage MakeCellImage(const CStretchedLandTile& tile, bool grey, const uint16_t* texels, int extra, int side,
                        unsigned drawn, bool cutOn) {
    const int8_t* z = tile.corners;
    const int high = std::max({int(z[0]), int(z[1]), int(z[2]), int(z[3])});
    const int low = std::min({int(z[0]), int(z[1]), int(z[2]), int(z[3])});
    // The fill reaches from one pixel left of the box to two right of it, and from one row
    // above the highest corner to one below the lowest.
    constexpr int kLeft = 4, kWidth = 56;
    const int base = 4 * high + 4, height = base + 4 * -low + 52;
    std::vector<uint16_t> a(size_t(kWidth) * size_t(height), 0), b(a.size(), 0xFFFF);
    const Rect all{0, 0, kWidth, height};
    FillCell(tile, kLeft, base, all, Surface{a.data(), 0, kWidth, kWidth, height}, grey, texels, extra, side, drawn,
             cutOn);
    FillCell(tile, kLeft, base, all, Surface{b.data(), 0, kWidth, kWidth, height}, grey, texels, extra, side, drawn,
             cutOn);
    CellImage img;
    for (int y = 0; y < height; ++y) {
        const size_t row = size_t(y) * kWidth;
        for (int x = 0; x < kWidth;) {
            if (a[row + size_t(x)] != b[row + size_t(x)]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < kWidth && a[row + size_t(x)] == b[row + size_t(x)]) ++x;
            const Rect run{start - kLeft, y - base, x - kLeft, y - base + 1};
            img.covered = img.runs.empty() ? run
                                           : Rect{std::min(img.covered.left, run.left), img.covered.top,
                                                  std::max(img.covered.right, run.right), run.bottom};
            img.runs.push_back({int16_t(run.left), int16_t(run.top), int16_t(x - start)});
            img.pixels.insert(img.pixels.end(), a.begin() + ptrdiff_t(row) + start, a.begin() + ptrdiff_t(row) + x);
        }
    }
    return img;
}

void DrawCellImage(const CellImage& img, int left, int base, const Rect& clipIn, const Surface& frame) {
    const Rect clip = clipIn.Intersect(frame.Bounds());
    const Rect at{left + img.covered.left, base + img.covered.top, left + img.covered.right,
                  base + img.covered.bottom};
    if (clip.Intersect(at).Empty()) return;
    const uint16_t* src = img.pixels.data();
    if (clip.Intersect(at) == at) {
        // Wholly inside: rows copied as they are.
        for (const CellImage::Run& r : img.runs) {
            std::memcpy(frame.At(left + r.x, base + r.y), src, size_t(r.length) * 2);
            src += r.length;
        }
        return;
    }
    for (const CellImage::Run& r : img.runs) {
        const int y = base + r.y, x = left + r.x;
        const int x0 = std::max(x, clip.left), x1 = std::min(x + r.length, clip.right);
        if (y >= clip.top && y < clip.bottom && x0 < x1)
            std::memcpy(frame.At(x0, y), src + (x0 - x), size_t(x1 - x0) * 2);
        src += r.length;
    }
}

}  // namespace

void DrawStretchedLand(const CStretchedLandTile& tile, int left, int base, const Rect& clip, const Surface& frame,
                       bool grey) {
    const int n = LandDrawTile(tile.tileId);
    if (tile.backFacing || n == kVoidTile || !frame.base) return;
    const int t = TileData::Land(n).textureId;
    if (t == 0 || t >= kTextureLimit) return;
    const ArtRecord rec = GetTexture(t);
    const uint16_t* texels = TextureTexels(rec);
    if (!texels) return;
    const int side = TextureSide(rec);
    const int8_t* z = tile.corners;
    const bool cutOn = DrawMapThingie::terrainCut;
    unsigned drawn = 3;
    if (cutOn) {
        // Each triangle is drawn only when its highest corner is at most the cut height.
        drawn = 0;
        for (unsigned i = 0; i < 2; ++i)
            if (z[tile.highest[i]] <= DrawMapThingie::cutHeight) drawn |= 1u << i;
        if (!drawn) return;
    }
    if (rec.file < 0) {
        // Bytes from outside the data cache have no generation to tell a change by.
        FillCell(tile, left, base, clip, frame, grey, texels, rec.extra, side, drawn, cutOn);
        return;
    }
    CellKey key{texels, CDHDCache::Generation(rec.file), rec.length, rec.extra, {}, {}, 0};
    for (int i = 0; i < 4; ++i) key.levels[i] = tile.levels[i], key.corners[i] = z[i];
    key.flags = uint8_t(drawn | (cutOn ? 4 : 0) | (grey ? 8 : 0) | (Frame565() ? 16 : 0));
    auto it = gCells.find(key);
    if (it == gCells.end()) {
        CellImage img = MakeCellImage(tile, grey, texels, rec.extra, side, drawn, cutOn);
        if (gCellBytes + img.Bytes() > kCellBudget) {
            gCells.clear();
            gCellBytes = 0;
        }
        gCellBytes += img.Bytes();
        it = gCells.emplace(key, std::move(img)).first;
    }
    DrawCellImage(it->second, left, base, clip, frame);
}

bool UseWideSpans(bool on) {
    gWideSpans = on && kCpuHasAvx2;
    return gWideSpans;
}
