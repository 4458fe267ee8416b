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

std::vector<uint8_t> shapeBytes;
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

// A source as the pass needs it: what is drawn, where its shape's top-left falls (game-window
// pixels), the shape and the colour.
struct Placed {
    const uint8_t* shape;
    int left, top, width, height;
    Colour colour;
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

bool PlaceSource(const CObj& source, Placed* out) {
    const int s = SourceShape(source);
    int w = 0, h = 0;
    const uint8_t* shape = Shape(s, &w, &h);
    if (!shape) return false;
    const CObj& drawn = DrawnObject(source);
    if (drawn.IsHidden() || !drawn.inDrawTable || Blocked(drawn)) return false;
    int cx = 0, cy = 0;
    Centre(drawn, &cx, &cy);
    *out = {shape, cx - w / 2, cy - h / 2 - 22, w, h, ColourOf(source.graphic)};
    return true;
}

std::vector<Placed> PlacedSources() {
    std::vector<Placed> out;
    int guard = 0;
    for (CObj* o = CObjectManager::lightList.head; o && ++guard < 100000; o = CObjectManager::lightList.Next(o)) {
        Placed p;
        if (PlaceSource(*o, &p)) out.push_back(p);
    }
    return out;
}

// Scales `count` pixels by levels (kr, kg, kb): each channel c becomes c * (32 - k) / 32,
// which is (c * (32 - k)) >> 5 for these non-negative values. One level for the whole run
// keeps the loop free of lookups, so the compiler can work on several pixels at a time. In
// 5-6-5 the green channel's lowest bit is dropped, as a 5-5-5 round trip would.
void DarkenRun(uint16_t* px, int count, int kr, int kg, int kb, bool use565) {
    const uint32_t mr = uint32_t(32 - kr), mg = uint32_t(32 - kg), mb = uint32_t(32 - kb);
    if (use565) {
        for (int i = 0; i < count; ++i) {
            const uint32_t p = px[i];
            const uint32_t r = ((p >> 11) & 31) * mr >> 5, g = ((p >> 6) & 31) * mg >> 5, b = (p & 31) * mb >> 5;
            px[i] = uint16_t(r << 11 | g << 6 | b);
        }
    } else {
        for (int i = 0; i < count; ++i) {
            const uint32_t p = px[i];
            const uint32_t r = ((p >> 10) & 31) * mr >> 5, g = ((p >> 5) & 31) * mg >> 5, b = (p & 31) * mb >> 5;
            px[i] = uint16_t(r << 10 | g << 5 | b);
        }
    }
}

template <bool kColoured>
void Pass(const Rect& clip, const Surface& target) {
    if (clip.Empty() || !target.base) return;
    const int d0 = BaseDarkness();
    // Light sources only lower the level: at level 0 the frame stays as painted.
    if (d0 == 0) return;
    const std::vector<Placed> sources = PlacedSources();
    const bool use565 = Config::use565;
    constexpr int kChannels = kColoured ? 3 : 1;
    uint8_t map[kTileW * kTileH * kChannels];
    for (int ty = clip.top; ty < clip.bottom; ty += kTileH)
        for (int tx = clip.left; tx < clip.right; tx += kTileW) {
            const Rect tile{tx, ty, std::min(tx + kTileW, clip.right), std::min(ty + kTileH, clip.bottom)};
            const int tw = tile.Width();
            bool lit = false;
            for (const Placed& s : sources) {
                const Rect r = Rect{s.left, s.top, s.left + s.width, s.top + s.height}.Intersect(tile);
                if (r.Empty()) continue;
                if (!lit) std::fill(map, map + size_t(tw) * size_t(tile.Height()) * kChannels, uint8_t(d0));
                lit = true;
                for (int y = r.top; y < r.bottom; ++y) {
                    const uint8_t* row = s.shape + size_t(y - s.top) * size_t(s.width);
                    uint8_t* m = map + (size_t(y - tile.top) * size_t(tw) + size_t(r.left - tile.left)) * kChannels;
                    for (int x = r.left; x < r.right; ++x, m += kChannels) {
                        const int v = std::min<int>(row[x - s.left], 31);
                        if constexpr (kColoured) {
                            const auto a = Amounts(s.colour, v);
                            for (int c = 0; c < 3; ++c) m[c] = uint8_t(std::max(0, m[c] - a[c]));
                        } else {
                            m[0] = uint8_t(std::max(0, m[0] - v));
                        }
                    }
                }
            }
            for (int y = tile.top; y < tile.bottom; ++y) {
                uint16_t* px = target.At(tile.left, y);
                if (!lit) {
                    // No source reaches this tile: the base darkness everywhere.
                    DarkenRun(px, tw, d0, d0, d0, use565);
                    continue;
                }
                const uint8_t* m = map + size_t(y - tile.top) * size_t(tw) * kChannels;
                const int rs = use565 ? 11 : 10, gs = use565 ? 6 : 5;
                for (int x = 0; x < tw; ++x, m += kChannels) {
                    const uint32_t p = px[x];
                    const uint32_t mr = 32u - m[0], mg = 32u - m[kColoured ? 1 : 0], mb = 32u - m[kColoured ? 2 : 0];
                    const uint32_t r = ((p >> rs) & 31) * mr >> 5, g = ((p >> gs) & 31) * mg >> 5, b = (p & 31) * mb >> 5;
                    px[x] = uint16_t(r << rs | g << gs | b);
                }
            }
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
    shapeBytes.assign(bytes, bytes + bytesLength);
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
    shapeBytes.clear();
    shapeBytes.shrink_to_fit();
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
