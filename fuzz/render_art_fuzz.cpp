// Arbitrary bytes as land, static, gump, texture and animation records through the image
// decoders into a small frame: a few leading bytes pick the kind, the record's extra value,
// the position, the clip, the span, the hue, mirroring and the frame format; the rest is
// the record. The frame is exactly its pixels, so any write outside the clip or the frame
// lands outside the buffer. Decoders must refuse a damaged record and never read or write
// out of bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "render/AnimDecode.h"
#include "render/ArtDecode.h"
#include "render/HueManager.h"
#include "render/Pixel.h"
#include "render/Spans.h"

namespace {

constexpr int kW = 48, kH = 40;
constexpr size_t kControl = 10;
constexpr int kMaxFrames = 8;  // frames of one animation record drawn per input

struct Setup {
    platform::SilentDialogs dialogs;
    Setup() {
        platform::Services s = platform::Current();
        s.dialogs = &dialogs;
        platform::Current() = s;
        // A hue table whose ramps differ, so the hued spans read real entries.
        for (int i = 0; i < Hue::kEntries; ++i) {
            HueEntry& e = HueManager::MutableEntry(i);
            for (int k = 0; k < 32; ++k) e.ramp[k] = uint16_t((i * 31 + k * 1057) & 0x7FFF);
        }
    }
};

// A position around the frame: some inside, some far off every edge.
int Coord(uint8_t b, int size) { return int(int8_t(b)) * 2 + size / 2; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    if (size < kControl) return 0;
    const uint8_t* c = data;
    // The record is copied to a buffer that ends where it ends, so a read past it is caught;
    // it may start at an odd address, as a record inside a mapped file can.
    const size_t odd = (c[0] & 0x40) ? 1 : 0;
    size_t length = size - kControl;
    // A texture holds at least 8 KiB, more than an input usually does: on request the
    // bytes are repeated up to the size the side shift asks for (and one byte short of it).
    const bool tile = c[0] % 5 == 3 && (c[9] & 8) && length > 0;
    if (tile) length = size_t(2) * (64u << (c[9] & 1)) * (64u << (c[9] & 1)) - ((c[9] & 16) ? 1 : 0);
    std::vector<uint8_t> body(odd + length);
    for (size_t i = 0; i < length; ++i) body[odd + i] = data[kControl + i % (size - kControl)];

    const int kind = c[0] % 5;
    const bool mirrored = c[0] & 0x08;
    const bool grey = c[0] & 0x10;
    SetFrame565(c[0] & 0x20);
    const int x = Coord(c[1], kW), y = Coord(c[2], kH);
    Rect clip{c[3] % kW, c[4] % kH, c[3] % kW + 1 + c[5] % kW, c[4] % kH + 1 + c[6] % kH};
    clip = clip.Intersect({0, 0, kW, kH});
    const SpanFn span = GetSpan(SpanKind(c[7] % uint8_t(SpanKind::Count)));
    SetSpanHue(c[8] * 13);
    SelectEffectBlend(c[8] & 15);
    const uint16_t hue = uint16_t(c[8] | (c[9] << 8));

    ArtRecord rec;
    rec.length = int32_t(length);
    rec.data = rec.length > 0 ? body.data() + odd : nullptr;
    rec.number = c[9];
    // The extra value: a gump's packed size, a texture's side shift; kept to sizes a frame
    // could meet, with a few values far outside.
    int32_t extra = int32_t(c[9]) | (int32_t(c[8]) * 5 << 16);
    if (kind == 3) extra = c[9] & 7;
    rec.extra = extra;

    std::vector<uint16_t> px(size_t(kW) * kH, 0);
    Surface dst{px.data(), 0, kW, kW, kH};
    int w = 0, h = 0;
    switch (kind) {
    case 0: DrawLandRecord(rec, x, y, clip, dst, grey); break;
    case 1:
        if (StaticArtSize(rec, &w, &h)) StaticRecordPixelAt(rec, c[5] % (w + 2) - 1, c[6] % (h + 2) - 1);
        DrawStaticRecord(span, rec, clip, x, y, dst);
        break;
    case 2:
        if (GumpRecordSize(rec, &w, &h) && w > 0 && h > 0)
            GumpRecordPixelAt(rec, c[5] % (w + 2) - 1, c[6] % (h + 2) - 1);
        DrawGumpRecord(span, rec, clip, x, y, dst);
        break;
    case 3:
        TextureSide(rec);
        DrawTextureRecord(span, rec, clip, x, y, dst);
        break;
    case 4: {
        const int count = AnimFrameCount(rec);
        for (int i = 0; i < count && i < kMaxFrames; ++i) {
            AnimFrame f;
            if (!GetAnimFrame(rec, i, f)) continue;
            AnimFrameBounds(f, mirrored, x, y);
            DrawAnimFrame(mirrored, hue, x, y, clip, f, dst);
            DrawAnimShadow(!mirrored, x, y, clip, f, dst);
            AnimFrameHit(f, mirrored, x, y, c[3] % kW, c[4] % kH);
        }
        // A frame number past the count must be refused.
        AnimFrame f;
        GetAnimFrame(rec, count, f);
        GetAnimFrame(rec, -1, f);
        break;
    }
    }
    ResetBadRecordReports();
    return 0;
}
