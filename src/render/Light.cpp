#include "render/Light.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/Config.h"
#include "core/FileManager.h"
#include "core/ZNReport.h"
#include "data/ByteReader.h"
#include "render/DirtyRects.h"
#include "render/DrawList.h"
#include "render/GraphicManager.h"
#include "world/DrawTable.h"
#include "world/Mobile.h"
#include "world/Obj.h"
#include "world/ObjectManager.h"

namespace LightManager {
namespace {

constexpr int kTileW = 64, kTileH = 48;
constexpr uint32_t kNoBlockFlag = 0x4;  // tile data: a node with this flag lets light through

struct ShapeRec {
    size_t offset = 0;
    int width = 0, height = 0;
    bool present = false;
};

// The shapes as loaded, and the same bytes with every intensity held to 31 (at the same
// offsets), which is what the plain pass subtracts.
std::vector<uint8_t> shapeBytes;
std::vector<uint8_t> clampedBytes;
std::array<ShapeRec, kMaxShape + 1> shapes{};

constexpr std::array<uint8_t, 32> kStrong = {0,  1,  2,  4,  6,  8,  11, 14, 17, 20, 23, 26, 29, 30, 31, 31,
                                             31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31};
constexpr std::array<uint8_t, 32> kMedium = {0, 0, 0, 0, 0,  0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,
                                             5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 17, 19, 21, 23, 25, 27};
constexpr std::array<uint8_t, 32> kWeak = {0, 0, 0, 0, 0, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
                                           1, 2, 3, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28};
constexpr std::array<uint8_t, 32> kFaint = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                            0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

enum class Colour { White, WhiteMedium, Blue, Green, YellowWeak, YellowMedium, OrangeStrong, OrangeWeak, Red, Purple };
constexpr int kColourCount = 10;

// The hot loops below are plain loops over byte and word arrays for the vectoriser; on
// x86-64 they are also built for AVX2, which the loader picks when the processor has it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define ZN_LIGHT_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ZN_LIGHT_CLONES
#endif

bool In(int g, int lo, int hi) { return g >= lo && g <= hi; }

// The colour of a source's light by its graphic; later rules override earlier ones.
Colour ColourOf(int g) {
    Colour c = Colour::White;
    if (g == 4012) c = Colour::OrangeStrong;
    else if (g == 4017) c = Colour::YellowWeak;
    else if (g == 5703) c = Colour::YellowMedium;
    else if (g == 6587 || g == 7979) c = Colour::Red;
    if (In(g, 2555, 2580)) c = Colour::OrangeStrong;
    else if (In(g, 2581, 2601) || In(g, 2842, 2856)) c = Colour::White;
    else if (In(g, 3553, 3562)) c = Colour::OrangeWeak;
    else if (In(g, 6217, 6224) || In(g, 6227, 6234)) c = Colour::YellowMedium;
    else if (In(g, 6522, 6569) || In(g, 6571, 6582)) c = Colour::YellowWeak;
    else if (In(g, 7885, 7890)) c = Colour::Green;
    if (g == 8148 || g == 3948) c = Colour::Blue;
    if (In(g, 3629, 3632)) c = Colour::WhiteMedium;
    else if (In(g, 3633, 3635)) c = Colour::Red;
    else if (In(g, 3676, 3690)) c = Colour::Purple;
    else if (In(g, 4846, 4941) || In(g, 12394, 12955) || In(g, 13371, 13420) || In(g, 13639, 13644))
        c = Colour::OrangeWeak;
    else if (In(g, 14612, 14633)) c = Colour::Green;
    else if (In(g, 14662, 14692) || In(g, 14695, 14714)) c = Colour::Purple;
    else if (In(g, 14732, 14751)) c = Colour::OrangeWeak;
    else if (In(g, 15874, 15883)) c = Colour::Green;
    else if (In(g, 15911, 15930)) c = Colour::OrangeWeak;
    return c;
}

// How much a colour lowers the red, green and blue darkness for shape intensity v.
std::array<uint8_t, 3> Amounts(Colour c, int v) {
    const uint8_t u = uint8_t(v);
    switch (c) {
        case Colour::White: return {u, u, u};
        case Colour::WhiteMedium: return {kMedium[v], kMedium[v], kMedium[v]};
        case Colour::Blue: return {uint8_t(v / 2), uint8_t(v / 2), u};
        case Colour::Green: return {0, kWeak[v], 0};
        case Colour::YellowWeak: return {kWeak[v], kWeak[v], 0};
        case Colour::YellowMedium: return {kMedium[v], kMedium[v], 0};
        case Colour::OrangeStrong: return {kStrong[v], uint8_t(kStrong[v] / 2), 0};
        case Colour::OrangeWeak: return {kWeak[v], uint8_t(kWeak[v] / 2), 0};
        case Colour::Red: return {u, 0, 0};
        case Colour::Purple: return {kFaint[v], 0, kWeak[v]};
    }
    return {u, u, u};
}

// For coloured light, each shape is turned once per colour into three planes of w x h bytes:
// how much the red, green and blue darkness drop under each shape pixel. A plane that drops
// nothing anywhere is left out (the pass skips it). Built on first use; kept until the shapes
// are loaded again.
struct AmountPlanes {
    std::vector<uint8_t> bytes;  // three planes, one after another
    bool built = false, used[3] = {false, false, false};
};
std::array<std::array<AmountPlanes, kColourCount>, kMaxShape + 1> amountPlanes;

const AmountPlanes& PlanesOf(int number, Colour colour) {
    AmountPlanes& p = amountPlanes[size_t(number)][size_t(colour)];
    if (p.built) return p;
    const ShapeRec& r = shapes[size_t(number)];
    const size_t n = size_t(r.width) * size_t(r.height);
    const uint8_t* v = clampedBytes.data() + r.offset;
    p.bytes.assign(3 * n, 0);
    for (size_t i = 0; i < n; ++i) {
        const std::array<uint8_t, 3> a = Amounts(colour, v[i]);
        for (size_t c = 0; c < 3; ++c) {
            p.bytes[c * n + i] = a[c];
            p.used[c] = p.used[c] || a[c] != 0;
        }
    }
    p.built = true;
    return p;
}

// A source as the pass needs it: where its shape's top-left falls (game-window pixels), its
// size, and what it lowers each channel's darkness by under each shape pixel (plain light
// uses the first plane only; a null plane lowers nothing).
struct Placed {
    const uint8_t* planes[3];
    int left, top, width, height;
};

// The object drawn for a source: a worn item is shown by its wearer.
const CObj& DrawnObject(const CObj& source) {
    if (source.IsTransient()) {
        const auto& d = static_cast<const CDynamicObj&>(source);
        if (d.IsWorn() && d.owner) return *d.owner;
    }
    return source;
}

void Centre(const CObj& drawn, int* cx, int* cy) {
    if (drawn.IsMobile()) {
        static_cast<const CMobile&>(drawn).AnchorPoint(cx, cy);
        *cx -= CameraX();
        *cy -= CameraY();
        return;
    }
    *cx = DrawMapThingie::ColumnKey(drawn.x, drawn.y) * 22 - CameraX();
    *cy = DrawMapThingie::DiagonalSum(drawn.x, drawn.y) * 22 - 4 * drawn.z - CameraY() + 43;
}

// A node in the cell south-east of the source more than 4 above it stops the light; a cell
// the draw table does not hold stops nothing.
bool Blocked(const CObj& drawn) {
    const int bx = drawn.x + 1, by = drawn.y + 1;
    for (const CDrawItem* n = DrawMapThingie::Head(bx, by); n; n = n->cellNext) {
        if (n->x != bx || n->y != by) continue;
        if (n->z <= drawn.z + 4 || n->IsMobile() || n->IsHidden()) continue;
        if (n->IsLand() || !(n->GetTileFlags() & kNoBlockFlag)) return true;
    }
    return false;
}

bool PlaceSource(const CObj& source, bool coloured, Placed* out) {
    const int s = SourceShape(source);
    int w = 0, h = 0;
    if (!Shape(s, &w, &h)) return false;
    const CObj& drawn = DrawnObject(source);
    if (drawn.IsHidden() || !drawn.inDrawTable || Blocked(drawn)) return false;
    int cx = 0, cy = 0;
    Centre(drawn, &cx, &cy);
    *out = {{nullptr, nullptr, nullptr}, cx - w / 2, cy - h / 2 - 22, w, h};
    if (coloured) {
        const AmountPlanes& p = PlanesOf(s, ColourOf(source.graphic));
        const size_t n = size_t(w) * size_t(h);
        for (size_t c = 0; c < 3; ++c) out->planes[c] = p.used[c] ? p.bytes.data() + c * n : nullptr;
    } else {
        out->planes[0] = clampedBytes.data() + shapes[size_t(s)].offset;
    }
    return true;
}

std::vector<Placed> PlacedSources(bool coloured) {
    std::vector<Placed> out;
    int guard = 0;
    for (CObj* o = CObjectManager::lightList.head; o && ++guard < 100000; o = CObjectManager::lightList.Next(o)) {
        Placed p;
        if (PlaceSource(*o, coloured, &p)) out.push_back(p);
    }
    return out;
}

// Each channel c at level k becomes c * (32 - k) / 32, which is (c * (32 - k)) >> 5 for these
// non-negative values; every product fits in 16 bits. In 5-6-5 the green channel's lowest
// bit is dropped, as a 5-5-5 round trip would. kr, kg and kb give each pixel's levels (the
// same array for all three in plain light).
template <int kRs, int kGs>
[[gnu::always_inline]] inline void ScaleRow(uint16_t* __restrict px, const uint8_t* __restrict kr,
                                            const uint8_t* __restrict kg, const uint8_t* __restrict kb, int count) {
    for (int i = 0; i < count; ++i) {
        const uint16_t p = px[i];
        const uint16_t r = uint16_t(((p >> kRs) & 31) * (32 - kr[i]) >> 5);
        const uint16_t g = uint16_t(((p >> kGs) & 31) * (32 - kg[i]) >> 5);
        const uint16_t b = uint16_t((p & 31) * (32 - kb[i]) >> 5);
        px[i] = uint16_t(r << kRs | g << kGs | b);
    }
}

// The tile's rows: `pitch` pixels apart in the frame, kTileW levels apart in the map.
ZN_LIGHT_CLONES void ScaleTilePlain(uint16_t* px, int pitch, const uint8_t* k, int width, int height, bool use565) {
    for (int y = 0; y < height; ++y, px += pitch, k += kTileW) {
        if (use565) ScaleRow<11, 6>(px, k, k, k, width);
        else ScaleRow<10, 5>(px, k, k, k, width);
    }
}

ZN_LIGHT_CLONES void ScaleTileColoured(uint16_t* px, int pitch, const uint8_t* kr, const uint8_t* kg,
                                       const uint8_t* kb, int width, int height, bool use565) {
    for (int y = 0; y < height; ++y, px += pitch, kr += kTileW, kg += kTileW, kb += kTileW) {
        if (use565) ScaleRow<11, 6>(px, kr, kg, kb, width);
        else ScaleRow<10, 5>(px, kr, kg, kb, width);
    }
}

// One level for a whole run (a tile no source reaches).
template <int kRs, int kGs>
[[gnu::always_inline]] inline void DarkenRow(uint16_t* __restrict px, int count, uint32_t mr, uint32_t mg,
                                             uint32_t mb) {
    for (int i = 0; i < count; ++i) {
        const uint32_t p = px[i];
        const uint32_t r = ((p >> kRs) & 31) * mr >> 5, g = ((p >> kGs) & 31) * mg >> 5, b = (p & 31) * mb >> 5;
        px[i] = uint16_t(r << kRs | g << kGs | b);
    }
}

ZN_LIGHT_CLONES void DarkenTile(uint16_t* px, int pitch, int width, int height, int k, bool use565) {
    const uint32_t m = uint32_t(32 - k);
    for (int y = 0; y < height; ++y, px += pitch) {
        if (use565) DarkenRow<11, 6>(px, width, m, m, m);
        else DarkenRow<10, 5>(px, width, m, m, m);
    }
}

// level = max(level - amount, 0) over a rectangle of the map (rows kTileW apart) from a
// shape's plane (rows `stride` apart).
ZN_LIGHT_CLONES void LowerRect(uint8_t* __restrict level, const uint8_t* __restrict amount, int stride, int width,
                               int height) {
    for (int y = 0; y < height; ++y, level += kTileW, amount += stride)
        for (int i = 0; i < width; ++i) level[i] = uint8_t(level[i] - std::min(level[i], amount[i]));
}

template <bool kColoured>
void Pass(const Rect& clip, const Surface& target) {
    if (clip.Empty() || !target.base) return;
    const int d0 = BaseDarkness();
    // Light sources only lower the level: at level 0 the frame stays as painted.
    if (d0 == 0) return;
    const std::vector<Placed> sources = PlacedSources(kColoured);
    const bool use565 = Config::use565;
    constexpr int kChannels = kColoured ? 3 : 1;
    // One plane per channel, rows kTileW apart whatever the tile's width.
    alignas(64) uint8_t map[kChannels][kTileW * kTileH];
    for (int ty = clip.top; ty < clip.bottom; ty += kTileH)
        for (int tx = clip.left; tx < clip.right; tx += kTileW) {
            const Rect tile{tx, ty, std::min(tx + kTileW, clip.right), std::min(ty + kTileH, clip.bottom)};
            const int tw = tile.Width();
            bool lit = false;
            for (const Placed& s : sources) {
                const Rect r = Rect{s.left, s.top, s.left + s.width, s.top + s.height}.Intersect(tile);
                if (r.Empty()) continue;
                if (!lit) std::memset(map, d0, sizeof map);
                lit = true;
                for (int c = 0; c < kChannels; ++c) {
                    if (!s.planes[c]) continue;
                    const uint8_t* a = s.planes[c] + size_t(r.top - s.top) * size_t(s.width) + size_t(r.left - s.left);
                    uint8_t* m = map[c] + (r.top - tile.top) * kTileW + (r.left - tile.left);
                    LowerRect(m, a, s.width, r.Width(), r.Height());
                }
            }
            uint16_t* px = target.At(tile.left, tile.top);
            if (!lit)
                DarkenTile(px, target.pitch, tw, tile.Height(), d0, use565);  // no source reaches this tile
            else if constexpr (kColoured)
                ScaleTileColoured(px, target.pitch, map[0], map[kColoured ? 1 : 0], map[kColoured ? 2 : 0], tw,
                                  tile.Height(), use565);
            else
                ScaleTilePlain(px, target.pitch, map[0], tw, tile.Height(), use565);
        }
}

void InstalledPass(const Rect& clip, const Surface& target) {
    if (Config::ColoredLighting)
        DrawColouredLight(clip, target);
    else
        DrawLight(clip, target);
}

}  // namespace

void LoadLightShapes(const uint8_t* index, size_t indexLength, const uint8_t* bytes, size_t bytesLength) {
    shapes = {};
    amountPlanes = {};
    shapeBytes.assign(bytes, bytes + bytesLength);
    clampedBytes.resize(bytesLength);
    for (size_t i = 0; i < bytesLength; ++i) clampedBytes[i] = std::min<uint8_t>(bytes[i], 31);
    for (int n = 0; n <= kMaxShape && size_t(n + 1) * 12 <= indexLength; ++n) {
        const uint8_t* rec = index + size_t(n) * 12;
        const int32_t offset = LoadLE32(rec);
        const int32_t length = LoadLE32(rec + 4);
        const int w = LoadLE16(rec + 8), h = LoadLE16(rec + 10);
        // A shape must lie inside the file and hold its w x h bytes.
        if (offset < 0 || length <= 0 || w == 0 || h == 0) continue;
        const uint64_t need = uint64_t(w) * uint64_t(h);
        if (need > uint64_t(length) || uint64_t(offset) + need > shapeBytes.size()) continue;
        shapes[size_t(n)] = {size_t(offset), w, h, true};
    }
}

void LoadLightShapes() {
    ZNReport::message("thelightthingie::startup:\n");
    std::vector<uint8_t> index, bytes;
    const int ni = FileManager::load("lightidx.mul", index);
    const int nb = FileManager::load("light.mul", bytes);
    if (ni <= 0 || nb <= 0) {
        ZNReport::warning("thelightthingie::startup: the light shape files are missing; no light sources are drawn.\n");
        index.clear();
        bytes.clear();
    }
    LoadLightShapes(index.data(), index.size(), bytes.data(), bytes.size());
    SetLightPass(InstalledPass);
}

void FreeLightShapes() {
    ZNReport::message("thelightthingie::shutdown:\n");
    SetLightPass(nullptr);
    shapes = {};
    amountPlanes = {};
    shapeBytes.clear();
    shapeBytes.shrink_to_fit();
    clampedBytes.clear();
    clampedBytes.shrink_to_fit();
}

int BaseDarkness() {
    const CPlayerMobile* player = CObjectManager::player;
    if (player && player->IsGhost()) return 0;
    const int g = CObjectManager::globalLight;
    const int d = g - (player ? int(player->personalLight) : 0);
    // Dark nights hold a positive difference at 24; more personal light never darkens.
    if (Config::DarkNights && g > 12 && d > 0 && d * (d >> 1) > 16) return 24;
    return std::clamp(d, 0, 31);
}

void DrawLight(const Rect& clip, const Surface& target) { Pass<false>(clip, target); }

void DrawColouredLight(const Rect& clip, const Surface& target) { Pass<true>(clip, target); }

void DirtyLight(const CObj& source) {
    int w = 0, h = 0;
    if (!Shape(SourceShape(source), &w, &h)) return;
    int cx = 0, cy = 0;
    Centre(DrawnObject(source), &cx, &cy);
    DirtyRect(Rect{cx - w / 2, cy - h / 2 - 22, cx - w / 2 + w, cy - h / 2 - 22 + h});
}

const uint8_t* Shape(int number, int* width, int* height) {
    if (number < 0 || number > kMaxShape || !shapes[size_t(number)].present) return nullptr;
    const ShapeRec& r = shapes[size_t(number)];
    *width = r.width;
    *height = r.height;
    return shapeBytes.data() + r.offset;
}

int SourceShape(const CObj& source) {
    const int g = source.graphic;
    if (In(g, 14612, 14633) || In(g, 15874, 15883)) return 2;
    bool worn = false;
    if (source.IsTransient()) worn = static_cast<const CDynamicObj&>(source).IsWorn();
    const int s = worn ? source.GetWornLightId() : int(source.lightId);
    return s > kMaxShape ? -1 : s;
}

}  // namespace LightManager
