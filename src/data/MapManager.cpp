// The map and statics: geometry, view window, wrapping, heights, distances, seasons and the
// map-block check.
#include "data/MapManager.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "core/FileManager.h"
#include "core/ZNReport.h"
#include "data/ByteReader.h"
#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "data/TileData.h"

namespace {

constexpr int kCheckBlocks = (6144 / 8) * (4096 / 8);  // blocks of the largest map
constexpr int kStaticEntry = 7;

struct Geometry {
    int mapWidth, mapHeight, wrapWidth, wrapHeight;
};
constexpr Geometry kMap0{6144, 4096, 5120, 4096};
constexpr Geometry kMap2{2304, 1600, 2304, 1600};

// Seasonal substitutions: ranges [lo, hi] of ids drawn as `to`.
struct Sub {
    uint16_t lo, hi, to;
};
const Sub kLand3[] = {
    {0x00C4, 0x00C4, 0x011A}, {0x00C5, 0x00C5, 0x011B}, {0x00C6, 0x00C6, 0x011C}, {0x00C7, 0x00C7, 0x011D},
    {0x00CE, 0x00CE, 0x05C0}, {0x00F8, 0x00F8, 0x011A}, {0x00F9, 0x00F9, 0x011B}, {0x00FA, 0x00FA, 0x011C},
    {0x00FB, 0x00FB, 0x011D}, {0x0324, 0x0324, 0x0391}, {0x0325, 0x0325, 0x0392}, {0x0326, 0x0326, 0x0393},
    {0x0327, 0x0327, 0x0394}, {0x0328, 0x0328, 0x0395}, {0x0329, 0x0329, 0x0396}, {0x05F1, 0x05F1, 0x011A},
    {0x05F2, 0x05F2, 0x011B}, {0x05F3, 0x05F3, 0x011C}, {0x05F4, 0x05F4, 0x011D}, {0x05F9, 0x05F9, 0x011A},
    {0x05FA, 0x05FA, 0x011B}, {0x05FB, 0x05FB, 0x011C}, {0x05FC, 0x05FC, 0x011D}, {0x05FD, 0x05FD, 0x011B},
    {0x05FE, 0x05FE, 0x011C}, {0x05FF, 0x05FF, 0x011D}, {0x0600, 0x0600, 0x011B}, {0x0601, 0x0601, 0x011C},
    {0x0602, 0x0602, 0x011D}, {0x0603, 0x0603, 0x011C}, {0x0604, 0x0604, 0x011D},
};
const Sub kStatics0[] = {
    {0x0CA7, 0x0CA7, 0x0C84}, {0x0CAC, 0x0CAC, 0x0C46}, {0x0CAD, 0x0CAD, 0x0C48}, {0x0CAE, 0x0CAE, 0x0C4A},
    {0x0CB5, 0x0CB5, 0x0C4A}, {0x0CAF, 0x0CAF, 0x0C4E}, {0x0CB0, 0x0CB0, 0x0C4D}, {0x0CB6, 0x0CB6, 0x0D2B},
    {0x0D0D, 0x0D0D, 0x0D2B}, {0x0D14, 0x0D14, 0x0D2B}, {0x0D0C, 0x0D0C, 0x0D29}, {0x0D0E, 0x0D0E, 0x0CBE},
    {0x0D0F, 0x0D0F, 0x0CBF}, {0x0D10, 0x0D10, 0x0CC0}, {0x0D11, 0x0D11, 0x0C87}, {0x0D12, 0x0D12, 0x0C38},
    {0x0D13, 0x0D13, 0x0D2F},
};
const Sub kStatics2[] = {
    {0x0C84, 0x0C84, 0x1B22}, {0x0CB0, 0x0CB0, 0x1B22}, {0x0C8B, 0x0C8E, 0x0CC6}, {0x0C9E, 0x0C9E, 0x0D3F},
    {0x0CE9, 0x0CE9, 0x0D3F}, {0x0CA7, 0x0CA7, 0x0C48}, {0x0CAC, 0x0CAC, 0x1B1F}, {0x0CAD, 0x0CAD, 0x1B20},
    {0x0CAE, 0x0CAE, 0x1B21}, {0x0CAF, 0x0CAF, 0x0D0D}, {0x0CB5, 0x0CB5, 0x0D10}, {0x0CB6, 0x0CB6, 0x0D2B},
    {0x0CC7, 0x0CC7, 0x0C4E}, {0x0CCE, 0x0CCE, 0x0CCF}, {0x0CD1, 0x0CD1, 0x0CD2}, {0x0CD4, 0x0CD4, 0x0CD5},
    {0x0CDB, 0x0CDB, 0x0CDC}, {0x0CDE, 0x0CDE, 0x0CDF}, {0x0CE1, 0x0CE1, 0x0CE2}, {0x0CE4, 0x0CE4, 0x0CE5},
    {0x0CE7, 0x0CE7, 0x0CE8}, {0x0CEA, 0x0CEA, 0x0D40}, {0x0D95, 0x0D95, 0x0D97}, {0x0D99, 0x0D99, 0x0D9B},
};
const Sub kStatics4[] = {
    {0x0C37, 0x0C38, 0x1BAE}, {0x0C47, 0x0C47, 0x1BAE}, {0x0C4A, 0x0C4B, 0x1BAE}, {0x0C4D, 0x0C4D, 0x1BAE},
    {0x0C8C, 0x0C8D, 0x1BAE}, {0x0C93, 0x0C94, 0x1BAE}, {0x0C98, 0x0C98, 0x1BAE}, {0x0C9F, 0x0CA4, 0x1BAE},
    {0x0CB0, 0x0CB4, 0x1BAE}, {0x0CB7, 0x0CB7, 0x1BAE}, {0x0CC5, 0x0CC5, 0x1BAE}, {0x0D0C, 0x0D0E, 0x1BAE},
    {0x0D10, 0x0D10, 0x1BAE}, {0x0D12, 0x0D13, 0x1BAE}, {0x0D18, 0x0D19, 0x1BAE}, {0x0D2D, 0x0D2D, 0x1BAE},
    {0x0D2F, 0x0D2F, 0x1BAE}, {0x0C45, 0x0C45, 0x1B9C}, {0x0C48, 0x0C48, 0x1B9C}, {0x0C4E, 0x0C4E, 0x1B9C},
    {0x0C85, 0x0C85, 0x1B9C}, {0x0CA7, 0x0CA7, 0x1B9C}, {0x0CAE, 0x0CAF, 0x1B9C}, {0x0CB5, 0x0CB5, 0x1B9C},
    {0x0D15, 0x0D15, 0x1B9C}, {0x0D29, 0x0D29, 0x1B9C}, {0x0C46, 0x0C46, 0x1B9D}, {0x0C49, 0x0C49, 0x1B9D},
    {0x0CB6, 0x0CB6, 0x1B9D}, {0x0C4C, 0x0C4C, 0x1B16}, {0x0C84, 0x0C84, 0x1B84}, {0x0C8B, 0x0C8B, 0x1B84},
    {0x0C8E, 0x0C8E, 0x1B8D}, {0x0C99, 0x0C99, 0x1B8D}, {0x0CAC, 0x0CAC, 0x1B8D}, {0x0CB9, 0x0CBE, 0x1B8D},
    {0x0D16, 0x0D16, 0x1B8D}, {0x0C9E, 0x0C9E, 0x1182}, {0x0CAD, 0x0CAD, 0x1AE1}, {0x0CB8, 0x0CB8, 0x1CEA},
    {0x0CC7, 0x0CC7, 0x1B0D}, {0x0CE9, 0x0CE9, 0x0ED7}, {0x0CEA, 0x0CEA, 0x0D3F}, {0x0D0F, 0x0D0F, 0x1B1C},
    {0x0D11, 0x0D11, 0x122B}, {0x0D14, 0x0D14, 0x122B}, {0x0D17, 0x0D17, 0x122B}, {0x0D2B, 0x0D2B, 0x1B15},
    {0x1B7E, 0x1B7E, 0x1E34},
};

struct State {
    Geometry geo = kMap0;
    int mapNumber = 0;
    int cx = 0, cy = 0, cz = 0;
    int lastBx = -9999, lastBy = -9999;
    std::array<int, 36> loaded;
    int loadedAt[36][2] = {};  // block column and row of each loaded entry
    MapWorld* world = nullptr;
    int season = 0;
    // Substituted id per id below 0x4000, for the current season.
    std::vector<uint16_t> landSub, staticSub;

    // The view of the last land pass: after a step of one cell only the new edge cells can
    // lack land, unless something cleared land since (then the whole view is scanned).
    bool fullScan = true;
    int viewX = 0, viewY = 0;

    bool checkOn = false;
    bool checkTable = false;
    std::vector<uint8_t> expected;  // two 4-bit values per byte, even block high
    std::vector<uint8_t> listed;    // bit per block: the table names it
    std::vector<uint8_t> checked;   // bit per block: checked this run
    MapManager::ReportSink reportSink = nullptr;

    State() { loaded.fill(-1); }
};

State theState;
inline State& S() { return theState; }

// A view whose centre lies in the wrapping part reads every cell and block around it
// wrapped, those beyond the wrap line included: the world continues across the line, and
// what is read keeps its unwrapped place next to the centre.
bool ViewWraps() { return S().cx < S().geo.wrapWidth; }

MapWorld& World() {
    static MapWorld none;
    return S().world ? *S().world : none;
}

void BuildSubstitutions(std::vector<uint16_t>& table, const Sub* subs, size_t count) {
    table.resize(0x4000);
    for (int i = 0; i < 0x4000; ++i) table[size_t(i)] = uint16_t(i);
    for (size_t s = 0; s < count; ++s)
        for (int id = subs[s].lo; id <= subs[s].hi; ++id) table[size_t(id)] = subs[s].to;
}

int Mod(int v, int m) {
    int r = v % m;
    return r < 0 ? r + m : r;
}

// Where a cell of the view is read: the wrapping part wraps, the non-wrapping part is read
// in place, anything else lies outside the map.
bool ReadPlace(int x, int y, int* rx, int* ry) {
    const Geometry& g = S().geo;
    if (x < g.wrapWidth || ViewWraps()) {
        *rx = unsigned(x) < unsigned(g.wrapWidth) ? x : Mod(x, g.wrapWidth);
        *ry = unsigned(y) < unsigned(g.wrapHeight) ? y : Mod(y, g.wrapHeight);
        return true;
    }
    if (x < g.mapWidth && y >= 0 && y < g.mapHeight) {
        *rx = x;
        *ry = y;
        return true;
    }
    return false;
}

// The map block holding an in-range cell; null for a block the map file lacks.
const uint8_t* BlockOf(int x, int y, int* block) {
    *block = (x >> 3) * (S().geo.mapHeight >> 3) + (y >> 3);
    return CDHDCache::GetItem(DataFile::Map, *block);
}

inline int CellIndex(int x, int y) { return ((y & 7) << 3) | (x & 7); }

struct Cell {
    uint16_t tile;
    int8_t z;
};

bool ReadCell(int x, int y, Cell* cell) {
    int rx, ry, block;
    if (!ReadPlace(x, y, &rx, &ry)) return false;
    const uint8_t* b = BlockOf(rx, ry, &block);
    if (!b) return false;
    const uint8_t* c = b + 4 + 3 * CellIndex(rx, ry);
    cell->tile = LoadLE16(c);
    cell->z = int8_t(c[2]);
    return true;
}

bool Bit(const std::vector<uint8_t>& bits, int n) { return bits[size_t(n) >> 3] & (1u << (n & 7)); }
void SetBit(std::vector<uint8_t>& bits, int n) { bits[size_t(n) >> 3] |= uint8_t(1u << (n & 7)); }

void CheckBlock(int block, const uint8_t* bytes) {
    State& s = S();
    if (!s.checkOn || block < 0 || block >= kCheckBlocks || Bit(s.checked, block)) return;
    SetBit(s.checked, block);
    if (!Bit(s.listed, block)) return;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!EVP_Digest(bytes, MapManager::kBlockBytes, digest, &len, EVP_md5(), nullptr)) return;
    int expected = (s.expected[size_t(block) >> 1] >> ((block & 1) ? 0 : 4)) & 0xF;
    if ((digest[0] >> 4) == expected) return;
    ZNReport::warning("MapManager::GetLandZ: map block %d does not match the check table. reporting it.\n", block);
    auto packet = MapManager::BuildMapBlockReport(uint32_t(block), bytes);
    if (s.reportSink) s.reportSink(packet.data(), packet.size());
}

constexpr int16_t kNoCell = INT16_MIN;

// The cells of a rectangle of the view read once: a land pass creates cells whose
// neighbourhoods (x − 1 … x + 2, y − 1 … y + 2) overlap, so each cell is read once per pass
// rather than up to 21 times.
struct Strip {
    static constexpr int kMax = 40 * 40;
    int x0 = 0, y0 = 0, w = 0, h = 0;
    int16_t z[kMax];  // kNoCell: outside the map
    uint16_t tile[kMax];

    void Fill(int left, int top, int width, int height) {
        x0 = left;
        y0 = top;
        w = width;
        h = height;
        const Geometry& g = S().geo;
        const int bpc = g.mapHeight >> 3;
        // Each column is read in one of three ways: in the wrapping part (x wraps, and so
        // does y), in the non-wrapping part (read in place while y lies on the map), or not
        // at all (outside). The columns fall into runs of one way and one block column;
        // each run is copied block by block down the rows, so that a block is fetched once
        // per run rather than once per cell.
        enum { kWrap, kInPlace, kOutside };
        // Around a centre in the wrapping part every column wraps.
        const int wrapsBelow = ViewWraps() ? INT_MAX : g.wrapWidth;
        for (int i = 0; i < w;) {
            int x = x0 + i;
            int how = x < wrapsBelow ? kWrap : x < g.mapWidth ? kInPlace : kOutside;
            int rx = how == kWrap ? Mod(x, g.wrapWidth) : x;
            // The run ends at the block's edge, at the wrap line and at the strip's edge.
            int run = 8 - (rx & 7);
            if (how == kWrap) run = std::min(run, g.wrapWidth - rx);
            if (how == kInPlace) run = std::min(run, g.mapWidth - x);
            run = std::min(run, w - i);
            if (how == kOutside) run = w - i;
            // Down the rows in stretches that stay in one block (or off the map): one fetch
            // and one address per stretch, then a fixed step of one block row per row.
            for (int j = 0; j < h;) {
                int y = y0 + j, ry = y, rows = h - j;
                bool inside = false;
                if (how == kWrap) {
                    if (unsigned(y) >= unsigned(g.wrapHeight)) ry = Mod(y, g.wrapHeight);
                    inside = true;
                    rows = std::min({rows, 8 - (ry & 7), g.wrapHeight - ry});
                } else if (how == kInPlace) {
                    inside = y >= 0 && y < g.mapHeight;
                    if (inside) rows = std::min({rows, 8 - (y & 7), g.mapHeight - y});
                    else if (y < 0) rows = std::min(rows, -y);
                }
                const uint8_t* bytes = inside ? CDHDCache::GetItem(DataFile::Map, (rx >> 3) * bpc + (ry >> 3)) : nullptr;
                const uint8_t* c = bytes ? bytes + 4 + 3 * CellIndex(rx, ry) : nullptr;
                for (int end = j + rows; j < end; ++j, c += bytes ? 3 * 8 : 0) {
                    int16_t* zRow = z + j * w + i;
                    uint16_t* tileRow = tile + j * w + i;
                    if (!bytes) {
                        for (int n = 0; n < run; ++n) zRow[n] = kNoCell;
                        continue;
                    }
                    for (int n = 0; n < run; ++n) {
                        tileRow[n] = LoadLE16(c + 3 * n);
                        zRow[n] = int8_t(c[3 * n + 2]);
                    }
                }
            }
            i += run;
        }
    }
    int At(int x, int y) const { return (y - y0) * w + (x - x0); }
};

// A land object for a cell whose neighbourhood lies inside the strip. Inlined into the two
// loops that make land, one call per land object saved.
[[gnu::always_inline]] inline LandCell MakeLandCell(const Strip& strip, int x, int y) {
    LandCell lc{};
    lc.x = x;
    lc.y = y;
    int k = strip.At(x, y);
    if (strip.z[k] == kNoCell) {
        int rx, ry;
        // Outside both parts of the map, or in a block the map file lacks.
        lc.tileId = ReadPlace(x, y, &rx, &ry) ? MapManager::kOutsideTile & 0x7FFF : MapManager::kOutsideLandObjectTile;
        return lc;
    }
    const int16_t* at = strip.z + k;
    const int z = at[0];
    lc.tileId = uint16_t(MapManager::SeasonLandTile(strip.tile[k]) & 0x7FFF);
    // The corners (0,0), (1,0), (1,1), (0,1); one outside the map counts as height 0. The
    // first is the cell itself.
    auto height = [](int v) { return v == kNoCell ? 0 : v; };
    const int c1 = height(at[1]), c2 = height(at[strip.w + 1]), c3 = height(at[strip.w]);
    lc.corners = {int8_t(z), int8_t(c1), int8_t(c2), int8_t(c3)};
    const int sum = z + c1 + c2 + c3;
    const bool cornersEqual = c1 == z && c2 == z && c3 == z;
    lc.z = z;
    if (TileData::Land(lc.tileId).textureId == 0) return lc;  // always drawn flat
    bool flat = cornersEqual;
    for (int j = -1; flat && j <= 2; ++j) {
        const int16_t* row = strip.z + k + j * strip.w;
        for (int i = -1; i <= 2; ++i) {
            if (row[i] == kNoCell) goto scanned;  // the scan ends at the map's edge
            if (row[i] != z) {
                flat = false;
                break;
            }
        }
    }
scanned:
    if (!flat) {
        lc.stretched = true;
        lc.z = sum >> 2;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                const int v = at[(j - 1) * strip.w + (i - 1)];
                lc.area[j][i] = int8_t(v == kNoCell ? 0 : v);
                if (v != kNoCell) lc.areaInside = uint16_t(lc.areaInside | 1u << (4 * j + i));
            }
    }
    return lc;
}

// Land for the cells of one line of the view (2 × range + 1 cells from (x, y) by (stepX,
// stepY)) that lack it. Walking back over ground seen a moment ago, most of a line still has
// its land: the strip is read only around the span of cells that need it, and not at all
// when none does.
void CreateLineLand(MapWorld& world, Strip& strip, int x, int y, int stepX, int stepY) {
    constexpr int kCount = 2 * MapManager::kViewRange + 1;
    bool missing[kCount];
    if (world.FindMissingLand(x, y, stepX, stepY, kCount, missing) == 0) return;
    int first = 0, last = kCount - 1;
    while (!missing[first]) ++first;
    while (!missing[last]) --last;
    int span = last - first + 1;
    if (stepX)
        strip.Fill(x + first - 1, y - 1, span + 3, 4);
    else
        strip.Fill(x - 1, y + first - 1, 4, span + 3);
    for (int n = first; n <= last; ++n)
        if (missing[n]) world.CreateLand(MakeLandCell(strip, x + n * stepX, y + n * stepY));
}

void LoadStatics() {
    State& s = S();
    int bx0 = (s.cx - MapManager::kViewRange) >> 3, by0 = (s.cy - MapManager::kViewRange) >> 3;
    if (bx0 == s.lastBx && by0 == s.lastBy) return;
    MapWorld& world = World();
    world.DeleteStaticsOutside(bx0, by0);
    int bpc = s.geo.mapHeight >> 3, columns = s.geo.mapWidth >> 3;
    // Which blocks of the new window are already in the world, by their place in it.
    bool present[6][6] = {};
    for (size_t i = 0; i < s.loaded.size(); ++i) {
        if (s.loaded[i] < 0) continue;
        int bx = s.loadedAt[i][0] - bx0, by = s.loadedAt[i][1] - by0;
        if (bx < 0 || bx >= 6 || by < 0 || by >= 6) s.loaded[i] = -1;
        else present[by][bx] = true;
    }
    size_t freeSlot = 0;
    const bool wraps = ViewWraps();
    // Statics of a block read wrapped are placed where the window holds the block.
    struct Placing {
        MapWorld* world;
        int dx, dy;
    };
    const int wrapColumns = s.geo.wrapWidth >> 3, wrapRows = s.geo.wrapHeight >> 3;
    for (int by = by0; by < by0 + 6; ++by) {
        for (int bx = bx0; bx < bx0 + 6; ++bx) {
            // Nearly always inside already: the division only for a block across the line.
            int rbx = bx, rby = by;
            if (wraps && unsigned(bx) >= unsigned(wrapColumns)) rbx = Mod(bx, wrapColumns);
            if (wraps && unsigned(by) >= unsigned(wrapRows)) rby = Mod(by, wrapRows);
            if (rbx < 0 || rby < 0 || rbx >= columns || rby >= bpc || present[by - by0][bx - bx0]) continue;
            int block = rbx * bpc + rby;
            // A block read in place goes straight to the world, as a step loads six of them;
            // only one read across the line has its statics moved.
            if (rbx == bx && rby == by) {
                MapManager::ReadStatics(
                    block, [](void* w, const StaticCell& c) { static_cast<MapWorld*>(w)->CreateStatic(c); }, &world);
            } else {
                Placing placing{&world, (bx - rbx) * 8, (by - rby) * 8};
                MapManager::ReadStatics(
                    block,
                    [](void* p, const StaticCell& c) {
                        auto* to = static_cast<Placing*>(p);
                        StaticCell at = c;
                        at.x += to->dx;
                        at.y += to->dy;
                        to->world->CreateStatic(at);
                    },
                    &placing);
            }
            while (s.loaded[freeSlot] >= 0) ++freeSlot;  // 36 slots for 36 blocks: one is free
            s.loaded[freeSlot] = block;
            s.loadedAt[freeSlot][0] = bx;
            s.loadedAt[freeSlot][1] = by;
        }
    }
    s.lastBx = bx0;
    s.lastBy = by0;
}

}  // namespace

int MapWorld::FindMissingLand(int x, int y, int stepX, int stepY, int count, bool* missing) {
    int lacking = 0;
    for (int n = 0; n < count; ++n) {
        missing[n] = !HasLand(x + n * stepX, y + n * stepY);
        lacking += missing[n];
    }
    return lacking;
}

// ---- geometry and state -----------------------------------------------------------------

void MapManager::startup() {
    State& s = S();
    s.geo = kMap0;
    mapWidth_ = s.geo.mapWidth;
    s.mapNumber = 0;
    s.cx = s.cy = s.cz = 0;
    s.lastBx = s.lastBy = -9999;
    s.loaded.fill(-1);
    s.fullScan = true;
    SetSeason(s.season);
    s.checkOn = false;
    s.checked.assign(kCheckBlocks / 8, 0);
    // The check table ships beside the map; without it the check stays off.
    if (FileManager::isStarted()) LoadMapCheckFile();
}

void MapManager::shutdown() {
    State& s = S();
    s.loaded.fill(-1);
    s.lastBx = s.lastBy = -9999;
    s.checkOn = false;
}

void MapManager::setWorld(MapWorld* world) { S().world = world; }

void MapManager::SetMap(int mapNumber) {
    State& s = S();
    // Every number but 2 is map 0: only a change between the two is a change of map.
    bool changed = (mapNumber == 2) != (s.mapNumber == 2);
    s.mapNumber = mapNumber;
    s.geo = mapNumber == 2 ? kMap2 : kMap0;
    mapWidth_ = s.geo.mapWidth;
    if (!changed) return;
    Reset();
    World().ResetWalk();
}

int MapManager::mapNumber() { return S().mapNumber; }
int MapManager::mapHeight() { return S().geo.mapHeight; }
int MapManager::wrapWidth() { return S().geo.wrapWidth; }
int MapManager::wrapHeight() { return S().geo.wrapHeight; }
int MapManager::blocksPerColumn() { return S().geo.mapHeight >> 3; }
int MapManager::BlockNumber(int x, int y) { return (x >> 3) * blocksPerColumn() + (y >> 3); }
MapPoint MapManager::Centre() { return {S().cx, S().cy, S().cz}; }
const std::array<int, 36>& MapManager::LoadedStatics() { return S().loaded; }

void MapManager::Reset() {
    State& s = S();
    s.fullScan = true;
    s.lastBx = s.lastBy = -9999;
    s.loaded.fill(-1);
    World().ClearLandAndTransient();
}

// ---- view -------------------------------------------------------------------------------

void MapManager::SetView(int x, int y, int z, int server) {
    State& s = S();
    if (x == -1) return;
    s.fullScan = true;  // a placement may follow a change that cleared land
    s.cx = x;
    s.cy = y;
    s.cz = z;
    if (World().PlayerUnplaced()) return;
    UpdateView();
    World().DestroyEffects();
}

void MapManager::MoveView(int dx, int dy, int z) {
    State& s = S();
    bool wrapping = s.cx < s.geo.wrapWidth;
    s.cx += dx;
    s.cy += dy;
    s.cz = z;
    if (wrapping) {
        int W = s.geo.wrapWidth, H = s.geo.wrapHeight;
        int shiftX = s.cx >= W ? -W : s.cx < 0 ? W : 0;
        int shiftY = s.cy >= H ? -H : s.cy < 0 ? H : 0;
        s.cx += shiftX;
        s.cy += shiftY;
        if (shiftX || shiftY) {
            World().ShiftObjects(shiftX, shiftY);
            // The statics loaded move with the objects: their blocks stay in the window.
            for (size_t i = 0; i < s.loaded.size(); ++i) {
                s.loadedAt[i][0] += shiftX >> 3;
                s.loadedAt[i][1] += shiftY >> 3;
            }
            if (s.lastBx != -9999) s.lastBx += shiftX >> 3, s.lastBy += shiftY >> 3;
            s.fullScan = true;
        }
    }
    if (!World().PlayerUnplaced()) UpdateView();
}

void MapManager::UpdateView() {
    State& s = S();
    MapWorld& world = World();
    world.FollowWindow(s.cx, s.cy);
    LoadStatics();
    static Strip strip;
    const int r = kViewRange;
    int dx = s.cx - s.viewX, dy = s.cy - s.viewY;
    if (s.fullScan || std::abs(dx) > 1 || std::abs(dy) > 1) {
        strip.Fill(s.cx - r - 1, s.cy - r - 1, 2 * r + 4, 2 * r + 4);
        bool missing[2 * kViewRange + 1];
        for (int y = s.cy - r; y <= s.cy + r; ++y) {
            if (world.FindMissingLand(s.cx - r, y, 1, 0, 2 * r + 1, missing) == 0) continue;
            for (int n = 0; n <= 2 * r; ++n)
                if (missing[n]) world.CreateLand(MakeLandCell(strip, s.cx - r + n, y));
        }
    } else {
        // A step of one cell: only the column and row that entered the view can lack land.
        if (dx) CreateLineLand(world, strip, s.cx + dx * r, s.cy - r, 0, 1);
        if (dy) CreateLineLand(world, strip, s.cx - r, s.cy + dy * r, 1, 0);
    }
    s.fullScan = false;
    s.viewX = s.cx;
    s.viewY = s.cy;
    int landZ = 0;
    if (!world.LandZ(s.cx, s.cy, &landZ)) landZ = 0;
    world.UpdateTerrainCut(s.cz, landZ);
}

int MapManager::ReadStatics(int block, void (*sink)(void*, const StaticCell&), void* context) {
    int32_t length = 0;
    const uint8_t* record = GetStaticsBlock(block, &length);
    if (!record) return 0;
    int count = length / kStaticEntry;  // a trailing partial entry is ignored
    // The sink makes each static, which reads its art through the cache; a cache block may
    // be handed to another record by then, so the entries are read from a copy. The copy's
    // buffer is kept: a walk reads statics at every block edge.
    static std::vector<uint8_t> entries;
    entries.assign(record, record + size_t(count) * kStaticEntry);
    const uint8_t* p = entries.data();
    int bpc = blocksPerColumn();
    int baseX = (block / bpc) * 8, baseY = (block % bpc) * 8;
    for (int i = 0; i < count; ++i, p += kStaticEntry) {
        uint16_t id = LoadLE16(p);
        if (id >= 0x4000) id = 1;
        StaticCell c;
        c.tileId = SeasonStaticTile(id);
        // Positions within the block are taken as 0-7 whatever the byte says.
        c.x = baseX + (int8_t(p[2]) & 7);
        c.y = baseY + (int8_t(p[3]) & 7);
        c.z = int8_t(p[4]);
        c.hue = LoadLE16(p + 5);
        c.lightId = TileData::StaticLightId(c.tileId);
        c.block = block;
        if (sink) sink(context, c);
    }
    return count;
}

// ---- queries ----------------------------------------------------------------------------

const uint8_t* MapManager::GetMapBlock(int block) {
    if (block < 0 || block >= (mapWidth() >> 3) * blocksPerColumn()) return nullptr;
    return CDHDCache::GetItem(DataFile::Map, block);
}

const uint8_t* MapManager::GetStaticsBlock(int block, int32_t* length) {
    *length = 0;
    if (block < 0 || block >= (mapWidth() >> 3) * blocksPerColumn()) return nullptr;
    return CDHDCache::GetCacheItem(DataFile::StaIdx, DataFile::Statics, block, length);
}

int MapManager::GetLandZ(int x, int y) {
    const Geometry& g = S().geo;
    if (x < 0) x += g.mapWidth;
    else if (x >= g.mapWidth) x -= g.mapWidth;
    if (y < 0) y += g.mapHeight;
    else if (y >= g.mapHeight) y -= g.mapHeight;
    if (x < 0 || x >= g.mapWidth || y < 0 || y >= g.mapHeight) return 0;
    int block;
    const uint8_t* b = BlockOf(x, y, &block);
    if (!b) return 0;
    int z = int8_t(b[4 + 3 * CellIndex(x, y) + 2]);
    CheckBlock(block, b);
    return z;
}

std::array<int8_t, 4> MapManager::GetCornerZ(int x, int y) {
    std::array<int8_t, 4> corners{};
    Cell c;
    if (!ReadCell(x, y, &c)) return corners;
    static const int kCorner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
        corners[size_t(i)] = ReadCell(x + kCorner[i][0], y + kCorner[i][1], &c) ? c.z : 0;
    return corners;
}

uint16_t MapManager::GetLandTile(int x, int y) {
    Cell c;
    if (!ReadCell(x, y, &c)) return kOutsideTile;
    return SeasonLandTile(c.tile);
}

int MapManager::Distance(const MapPoint& a, const MapPoint& b) {
    int W = wrapWidth(), H = wrapHeight();
    if ((a.x < W) != (b.x < W)) return 9999;
    int dx = std::abs(a.x - b.x), dy = std::abs(a.y - b.y);
    if (a.x < W) {
        dx = std::min(dx, W - dx);
        dy = std::min(dy, H - dy);
    }
    return std::max(dx, dy);
}

int MapManager::DistanceTo(const MapPoint& a, int x, int y) { return Distance(a, {x, y, 0}); }

int MapManager::IsLineClear(const MapPoint& from, const MapPoint& to, uint32_t mask) {
    int dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    int n = std::max(std::abs(dx), std::abs(dy));
    if (n == 0) return 1;
    int64_t fx = int64_t(from.x) << 16, fy = int64_t(from.y) << 16, fz = int64_t(from.z) << 16;
    int64_t sx = int64_t(dx) * 65536 / n, sy = int64_t(dy) * 65536 / n, sz = int64_t(dz) * 65536 / n;
    for (int i = 1; i < n; ++i) {
        fx += sx;
        fy += sy;
        fz += sz;
        if (World().BlocksLine(int(fx >> 16), int(fy >> 16), int(fz >> 16), mask)) return 0;
    }
    return 1;
}

// ---- seasons ----------------------------------------------------------------------------

void MapManager::SetSeason(int season) {
    State& s = S();
    s.season = season;
    BuildSubstitutions(s.landSub, kLand3, season == 3 ? std::size(kLand3) : 0);
    switch (season) {
        case 0: BuildSubstitutions(s.staticSub, kStatics0, std::size(kStatics0)); break;
        case 2: BuildSubstitutions(s.staticSub, kStatics2, std::size(kStatics2)); break;
        case 4: BuildSubstitutions(s.staticSub, kStatics4, std::size(kStatics4)); break;
        default: BuildSubstitutions(s.staticSub, nullptr, 0); break;
    }
}

int MapManager::Season() { return S().season; }

uint16_t MapManager::SeasonLandTile(uint16_t id) {
    const auto& t = S().landSub;
    return id < t.size() ? t[id] : id;
}

uint16_t MapManager::SeasonStaticTile(uint16_t id) {
    const auto& t = S().staticSub;
    return id < t.size() ? t[id] : id;
}

// ---- map check --------------------------------------------------------------------------

bool MapManager::LoadMapCheckTable(const std::string& text) {
    State& s = S();
    s.expected.assign(kCheckBlocks / 2, 0);
    s.listed.assign(kCheckBlocks / 8, 0);
    s.checkTable = false;
    std::istringstream in(text);
    std::string line;
    int entries = 0, bad = 0;
    while (std::getline(in, line)) {
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream fields(line);
        long block = -1;
        std::string digest;
        if (!(fields >> block)) continue;  // blank or comment line
        fields >> digest;
        bool hex = digest.size() == 32 &&
                   std::all_of(digest.begin(), digest.end(), [](char c) { return std::isxdigit(uint8_t(c)); });
        if (!hex || block < 0 || block >= kCheckBlocks) {
            ++bad;
            continue;
        }
        int nibble = std::isdigit(uint8_t(digest[0])) ? digest[0] - '0' : std::tolower(uint8_t(digest[0])) - 'a' + 10;
        uint8_t& pair = s.expected[size_t(block) >> 1];
        pair = (block & 1) ? uint8_t((pair & 0xF0) | nibble) : uint8_t((pair & 0x0F) | nibble << 4);
        SetBit(s.listed, int(block));
        ++entries;
    }
    if (bad) ZNReport::warning("MapManager::LoadMapCheckTable: %d lines ignored.\n", bad);
    s.checkTable = entries > 0;
    ZNReport::message("MapManager::LoadMapCheckTable: %d blocks in the map check table.\n", entries);
    return s.checkTable;
}

bool MapManager::LoadMapCheckFile() {
    std::vector<uint8_t> bytes;
    int n = FileManager::load("mapcheck.txt", bytes);
    if (n <= 0) {
        S().checkTable = false;
        ZNReport::message("MapManager::LoadMapCheckFile: no 'mapcheck.txt'. the map-block check is off.\n");
        return false;
    }
    return LoadMapCheckTable(std::string(bytes.begin(), bytes.begin() + std::min(size_t(n), bytes.size())));
}

void MapManager::EnableMapCheck(bool on) {
    State& s = S();
    if (on && !s.checkTable) {
        ZNReport::message("MapManager::EnableMapCheck: no map check table ('mapcheck.txt'). the map-block check is off.\n");
        on = false;
    }
    s.checkOn = on;
    if (s.checked.size() != size_t(kCheckBlocks / 8)) s.checked.assign(kCheckBlocks / 8, 0);
}

bool MapManager::MapCheckOn() { return S().checkOn; }
void MapManager::SetMapReportSink(ReportSink sink) { S().reportSink = sink; }

std::array<uint8_t, 203> MapManager::BuildMapBlockReport(uint32_t block, const uint8_t* bytes) {
    std::array<uint8_t, 203> p{};
    p[0] = 0xC5;
    for (int i = 0; i < 4; ++i) p[size_t(1 + i)] = uint8_t(block >> (24 - 8 * i));
    std::memcpy(p.data() + 7, bytes, kBlockBytes);
    return p;
}
