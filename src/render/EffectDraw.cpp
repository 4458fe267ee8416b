// Effect images: the span by hue and render mode, and the turned drawing by inverse mapping
// from a decoded copy of the image.
#include "render/EffectDraw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/ArtDecode.h"
#include "render/Spans.h"
#include "world/Effects.h"

SpanFn EffectSpan(uint32_t hue, uint32_t renderMode) {
    const int mode = int(renderMode & 0xF);
    if (hue != 0) {
        // The hue index of an effect is its hue value as given, not the hue number less one.
        SetSpanHue(int(hue & 0xFFFF));
        if (mode == 0) return GetSpan(SpanKind::GreenHue);
        SelectEffectBlend(mode);
        return GetSpan(SpanKind::HuedEffectBlend);
    }
    if (mode == 0) return GetSpan(SpanKind::Copy);
    SelectEffectBlend(mode);
    return GetSpan(SpanKind::EffectBlend);
}

namespace {

ArtRecord RecordOf(const EffectImage& image) {
    return image.gumpArt ? GetGumpArt(image.graphic) : GetStaticArt(CensoredArtGraphic(image.graphic));
}

bool RecordSize(const EffectImage& image, const ArtRecord& rec, int* w, int* h) {
    return image.gumpArt ? GumpRecordSize(rec, w, h) : StaticArtSize(rec, w, h);
}

bool DrawRecord(const EffectImage& image, SpanFn span, const ArtRecord& rec, const Rect& clip, int x, int y,
                const Surface& dst) {
    return image.gumpArt ? DrawGumpRecord(span, rec, clip, x, y, dst) : DrawStaticRecord(span, rec, clip, x, y, dst);
}

// The decoded image (5-5-5, 0 = transparent) and one destination row, kept between draws.
std::vector<uint16_t>& Scratch() {
    static std::vector<uint16_t> s;
    return s;
}

}  // namespace

bool EffectImageSize(const EffectImage& image, int* width, int* height) {
    return RecordSize(image, RecordOf(image), width, height);
}

bool DrawEffectImage(const EffectImage& image, int left, int top, const Rect& clip, const Surface& dst) {
    return DrawEffectRecord(image, RecordOf(image), left, top, clip, dst);
}

bool DrawEffectRecord(const EffectImage& image, const ArtRecord& rec, int left, int top, const Rect& clip,
                      const Surface& dst) {
    int w = 0, h = 0;
    if (!rec || !RecordSize(image, rec, &w, &h) || w <= 0 || h <= 0) return false;
    if (image.angle == 0) return DrawRecord(image, EffectSpan(image.hue, image.renderMode), rec, clip, left, top, dst);

    const ScreenRect box = Effects::DrawnBox(left, top, w, h, image.angle);
    const Rect area = Rect{box.left, box.top, box.right, box.bottom}.Intersect(clip).Intersect(dst.Bounds());
    if (area.Empty()) return true;

    // Decode once into a plain image, then take every destination pixel from the source
    // pixel found by turning back about the image's centre (16.16 fixed point).
    std::vector<uint16_t>& buf = Scratch();
    const size_t pixels = size_t(w) * size_t(h);
    buf.resize(pixels + size_t(area.Width()));
    std::fill(buf.begin(), buf.begin() + ptrdiff_t(pixels), uint16_t(0));
    const Surface image5{buf.data(), 0, w, w, h};
    if (!DrawRecord(image, GetSpanFor(SpanKind::Copy, false), rec, image5.Bounds(), 0, 0, image5)) return false;
    uint16_t* row = buf.data() + pixels;

    const SpanFn span = EffectSpan(image.hue, image.renderMode);
    const int32_t c = Effects::Cos16(image.angle), s = Effects::Sin16(image.angle);
    // Centres in 16.16: the image's in its own pixels, the turn's on the target.
    const int64_t srcCx = int64_t(w) << 15, srcCy = int64_t(h) << 15;
    const int64_t dstCx = (int64_t(left) << 16) + srcCx, dstCy = (int64_t(top) << 16) + srcCy;
    for (int y = area.top; y < area.bottom; ++y) {
        // Destination pixel centres relative to the turn's centre.
        const int64_t dy = (int64_t(y) << 16) + 0x8000 - dstCy;
        int64_t dx = (int64_t(area.left) << 16) + 0x8000 - dstCx;
        // Source = centre + (dx·cos + dy·sin, −dx·sin + dy·cos), stepped along the row.
        const int64_t sx0 = ((dx * c + dy * s) >> 16) + srcCx;
        const int64_t sy0 = ((-dx * s + dy * c) >> 16) + srcCy;
        const int n = area.Width();
        // The part of the row whose source lies inside the image, from the two linear
        // constraints 0 <= sx < w and 0 <= sy < h (widened by one for rounding, then checked).
        int first = 0, last = n;
        auto narrow = [&](int64_t start, int64_t step, int64_t limit) {
            if (step == 0) {
                if (start < 0 || start >= limit) last = first;
                return;
            }
            double a = double(-start) / double(step), b = double(limit - start) / double(step);
            if (a > b) std::swap(a, b);
            first = std::max(first, int(std::max(-1.0, std::floor(a) - 1)));
            last = std::min(last, int(std::min(double(n), std::ceil(b) + 1)));
        };
        narrow(sx0, c, int64_t(w) << 16);
        narrow(sy0, -s, int64_t(h) << 16);
        if (first >= last) continue;
        // Within the narrowed part the coordinates stay near the image, so 32 bits hold them;
        // an unsigned compare rejects the negative ones as well.
        int32_t sx = int32_t(sx0 + int64_t(first) * c), sy = int32_t(sy0 - int64_t(first) * s);
        const uint16_t* src = buf.data();
        for (int i = first; i < last; ++i, sx += c, sy -= s) {
            const uint32_t ix = uint32_t(sx) >> 16, iy = uint32_t(sy) >> 16;
            row[i] = (ix < uint32_t(w) && iy < uint32_t(h)) ? src[iy * uint32_t(w) + ix] : 0;
        }
        // Runs of drawn pixels go through the span; 0 stays transparent.
        uint16_t* out = dst.At(area.left, y);
        for (int i = first; i < last;) {
            while (i < last && row[i] == 0) ++i;
            const int start = i;
            while (i < last && row[i] != 0) ++i;
            if (i > start) span(out + start, row + start, i - start);
        }
    }
    return true;
}
