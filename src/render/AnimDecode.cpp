// Animation frames (runs of palette indices with signed offsets from the anchor), shadows,
// bounds and hit tests; record numbering and the choice of a mobile's record and frame.
#include "render/AnimDecode.h"

#include <algorithm>
#include <random>
#include <vector>

#include "core/FileManager.h"
#include "core/ZNReport.h"
#include "data/ByteReader.h"
#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "render/DefFiles.h"
#include "render/HueManager.h"
#include "render/Spans.h"
#include "world/Mobile.h"

namespace {

// One horizontal run of a frame, as read from its 4-byte header. It holds the x and y offsets from
// the anchor, the pixel count, and a pointer to the palette indices that follow the header.
struct Run {
    int x, y, length;
    const uint8_t* pixels;
};

// Reads the header at p and advances p past the header and its pixels. Returns false at the end
// marker and leaves p on it. The top 10 bits hold x and the next 10 hold y, each sign-extended by
// the shift; the low 12 bits hold the length. No bounds are checked here; GetAnimFrame walks the
// same headers against the record length.
inline bool ReadRun(const uint8_t*& p, Run& run) {
    const uint32_t h = uint32_t(LoadLE32(p));
    if (h == Anim::kEndOfFrame) return false;
    run.x = int32_t(h) >> 22;
    run.y = int32_t(h << 10) >> 22;
    run.length = int(h & 0xFFF);
    run.pixels = p + 4;
    p += 4 + run.length;
    return true;
}

// The first and last column of a run as drawn.
inline int RunStart(const Run& run, bool mirrored, int ax) {
    // Mirroring reflects the run about the anchor. For a run with x = 3 and length 5, the plain
    // run covers ax+3..ax+7 and the mirrored run covers ax-8..ax-4.
    return mirrored ? ax - run.x - run.length : ax + run.x;
}

}  // namespace

// --- frames --------------------------------------------------------------------------------

int AnimFrameCount(const ArtRecord& rec) {
    // A record is a 512-byte palette of 256 16-bit entries, then a 32-bit frame count, then one
    // 32-bit offset per frame. Returns 0 when the record cannot hold the count or the offset table
    // it claims.
    if (!rec || rec.length < 516) return 0;
    const uint32_t count = uint32_t(LoadLE32(rec.data + 512));
    if (count > uint32_t(rec.length - 516) / 4) return 0;
    return int(count);
}

bool GetAnimFrame(const ArtRecord& rec, int frame, AnimFrame& out) {
    if (!rec) return false;
    // why holds the first header defect found, so a bad record produces exactly one report.
    const char* why = nullptr;
    const size_t len = size_t(rec.length);
    if (len < 516) why = "shorter than its header";
    uint32_t count = why ? 0 : uint32_t(LoadLE32(rec.data + 512));
    if (!why && count > (len - 516) / 4) why = "frame count past the end";
    if (why) {
        ReportBadRecord("animation", rec.number, why);
        return false;
    }
    // An out-of-range frame index is not a fault in the record, so it is not reported. A zero
    // offset, checked next, marks a frame with no data and is also not reported.
    if (frame < 0 || uint32_t(frame) >= count) return false;
    const uint32_t offset = uint32_t(LoadLE32(rec.data + 516 + 4 * size_t(frame)));
    if (offset == 0) return false;
    // Offsets count from the end of the palette. The 8-byte frame header (centre x, centre y,
    // width, height, 16 bits each) must fit inside the record.
    const size_t at = 512 + size_t(offset);
    if (at + 8 > len) {
        ReportBadRecord("animation", rec.number, "frame offset past the end");
        return false;
    }
    const uint8_t* p = rec.data + at;
    out.palette = rec.data;
    out.centreX = int16_t(LoadLE16(p));
    out.centreY = int16_t(LoadLE16(p + 2));
    out.width = LoadLE16(p + 4);
    out.height = LoadLE16(p + 6);
    out.runs = p + 8;
    out.number = rec.number;
    // Every run header and its pixels must lie in the record, up to the end marker.
    size_t pos = at + 8;
    // A length field that pushes pos past the record is caught on the next pass, when the next
    // header would not fit.
    for (;;) {
        if (pos + 4 > len) {
            ReportBadRecord("animation", rec.number, "frame runs past the end");
            return false;
        }
        const uint32_t h = uint32_t(LoadLE32(rec.data + pos));
        pos += 4;
        if (h == Anim::kEndOfFrame) break;
        pos += h & 0xFFF;
    }
    // This count covers the run headers, their pixels and the end marker.
    out.runBytes = pos - (at + 8);
    return true;
}

// A negative number gives an empty record with only its number set. A cache miss also leaves
// length 0.
ArtRecord GetAnimRecord(int n) {
    ArtRecord rec;
    rec.number = n;
    if (n < 0) return rec;
    rec.data = CDHDCache::GetCacheItem(DataFile::AnimIdx, DataFile::Anim, n, &rec.length, &rec.extra);
    if (!rec.data) rec.length = 0;
    return rec;
}

// centreX is measured from the left edge, or from the right edge when mirrored. For width 40,
// centreX 10 and anchor x 100, left is 90 plain and 70 mirrored. The top lies centreY + height
// above the anchor, and a negative centreY moves the bottom below it.
Rect AnimFrameBounds(const AnimFrame& f, bool mirrored, int ax, int ay) {
    Rect r;
    r.left = mirrored ? ax - (f.width - f.centreX) : ax - f.centreX;
    r.right = r.left + f.width;
    r.bottom = f.centreY >= 0 ? ay : ay - f.centreY;
    r.top = ay - f.centreY - f.height;
    return r;
}

// Grows the header box to every column and row the runs actually cover, since runs may lie outside
// it.
Rect AnimDrawnBounds(const AnimFrame& f, bool mirrored, bool withShadow, int ax, int ay) {
    Rect r = AnimFrameBounds(f, mirrored, ax, ay);
    if (!f.runs) return r;
    auto cover = [&r](int left, int row, int length) {
        r.left = std::min(r.left, left);
        r.right = std::max(r.right, left + length);
        r.top = std::min(r.top, row);
        r.bottom = std::max(r.bottom, row + 1);
    };
    const uint8_t* p = f.runs;
    Run run;
    while (ReadRun(p, run)) {
        // Empty runs are skipped so they cannot stretch the box.
        if (run.length == 0) continue;
        const int start = RunStart(run, mirrored, ax);
        cover(start, ay + run.y, run.length);
        // The shadow's rows and columns as DrawAnimShadow computes them.
        if (withShadow && !(run.y & 1)) cover(start - run.y / 2, ay + run.y / 2, run.length);
    }
    return r;
}

void DrawAnimFrame(bool mirrored, uint16_t hue, int ax, int ay, const Rect& clip, const AnimFrame& f,
                   const Surface& dst) {
    if (!f.runs) return;
    // Each palette index resolves to one written pixel, or to a darkening level (k >= 0).
    uint16_t out[256];
    int8_t dark[256];
    // The hue packs a ramp number with Partial and Darken flags. Partial applies only to grey
    // palette entries and asks Ramp for number - 1. Darken uses no ramp; instead it darkens what
    // is already on the surface.
    const int number = hue & Hue::kNumberMask;
    const bool partial = hue & Hue::kPartial;
    const uint16_t* ramp = nullptr;
    if (number != 0 && !(hue & Hue::kDarken)) ramp = HueManager::Ramp(partial ? number - 1 : number);
    bool anyDark = false;
    for (int i = 0; i < 256; ++i) {
        const uint16_t p = LoadLE16(f.palette + 2 * i) & 0x7FFF;
        // The level is the top 5 bits of the 15-bit colour, 0..31. It indexes the hue ramp, or
        // gives darkening row 23 - level clamped at 0, so level 20 uses row 3.
        const int level = p >> 10;
        dark[i] = -1;
        uint16_t v = p;
        if (number == 0) v = p;
        else if (hue & Hue::kDarken) {
            if (!partial || Pix::IsGrey(p)) dark[i] = int8_t(std::max(0, 23 - level)), anyDark = true;
        } else if (!partial || Pix::IsGrey(p)) v = ramp[level];
        out[i] = ToFrame(v);
    }
    // Each row of the table maps a 5-bit channel value to its darkened value.
    const uint8_t(*table)[32] = DarkeningTable();
    const Rect c = clip.Intersect(dst.Bounds());
    const uint8_t* p = f.runs;
    Run run;
    while (ReadRun(p, run)) {
        const int row = ay + run.y;
        // Drawing stops at the first run at or below the clip bottom, so runs are taken as ordered
        // by row.
        if (row >= c.bottom) break;
        if (row < c.top) continue;
        const int start = RunStart(run, mirrored, ax);
        // a and b clip the run to the columns [c.left, c.right).
        const int a = std::max(start, c.left), b = std::min(start + run.length, c.right);
        if (a >= b) continue;
        uint16_t* d = dst.At(a, row);
        if (!anyDark) {
            // Every index is one written pixel: a plain lookup per pixel, walked backwards
            // through the run when mirrored.
            const int n = b - a;
            if (!mirrored) {
                const uint8_t* s = run.pixels + (a - start);
                for (int j = 0; j < n; ++j) d[j] = out[s[j]];
            } else {
                // When mirrored, the first drawn column takes the run's last pixel. Any columns
                // clipped on the left skip that many pixels from the end of the run.
                const uint8_t* s = run.pixels + (run.length - 1 - (a - start));
                for (int j = 0; j < n; ++j) d[j] = out[*(s - j)];
            }
            continue;
        }
        // This path is taken when any index darkens. For those indices the surface colour is read
        // back, and each channel is mapped through the index's darkening row.
        for (int col = a; col < b; ++col, ++d) {
            const int i = mirrored ? run.length - 1 - (col - start) : col - start;
            const uint8_t index = run.pixels[i];
            if (dark[index] < 0) {
                *d = out[index];
                continue;
            }
            const uint8_t* k = table[dark[index]];
            const uint16_t q = FromFrame(*d);
            *d = ToFrame(Pix::Make(k[Pix::Red(q)], k[Pix::Green(q)], k[Pix::Blue(q)]));
        }
    }
}

// Uses only runs on even rows, each moved to half its y and shifted -y/2 columns. A run at y = -40
// lands 20 rows above the anchor and 20 columns to the right. Every covered pixel is halved by a
// shift masked with kHalfMask.
void DrawAnimShadow(bool mirrored, int ax, int ay, const Rect& clip, const AnimFrame& f, const Surface& dst) {
    if (!f.runs) return;
    const Rect c = clip.Intersect(dst.Bounds());
    const uint8_t* p = f.runs;
    Run run;
    while (ReadRun(p, run)) {
        if (run.y & 1) continue;
        const int half = run.y / 2;
        const int row = ay + half;
        if (row >= c.bottom) break;
        if (row < c.top) continue;
        const int start = RunStart(run, mirrored, ax) - half;
        const int a = std::max(start, c.left), b = std::min(start + run.length, c.right);
        if (a >= b) continue;
        uint16_t* d = dst.At(a, row);
        for (int i = 0; i < b - a; ++i) d[i] = ToFrame(uint16_t((FromFrame(d[i]) >> 1) & Pix::kHalfMask));
    }
}

// True when (px, py) falls inside a run. Only run extents are tested, not the palette indices. The
// first run below row py ends the search.
bool AnimFrameHit(const AnimFrame& f, bool mirrored, int ax, int ay, int px, int py) {
    if (!f.runs) return false;
    const uint8_t* p = f.runs;
    Run run;
    while (ReadRun(p, run)) {
        const int row = ay + run.y;
        if (row > py) break;
        if (row != py) continue;
        const int start = RunStart(run, mirrored, ax);
        if (px >= start && px < start + run.length) return true;
    }
    return false;
}

// Eight directions map onto five stored ones. Directions 0, 1 and 2 reuse the stored groups of 6,
// 5 and 4, mirrored (see MirroredDirection). The & 7 wraps any input into range.
int StoredDirection(int d) {
    static const int kStored[8] = {3, 2, 1, 0, 1, 2, 3, 4};
    return kStored[d & 7];
}
bool MirroredDirection(int d) { return (d & 7) <= 2; }

// --- animinfo.mul --------------------------------------------------------------------------

namespace {
// Per body, a walk value and a run value read as signed bytes. They default to 4 and 2.
int8_t gInfo[Anim::kInfoEntries][2];
bool gInfoSet = false;
}  // namespace

// Every entry is reset first, so a short or empty input (null data with size 0) still leaves the
// defaults. An odd trailing byte is ignored.
void SetAnimInfo(const uint8_t* data, size_t size) {
    for (auto& e : gInfo) {
        e[0] = 4;
        e[1] = 2;
    }
    const size_t n = std::min(size / 2, size_t(Anim::kInfoEntries));
    for (size_t i = 0; i < n; ++i) {
        gInfo[i][0] = int8_t(data[2 * i]);
        gInfo[i][1] = int8_t(data[2 * i + 1]);
    }
    gInfoSet = true;
}

void LoadAnimInfo() {
    std::vector<uint8_t> bytes;
    FileManager::load("animinfo.mul", bytes);
    SetAnimInfo(bytes.data(), bytes.size());
}

void AnimInfo(int body, int* walk, int* run) {
    // Defaults are installed lazily when nothing has been loaded.
    if (!gInfoSet) SetAnimInfo(nullptr, 0);
    // Bodies out of range use entry 50.
    if (body < 0 || body >= Anim::kInfoEntries) body = 50;
    *walk = gInfo[body][0];
    *run = gInfo[body][1];
}

// --- record numbering ----------------------------------------------------------------------

bool InBodyListP(int b) {
    // Class-2 bodies that LayoutOf keeps in the high layout. Their server actions end in
    // TranslateT5.
    static const int kP[] = {5, 6, 23, 25, 27, 29, 34, 37, 52, 63, 64, 65, 81, 88, 97, 98, 99, 100, 127, 133, 134};
    return std::find(std::begin(kP), std::end(kP), b) != std::end(kP);
}

// Body 574 always takes the people layout, and 206 and 215 the low one. Otherwise classes 0 and 1
// are high, class 2 is low unless listed in kP, and any other class is people.
LayoutKind LayoutOf(int b) {
    if (b == 574) return LayoutKind::People;
    if (b == 206 || b == 215) return LayoutKind::Low;
    switch (BodyClass::Of(b)) {
    case 0:
    case 1: return LayoutKind::High;
    case 2: return InBodyListP(b) ? LayoutKind::High : LayoutKind::Low;
    default: return LayoutKind::People;
    }
}

AnimLayout LayoutFor(int b) {
    switch (LayoutOf(b)) {
    case LayoutKind::High: return {0, 110, b};
    case LayoutKind::Low: return {22000, 65, b - 200};
    default: return {35000, 175, b - 400};
    }
}

namespace {

struct Pair {
    int from, to;
};
// Linear search in which the first matching entry wins. other is returned when nothing matches.
int Translate(const Pair* table, size_t n, int a, int other) {
    for (size_t i = 0; i < n; ++i)
        if (table[i].from == a) return table[i].to;
    return other;
}
template <size_t N>
int Translate(const Pair (&table)[N], int a, int other) {
    return Translate(table, N, a, other);
}

const Pair kT1[] = {{0, 0}, {1, 19}, {3, 11}, {5, 4}, {6, 5}, {7, 10}, {8, 2}, {9, 17}, {10, 18}, {11, 10}, {12, 3}};
const Pair kT2[] = {{0, 0},  {2, 21},  {3, 22},  {4, 9},   {5, 11},  {6, 13},  {7, 18},
                    {8, 19}, {9, 9},   {10, 20}, {11, 3},  {12, 16}, {13, 17}, {14, 16},
                    {15, 30}, {16, 30}, {17, 5},  {18, 6},  {19, 1},  {21, 20}};
const Pair kT3[] = {{0, 0}, {2, 8},  {3, 12},  {4, 5},   {5, 6},  {6, 5},  {7, 5},  {8, 5},  {9, 5},
                    {10, 7}, {11, 3}, {12, 5}, {13, 5}, {14, 5}, {17, 9}, {18, 10}, {19, 1}, {21, 7}};
const Pair kT4[] = {{0, 0}, {2, 8},  {3, 8},  {4, 5},  {5, 6},  {6, 5},  {7, 5},  {8, 5}, {9, 5},
                    {10, 7}, {12, 5}, {13, 5}, {14, 5}, {17, 3}, {18, 4}, {19, 1}, {21, 7}};

// The fixed seed makes the 5-or-6 choice in TranslateT5 follow the same sequence on every run.
std::minstd_rand& Random() {
    static std::minstd_rand gen(1);
    return gen;
}

// Body 5 is pinned to 4 and 17 where other bodies vary. Any action not listed becomes 1.
int TranslateT5(int body, int a) {
    switch (a) {
    case 0: return 0;
    case 1: return 19;
    case 5:
    case 6: return body == 5 ? 4 : (Random()() % 2 == 0 ? 6 : 5);
    case 8: return 2;
    case 9: return 17;
    case 10: return body == 5 ? 17 : 18;
    case 12: return 3;
    default: return 1;
    }
}

// Bodies of class 3 or 4, or listed here, keep action 12 in ServerGroup.
bool InListQ(int b, int cls) {
    static const int kQ[] = {4, 8, 9, 10, 12, 13, 14, 15, 16, 24, 29, 59, 60, 61, 72, 85, 574};
    return cls == 3 || cls == 4 || std::find(std::begin(kQ), std::end(kQ), b) != std::end(kQ);
}

bool OneOf(int v, std::initializer_list<int> list) { return std::find(list.begin(), list.end(), v) != list.end(); }

// A negative value means nothing is held. The listed values count as unarmed.
bool IsArmed(int anim) {
    if (anim < 0) return false;
    return !OneOf(anim, {576, 577, 578, 579, 580, 581, 582, 992, 993});
}
bool IsTwoHanded(int anim) {
    return OneOf(anim, {611, 612, 613, 614, 615, 616, 617, 621, 624, 626, 628, 634, 636, 639, 641, 646, 648, 649, 651});
}

// Each group holds five stored directions. With base 22000, index 10, size 65, direction 2 (stored
// 1) and group 3, the record is 22000 + 650 + 1 + 15 = 22666. A negative index, as for a body
// below its layout's offset, gives -1.
int RecordOf(const AnimLayout& l, int direction, int group) {
    const int r = l.base + l.index * l.size + StoredDirection(direction) + 5 * group;
    return l.index < 0 ? -1 : r;
}

// Maps a server action to a group in five stages. Action 12 is replaced first, the class's def
// file remaps the action with out-of-range results clamped, and a body whose class changed goes
// through a cross-class table. Body-specific fixes come next, and the kP, 206 and 215 tables apply
// last.
int ServerGroup(int b, int cls, int classBefore, int a) {
    // For example, a class-0 body not in kQ turns action 12 into 4 before the def lookup.
    if (a == 12 && !InListQ(b, cls)) a = cls == 0 ? 4 : (cls == 1 || cls == 2) ? 5 : 16;
    switch (cls) {
    case 0:
        a = DefLookup(GetDefMap(DefFile::Anim3), a, 0);
        if (a > 21) a = 1;
        break;
    case 1:
        a = DefLookup(GetDefMap(DefFile::Anim4), a, 0);
        if (a > 8) a = 2;
        break;
    case 2:
        a = DefLookup(GetDefMap(DefFile::Anim1), a, 0);
        if (a > 12) a = 2;
        break;
    default: a = DefLookup(GetDefMap(DefFile::Anim2), a, 0); break;
    }
    // classBefore is the class before the body.def remap. It is -1 when the remap kept the class,
    // and then no cross-class table applies.
    if (classBefore == 2 && cls == 0) a = Translate(kT1, a, 1);
    else if (classBefore == 0 && cls == 3) a = Translate(kT2, a, 4);
    else if (classBefore == 0 && cls == 2) a = Translate(kT3, a, 2);
    else if (classBefore == 0 && cls == 1) a = Translate(kT4, a, 2);
    if (OneOf(b, {22, 68, 69})) {
        if (a >= 7 && a <= 16) a = 4;
        else if (a == 19) a = 0;
        else if (a >= 20) a = 1;
    } else if (OneOf(b, {8, 66, 129})) {
        if (a == 10 || a == 15 || a == 16) a = 1;
        else if (a == 11) a = 17;
    } else if (OneOf(b, {12, 46, 49, 59, 60, 61, 62, 103, 104, 106})) {
        if (a == 21) a = 10;
    } else if (b == 574) {
        a = Translate(kT2, a, 4);
    }
    // These final tables override every earlier step.
    if (InBodyListP(b)) return TranslateT5(b, a);
    if (b == 206 || b == 215) return Translate(kT3, a, 2);
    return a;
}

}  // namespace

// Body 0 yields the default choice. The body is first remapped through the body def file, keeping
// its old class when that changes. A server action takes priority; otherwise the group n and the
// frame period m come from movement, running, mount, war mode and what is held.
MobileAnimChoice ChooseMobileAnimation(const MobileAnimInput& in) {
    MobileAnimChoice out;
    int b = in.body;
    if (b == 0) return out;
    out.mirrored = MirroredDirection(in.direction);
    int classBefore = -1;
    const DefMap& bodies = GetDefMap(DefFile::Body);
    if (bodies.count(uint16_t(b))) {
        const int remapped = DefLookup(bodies, b, 0);
        if (BodyClass::Of(remapped) != BodyClass::Of(b)) classBefore = BodyClass::Of(b);
        b = remapped;
    }
    const int cls = BodyClass::Of(b);
    const AnimLayout layout = LayoutFor(b);

    if (in.serverAction >= 0) {
        const int g = ServerGroup(b, cls, classBefore, in.serverAction);
        // Only the low 7 bits select the group, so 0x85 gives group 5. Groups above 34 fall back
        // to group 0, frame 0.
        if ((g & 0x7F) <= 34) {
            out.record = RecordOf(layout, in.direction, g & 0x7F);
            out.frame = in.serverFrame;
        } else {
            out.record = RecordOf(layout, in.direction, 0);
            out.frame = 0;
        }
        return out;
    }

    int n = 2, m = 10;
    // Set when layer 2 carries this same body together with flag 0x800000.
    const bool special = in.layer2Anim == b && (in.layer2Flags & 0x800000);
    const LayoutKind kind = LayoutOf(b);
    if (b == 574) {
        n = 0;
    } else if (kind == LayoutKind::High && cls != 1) {
        if (!in.moving) {
            n = 1, m = 1;
            if (OneOf(b, {13, 15, 16, 158, 159, 160, 162, 164})) n = 8, m = 6;
        } else if (in.running && OneOf(b, {4, 5, 6, 9, 10, 12, 30, 38, 39, 40, 43, 46, 49, 59, 60, 61, 62, 67, 73, 102,
                                            103, 104, 106, 130})) {
            n = 19;
        } else {
            n = 0;
        }
    } else if (cls == 1) {
        n = !in.moving ? 2 : in.running ? 1 : 0;
        if (!in.moving) m = 1;
    } else if (kind == LayoutKind::Low) {
        if (!in.moving) n = 2, m = 1;
        else n = in.running ? 1 : 0, m = 5;
    } else if (in.mounted) {
        if (!in.moving) n = special ? 28 : 25, m = special ? 7 : 1;
        else n = in.running ? 24 : 23, m = 5;
    } else if (in.ghost || !in.warMode) {
        if (!in.moving) n = special ? 0 : 4, m = special ? 10 : 1;
        else if (!in.running) n = IsArmed(in.layer2Anim) ? 1 : 0;
        else n = IsArmed(in.layer2Anim) ? 3 : 2;
    } else {
        if (!in.moving) {
            if (special) n = 2, m = 10;
            else n = (IsTwoHanded(in.layer1Anim) || IsTwoHanded(in.layer2Anim)) ? 8 : 7, m = 1;
        } else if (!in.running) {
            n = 15;
        } else {
            n = IsArmed(in.layer2Anim) ? 3 : 2;
        }
    }
    out.record = RecordOf(layout, in.direction, n);
    // The frame cycles through 0..m-2. With m = 10 and counter 23, the frame is 23 % 9 = 5; m = 1
    // always gives 0. The unsigned cast keeps a negative counter from producing a negative frame.
    out.frame = m != 1 ? int(unsigned(in.frameCounter) % unsigned(m - 1)) : 0;
    return out;
}

// Mount item graphics 16032..16052, except 16046, map to bodies. Any other graphic gives 200.
int MountBody(int graphic) {
    static const Pair kMounts[] = {{16032, 226}, {16033, 228}, {16034, 204}, {16035, 210}, {16036, 218},
                                   {16037, 219}, {16038, 220}, {16039, 116}, {16040, 117}, {16041, 114},
                                   {16042, 115}, {16043, 170}, {16044, 171}, {16045, 132}, {16047, 120},
                                   {16048, 121}, {16049, 119}, {16050, 118}, {16051, 144}, {16052, 122}};
    return Translate(kMounts, graphic, 200);
}
