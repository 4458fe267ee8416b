// Land, static, gump and texture decoders. Each form checks the whole record (offsets, run
// lengths, counts) before it writes, then draws only the rows and columns inside the clip.
#include "render/ArtDecode.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "core/Config.h"
#include "core/ZNReport.h"
#include "data/ByteReader.h"
#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "render/GraphicManager.h"
#include "render/GumpImages.h"
#include "render/Spans.h"

static_assert(std::endian::native == std::endian::little, "art pixels are read in place as little-endian words");

namespace {

// Records may start at any byte of a mapped file; pixels are read as 16-bit words, so an odd
// record is copied to an aligned buffer first.
const uint8_t* Aligned(const ArtRecord& rec) {
    if ((reinterpret_cast<uintptr_t>(rec.data) & 1) == 0) return rec.data;
    static thread_local std::vector<uint16_t> copy;
    copy.resize((size_t(rec.length) + 1) / 2);
    std::memcpy(copy.data(), rec.data, size_t(rec.length));
    return reinterpret_cast<const uint8_t*>(copy.data());
}

inline const uint16_t* Words(const uint8_t* p) { return reinterpret_cast<const uint16_t*>(p); }

// Copies n > 0 pixels with fixed-size moves: the runs of static art are short, and a call per
// run costs more than the copy itself. From 8 pixels on, the last 8 are moved first and the
// rest in steps of 8 that may overlap them, so a run of 8 to 16 pixels takes two moves and no
// loop. The source (a record) and the target (a surface) never overlap.
inline void CopyShortRun(uint16_t* d, const uint16_t* s, int n) {
    if (n >= 8) {
        std::memcpy(d + n - 8, s + n - 8, 16);
        for (int i = 0; i < n - 8; i += 8) std::memcpy(d + i, s + i, 16);
    } else if (n >= 4) {
        std::memcpy(d, s, 8);
        std::memcpy(d + n - 4, s + n - 4, 8);
    } else if (n >= 2) {
        std::memcpy(d, s, 4);
        std::memcpy(d + n - 2, s + n - 2, 4);
    } else {
        d[0] = s[0];
    }
}

Rect ClipTo(const Rect& clip, const Surface& dst) { return clip.Intersect(dst.Bounds()); }

// --- records already checked ---------------------------------------------------------------

// A record that passed its check, with the data cache's generation of its file at the time.
// While the generation, the pointer and the length are the same the bytes are the same, so
// the walk over every run is not repeated on each draw. A slot holds one record; another
// record of the same slot simply replaces it.
struct CheckedRecord {
    const uint8_t* data = nullptr;
    uint64_t generation = 0;
    int32_t length = 0;
    int32_t extra = 0;  // a gump's size
    int32_t number = -1;
    int32_t file = -1;
};
constexpr int kCheckedSlots = 4096;
CheckedRecord gChecked[kCheckedSlots];

CheckedRecord& CheckedSlot(const ArtRecord& rec) {
    return gChecked[(uint32_t(rec.number) ^ uint32_t(rec.file) << 8) & (kCheckedSlots - 1)];
}

bool AlreadyChecked(const ArtRecord& rec) {
    if (rec.file < 0) return false;
    const CheckedRecord& c = CheckedSlot(rec);
    return c.data == rec.data && c.length == rec.length && c.extra == rec.extra && c.number == rec.number &&
           c.file == rec.file && c.generation == CDHDCache::Generation(rec.file);
}

void MarkChecked(const ArtRecord& rec) {
    if (rec.file < 0) return;
    CheckedSlot(rec) = {rec.data, CDHDCache::Generation(rec.file), rec.length, rec.extra, rec.number, rec.file};
}

// --- land ----------------------------------------------------------------------------------

struct LandRow {
    int16_t column, count, source;
};
struct LandRows {
    LandRow rows[Art::kLandSize];
    constexpr LandRows() : rows() {
        int s = 0;
        for (int r = 0; r < Art::kLandSize; ++r) {
            int w = r <= 21 ? 2 * (r + 1) : 2 * (44 - r);
            if (r <= 21) rows[r] = {int16_t(21 - r), int16_t(w), int16_t(s)};
            else rows[r] = {int16_t(r - 21), int16_t(w - 2), int16_t(s + 1)};
            s += w;
        }
    }
};
constexpr LandRows kLand;

// --- static art ----------------------------------------------------------------------------

struct StaticView {
    int width = 0, height = 0;
    const uint16_t* rows = nullptr;  // row starts, in words from `data`
    const uint16_t* data = nullptr;
    size_t words = 0;
};

bool ParseStatic(const ArtRecord& rec, const uint8_t* p, StaticView& v, const char** why) {
    if (rec.length < 8) return *why = "shorter than its header", false;
    v.width = LoadLE16(p + 4);
    v.height = LoadLE16(p + 6);
    const size_t table = 8 + 2 * size_t(v.height);
    if (table > size_t(rec.length)) return *why = "row table past the end", false;
    v.rows = Words(p + 8);
    v.data = Words(p + table);
    v.words = (size_t(rec.length) - table) / 2;
    return true;
}

// Walks every row: each run header and its pixels inside the record and the image width.
bool CheckStaticRows(const StaticView& v, const char** why) {
    for (int r = 0; r < v.height; ++r) {
        size_t pos = v.rows[r];
        int col = 0;
        for (;;) {
            if (pos + 2 > v.words) return *why = "row runs past the end", false;
            const int skip = v.data[pos], n = v.data[pos + 1];
            pos += 2;
            if (n == 0) break;
            col += skip;
            if (pos + size_t(n) > v.words) return *why = "run pixels past the end", false;
            if (col + n > v.width) return *why = "run past the image width", false;
            pos += size_t(n);
            col += n;
        }
    }
    return true;
}

bool OpenStatic(const ArtRecord& rec, StaticView& v) {
    if (!rec) return false;
    const char* why = nullptr;
    const uint8_t* p = Aligned(rec);
    if (!ParseStatic(rec, p, v, &why)) {
        ReportBadRecord("static art", rec.number, why);
        return false;
    }
    if (AlreadyChecked(rec)) return true;
    if (!CheckStaticRows(v, &why)) {
        ReportBadRecord("static art", rec.number, why);
        return false;
    }
    MarkChecked(rec);
    return true;
}

// --- gump art ------------------------------------------------------------------------------

struct GumpView {
    int width = 0, height = 0;
    const uint8_t* data = nullptr;
    size_t length = 0;
    size_t RowStart(int r) const { return size_t(uint32_t(LoadLE32(data + 4 * size_t(r)))) * 4; }
};

bool OpenGump(const ArtRecord& rec, GumpView& v) {
    if (!rec) return false;
    v.width = int(uint32_t(rec.extra) >> 16);
    v.height = int(uint32_t(rec.extra) & 0xFFFF);
    v.data = rec.data;
    v.length = size_t(rec.length);
    if (AlreadyChecked(rec)) return true;
    const char* why = nullptr;
    if (v.width <= 0 || v.width > Art::kGumpLine) why = "width outside 1-1024";
    else if (4 * size_t(v.height) > v.length) why = "row table past the end";
    for (int r = 0; !why && r < v.height; ++r) {
        size_t pos = v.RowStart(r);
        int sum = 0;
        while (sum < v.width) {
            if (pos + 4 > v.length || pos + 4 < pos) {
                why = "row runs past the end";
                break;
            }
            sum += LoadLE16(v.data + pos + 2);
            pos += 4;
        }
        if (!why && sum != v.width) why = "row counts do not add up to the width";
    }
    if (why) {
        ReportBadRecord("gump art", rec.number, why);
        return false;
    }
    MarkChecked(rec);
    return true;
}

// Expands row r into `line` (width pixels).
void ExpandGumpRow(const GumpView& v, int r, uint16_t* line) {
    size_t pos = v.RowStart(r);
    int col = 0;
    while (col < v.width) {
        const uint16_t colour = LoadLE16(v.data + pos);
        const int count = LoadLE16(v.data + pos + 2);
        pos += 4;
        std::fill_n(line + col, count, colour);
        col += count;
    }
}

}  // namespace

// --- reports -------------------------------------------------------------------------------

namespace {
std::unordered_set<uint64_t>& Reported() {
    static std::unordered_set<uint64_t> set;
    return set;
}
}  // namespace

void ReportBadRecord(const char* kind, int number, const char* why) {
    auto& set = Reported();
    const uint64_t key = uint64_t(std::hash<std::string_view>()(kind)) * 1000003u ^ uint32_t(number);
    if (set.count(key) || set.size() >= 4096) return;
    set.insert(key);
    ZNReport::warning("ArtDecode: %s record %d is damaged (%s). not drawn.\n", kind, number, why ? why : "?");
}
void ResetBadRecordReports() { Reported().clear(); }

// --- land ----------------------------------------------------------------------------------

bool DrawLandRecord(const ArtRecord& rec, int x, int y, const Rect& clip, const Surface& dst, bool grey) {
    if (!rec) return false;
    if (rec.length < 2 * Art::kLandPixels) {
        ReportBadRecord("land art", rec.number, "shorter than 1012 pixels");
        return false;
    }
    const uint16_t* src = Words(Aligned(rec));
    const Rect c = ClipTo(clip, dst);
    const int r0 = std::max(0, c.top - y), r1 = std::min(Art::kLandSize, c.bottom - y);
    if (grey) {
        const uint16_t* table = GreyTable();
        uint16_t line[Art::kLandSize];
        for (int r = r0; r < r1; ++r) {
            const LandRow& row = kLand.rows[r];
            const int a = std::max(x + row.column, c.left), b = std::min(x + row.column + row.count, c.right);
            if (a >= b) continue;
            const uint16_t* s = src + row.source + (a - x - row.column);
            for (int i = 0; i < b - a; ++i) line[i] = ToFrame(table[s[i] & 0x7FFF]);
            std::memcpy(dst.At(a, y + r), line, size_t(b - a) * 2);
        }
        return true;
    }
    const SpanFn copy = GetSpan(SpanKind::Copy);
    const bool plain = !Frame565();
    for (int r = r0; r < r1; ++r) {
        const LandRow& row = kLand.rows[r];
        const int a = std::max(x + row.column, c.left), b = std::min(x + row.column + row.count, c.right);
        if (a >= b) continue;
        if (plain) CopyShortRun(dst.At(a, y + r), src + row.source + (a - x - row.column), b - a);
        else copy(dst.At(a, y + r), src + row.source + (a - x - row.column), b - a);
    }
    return true;
}

// --- static art ----------------------------------------------------------------------------

bool StaticArtSize(const ArtRecord& rec, int* width, int* height) {
    *width = *height = 0;
    if (!rec || rec.length < 8) return false;
    *width = LoadLE16(rec.data + 4);
    *height = LoadLE16(rec.data + 6);
    return true;
}

namespace {

// The plain copy of the rest of one row, from the run `run` whose length is n.
inline void CopyStaticRowRest(const uint16_t* run, int n, uint16_t* d) {
    for (; n != 0; n = run[1]) {
        d += run[0];
        CopyShortRun(d, run + 2, n);
        d += n;
        run += 2 + n;
    }
}

// The plain copy of whole rows, two rows side by side: within a row each run's length gives
// the next run's place, a chain of dependent loads, so two chains walked together overlap
// their waits. When one row ends, the other is finished alone.
void CopyStaticRowPairs(const StaticView& v, int r0, int r1, uint16_t* base, ptrdiff_t pitch, ptrdiff_t line) {
    int r = r0;
    for (; r + 1 < r1; r += 2, line += 2 * pitch) {
        const uint16_t* a = v.data + v.rows[r];
        const uint16_t* b = v.data + v.rows[r + 1];
        uint16_t* da = base + line;
        uint16_t* db = base + line + pitch;
        int na = a[1], nb = b[1];
        while (na != 0 && nb != 0) {
            da += a[0];
            db += b[0];
            CopyShortRun(da, a + 2, na);
            CopyShortRun(db, b + 2, nb);
            da += na;
            db += nb;
            a += 2 + na;
            b += 2 + nb;
            na = a[1];
            nb = b[1];
        }
        CopyStaticRowRest(a, na, da);
        CopyStaticRowRest(b, nb, db);
    }
    if (r < r1) CopyStaticRowRest(v.data + v.rows[r], v.data[v.rows[r] + 1], base + line);
}

// Draws rows r0 to r1 of a checked record through a span, or with the plain copy when the
// clip crosses the image's columns. `Cut`: each run is cut to the visible columns [lo, hi);
// otherwise the whole width is visible and, since the check keeps every run inside the
// width, each run is written as it stands.
template <bool PlainCopy, bool Cut>
void DrawStaticRows(SpanFn span, const StaticView& v, int r0, int r1, int lo, int hi, uint16_t* base,
                    ptrdiff_t pitch, ptrdiff_t line) {
    for (int r = r0; r < r1; ++r, line += pitch) {
        const uint16_t* run = v.data + v.rows[r];
        if constexpr (!Cut) {
            uint16_t* d = base + line;
            for (;;) {
                const int skip = run[0], n = run[1];
                if (n == 0) break;
                d += skip;
                span(d, run + 2, n);
                d += n;
                run += 2 + n;
            }
        } else {
            int col = 0;
            for (;;) {
                const int skip = run[0], n = run[1];
                if (n == 0) break;
                col += skip;
                const int a = std::max(col, lo), b = std::min(col + n, hi);
                if (a < b) {
                    if constexpr (PlainCopy) CopyShortRun(base + (line + a), run + 2 + (a - col), b - a);
                    else span(base + (line + a), run + 2 + (a - col), b - a);
                }
                col += n;
                run += 2 + n;
            }
        }
    }
}

template <bool PlainCopy>
void DrawStaticImage(SpanFn span, const StaticView& v, const Rect& c, int x, int y, const Surface& dst) {
    const int r0 = std::max(0, c.top - y), r1 = std::min(v.height, c.bottom - y);
    if (r0 >= r1) return;
    const int lo = c.left - x, hi = c.right - x;  // visible image columns [lo, hi)
    if (lo >= v.width || hi <= 0) return;
    // Held in locals: the copies could otherwise alias the surface and force reloads per run.
    uint16_t* const base = dst.base;
    const ptrdiff_t pitch = dst.pitch;
    const ptrdiff_t line = dst.origin + ptrdiff_t(y + r0) * pitch + x;  // index of image column 0
    if (lo > 0 || hi < v.width) DrawStaticRows<PlainCopy, true>(span, v, r0, r1, lo, hi, base, pitch, line);
    else if constexpr (PlainCopy) CopyStaticRowPairs(v, r0, r1, base, pitch, line);
    else DrawStaticRows<false, false>(span, v, r0, r1, lo, hi, base, pitch, line);
}

}  // namespace

bool DrawStaticRecord(SpanFn span, const ArtRecord& rec, const Rect& clip, int x, int y, const Surface& dst) {
    StaticView v;
    if (!OpenStatic(rec, v)) return false;
    const Rect c = ClipTo(clip, dst);
    // The plain copy into a 5-5-5 frame is done here; every other span is called per run.
    if (!Frame565() && span == GetSpan(SpanKind::Copy)) DrawStaticImage<true>(span, v, c, x, y, dst);
    else DrawStaticImage<false>(span, v, c, x, y, dst);
    return true;
}

uint16_t StaticRecordPixelAt(const ArtRecord& rec, int x, int y) {
    StaticView v;
    if (!OpenStatic(rec, v) || x < 0 || y < 0 || x >= v.width || y >= v.height) return 0;
    const uint16_t* run = v.data + v.rows[y];
    int col = 0;
    for (;;) {
        const int skip = run[0], n = run[1];
        if (n == 0) return 0;
        col += skip;
        if (x < col) return 0;
        if (x < col + n) return run[2 + (x - col)];
        col += n;
        run += 2 + n;
    }
}

// --- gump art ------------------------------------------------------------------------------

bool GumpRecordSize(const ArtRecord& rec, int* width, int* height) {
    *width = *height = 0;
    if (!rec) return false;
    *width = int(uint32_t(rec.extra) >> 16);
    *height = int(uint32_t(rec.extra) & 0xFFFF);
    return true;
}

namespace {

// The transparent hued spans of either format; the kind and format of `span` when it is one.
bool IsTransparentHue(SpanFn span, bool* partial, bool* frame565) {
    for (int w = 0; w < 2; ++w) {
        if (span == GetSpanFor(SpanKind::HueTransparent, w != 0)) return *partial = false, *frame565 = w != 0, true;
        if (span == GetSpanFor(SpanKind::PartialHueTransparent, w != 0)) return *partial = true, *frame565 = w != 0, true;
    }
    return false;
}

}  // namespace

void DrawGumpImage(SpanFn span, const uint16_t* pixels, int width, int height, const Rect& clip, int x, int y,
                   const Surface& dst) {
    const Rect c = ClipTo(clip, dst);
    const int r0 = std::max(0, c.top - y), r1 = std::min(height, c.bottom - y);
    const int a = std::max(0, c.left - x), b = std::min(width, c.right - x);
    if (a >= b) return;
    for (int r = r0; r < r1; ++r) span(dst.At(x + a, y + r), pixels + size_t(r) * size_t(width) + size_t(a), b - a);
}

bool DecodeGumpRecord(const ArtRecord& rec, uint16_t* out, size_t capacity) {
    GumpView v;
    if (!OpenGump(rec, v) || size_t(v.width) * size_t(v.height) > capacity) return false;
    for (int r = 0; r < v.height; ++r) ExpandGumpRow(v, r, out + size_t(r) * size_t(v.width));
    return true;
}

bool DrawGumpRecord(SpanFn span, const ArtRecord& rec, const Rect& clip, int x, int y, const Surface& dst) {
    // Records the data cache serves are drawn from their decoded image; a hued one from its
    // hued copy, written with the eight-pixel copy unless the target is the frame.
    bool partial = false, frame565 = false;
    if (rec.file >= 0 && dst.base != FramePixels() && IsTransparentHue(span, &partial, &frame565)) {
        if (const GumpImage im = GumpImages::Hued(rec, SpanHue(), partial, frame565)) {
            DrawGumpImage(CopyOpaquePixels, im.pixels, im.width, im.height, clip, x, y, dst);
            return true;
        }
    }
    if (const GumpImage im = GumpImages::Decoded(rec)) {
        DrawGumpImage(span, im.pixels, im.width, im.height, clip, x, y, dst);
        return true;
    }
    GumpView v;
    if (!OpenGump(rec, v)) return false;
    const Rect c = ClipTo(clip, dst);
    const int r0 = std::max(0, c.top - y), r1 = std::min(v.height, c.bottom - y);
    const int a = std::max(0, c.left - x), b = std::min(v.width, c.right - x);
    if (a >= b) return true;
    uint16_t line[Art::kGumpLine];
    for (int r = r0; r < r1; ++r) {
        ExpandGumpRow(v, r, line);
        span(dst.At(x + a, y + r), line + a, b - a);
    }
    return true;
}

bool DrawGumpRecordRuns(const ArtRecord& rec, const Rect& clip, int x, int y, const Surface& dst) {
    if (const GumpImage im = GumpImages::Decoded(rec)) {
        DrawGumpImage(CopyOpaquePixels, im.pixels, im.width, im.height, clip, x, y, dst);
        return true;
    }
    GumpView v;
    if (!OpenGump(rec, v)) return false;
    const Rect c = ClipTo(clip, dst);
    const int r0 = std::max(0, c.top - y), r1 = std::min(v.height, c.bottom - y);
    const int a = std::max(0, c.left - x), b = std::min(v.width, c.right - x);
    if (a >= b) return true;
    for (int r = r0; r < r1; ++r) {
        size_t pos = v.RowStart(r);
        uint16_t* row = dst.At(x, y + r);
        for (int col = 0; col < b;) {
            const uint16_t colour = LoadLE16(v.data + pos);
            const int end = col + LoadLE16(v.data + pos + 2);
            pos += 4;
            const int from = std::max(col, a), to = std::min(end, b);
            if (colour && from < to) std::fill(row + from, row + to, colour);
            col = end;
        }
    }
    return true;
}

uint16_t GumpRecordPixelAt(const ArtRecord& rec, int x, int y) {
    GumpView v;
    if (!OpenGump(rec, v) || x < 0 || y < 0 || x >= v.width || y >= v.height) return 0;
    size_t pos = v.RowStart(y);
    int col = 0;
    for (;;) {
        const uint16_t colour = LoadLE16(v.data + pos);
        col += LoadLE16(v.data + pos + 2);
        pos += 4;
        if (x < col) return colour ? ToFrame(colour) : 0;
    }
}

// --- textures ------------------------------------------------------------------------------

int TextureSide(const ArtRecord& rec) {
    if (!rec || rec.extra < 0 || rec.extra > 1) return 0;
    const int side = 64 << rec.extra;
    return rec.length >= 2 * side * side ? side : 0;
}

const uint16_t* TextureTexels(const ArtRecord& rec) {
    if (!rec) return nullptr;
    if (TextureSide(rec) == 0) {
        ReportBadRecord("texture", rec.number, "size does not match its length");
        return nullptr;
    }
    return Words(Aligned(rec));
}

bool DrawTextureRecord(SpanFn span, const ArtRecord& rec, const Rect& clip, int x, int y, const Surface& dst) {
    const uint16_t* src = TextureTexels(rec);
    if (!src) return false;
    const int side = TextureSide(rec);
    const Rect c = ClipTo(clip, dst);
    const int r0 = std::max(0, c.top - y), r1 = std::min(side, c.bottom - y);
    const int a = std::max(0, c.left - x), b = std::min(side, c.right - x);
    for (int r = r0; r < r1 && a < b; ++r) span(dst.At(x + a, y + r), src + r * side + a, b - a);
    return true;
}

// --- through the data cache ---------------------------------------------------------------

namespace {
ArtRecord Fetch(int indexFile, int contentFile, int n) {
    ArtRecord rec;
    rec.number = n;
    rec.file = contentFile;
    if (n < 0) return rec;
    rec.data = CDHDCache::GetCacheItem(indexFile, contentFile, n, &rec.length, &rec.extra);
    if (!rec.data) rec.length = 0;
    return rec;
}
}  // namespace

ArtRecord GetLandArt(int n) {
    ArtRecord rec = n >= 0 && n < Art::kItemBase ? Fetch(DataFile::ArtIdx, DataFile::Art, n) : ArtRecord{};
    return rec ? rec : Fetch(DataFile::ArtIdx, DataFile::Art, 0);
}
ArtRecord GetStaticArt(int g) { return Fetch(DataFile::ArtIdx, DataFile::Art, Art::kItemBase + (g & 0xFFFF)); }
ArtRecord GetGumpArt(int n) { return Fetch(DataFile::GumpIdx, DataFile::GumpArt, n); }
ArtRecord GetTexture(int n) { return Fetch(DataFile::TexIdx, DataFile::TexMaps, n); }

int CensoredArtGraphic(int g) {
    if (!Config::CensorFlesh) return g;
    const bool flesh = g == 6941 || g == 6942 || (g >= 7389 && g <= 7408) || (g >= 7583 && g <= 7588) ||
                       (g >= 7597 && g <= 7602);
    return flesh ? 24871 - Art::kItemBase : g;
}

void DrawLand(int n, int x, int y, const Rect& clip, const Surface& dst) {
    DrawLandRecord(GetLandArt(n), x, y, clip, dst, false);
}
void DrawLandGrey(int n, int x, int y, const Rect& clip, const Surface& dst) {
    DrawLandRecord(GetLandArt(n), x, y, clip, dst, true);
}
void DrawStatic(SpanFn span, const ArtRecord& rec, const Rect& clip, int x, int y, const Surface& dst) {
    DrawStaticRecord(span, rec, clip, x, y, dst);
}
// The image is known to lie inside the target; the target's bounds still guard a record
// whose header says otherwise.
void DrawStaticUnclipped(SpanFn span, const ArtRecord& rec, int x, int y, const Surface& dst) {
    DrawStaticRecord(span, rec, dst.Bounds(), x, y, dst);
}
uint16_t StaticPixelAt(const ArtRecord& rec, int x, int y) { return StaticRecordPixelAt(rec, x, y); }

void GetGumpSize(int n, int* width, int* height) { GumpRecordSize(GetGumpArt(n), width, height); }
void DrawGump(SpanFn span, int n, const Rect& clip, int x, int y, const Surface& dst) {
    DrawGumpRecord(span, GetGumpArt(n), clip, x, y, dst);
}
void DrawGumpAt(SpanFn span, int n, int x, int y, const Surface& dst) {
    DrawGumpRecord(span, GetGumpArt(n), dst.Bounds(), x, y, dst);
}
uint16_t GumpPixelAt(int n, int x, int y) { return GumpRecordPixelAt(GetGumpArt(n), x, y); }
