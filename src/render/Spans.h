// The span functions that write decoded pixels into the frame (plain, hued, partially hued,
// translucent, blended, censored), the shared hue index and blend table they read, and the
// rule that picks the span of a world item.
#pragma once
#include <cstdint>

#include "render/Pixel.h"

enum class SpanKind : uint8_t {
    Copy,
    CopyTransparent,
    Hue,
    HueTransparent,
    PartialHue,
    PartialHueTransparent,
    Translucent,
    TranslucentLight,
    TranslucentTransparent,
    HalfTranslucentTransparent,
    HuedTranslucent,
    HuedTranslucentTransparent,
    PartialHuedTranslucent,
    PartialHuedTranslucentTransparent,
    GreenHue,
    EffectBlend,
    HuedEffectBlend,
    Censor,
    Count
};

// The span of a kind for the current frame format (5-6-5 when the frame holds 5-6-5 pixels).
SpanFn GetSpan(SpanKind kind);
// The span of a kind for a given format, whatever the frame holds (5-5-5 images that the
// frame copy converts later).
SpanFn GetSpanFor(SpanKind kind, bool frame565);
// The kind of a span returned by GetSpan; Count for any other function.
SpanKind KindOfSpan(SpanFn span);

// The hued and partially hued spans use the processor's vector shuffles where it has them;
// off forces their plain loops, which write the same pixels (tests compare the two). Returns
// whether they were on.
bool SetSpanVectors(bool on);

// The frame format every span writes (and reads back for blending). Read inline: the
// decoders ask for it per pixel.
void SetFrame565(bool on);
namespace SpanState {
inline bool frame565 = false;  // set only through SetFrame565
}
inline bool Frame565() { return SpanState::frame565; }
// A 5-5-5 pixel in the frame's format, and a frame pixel back to 5-5-5.
inline uint16_t ToFrame(uint16_t p) { return Frame565() ? Pix::To565(p) : p; }
inline uint16_t FromFrame(uint16_t p) { return Frame565() ? Pix::From565(p) : p; }

// The hue table index the hued spans apply (normally hue number - 1); an index above 2999
// applies entry 0.
void SetSpanHue(int index);
int SpanHue();
// The blend table of the effect blend spans (render mode, low 4 bits).
void SelectEffectBlend(int mode);

// The blends of the translucent spans, in 5-5-5.
inline uint16_t Blend34(uint16_t d, uint16_t s) {
    return uint16_t((((((d & Pix::kMaskQ) + (s & Pix::kMaskQ)) >> 1) + (s & Pix::kMaskF)) >> 1) | 1);
}
inline uint16_t Blend14(uint16_t d, uint16_t s) { return Blend34(s, d); }
inline uint16_t Blend12(uint16_t d, uint16_t s) { return uint16_t((((d & Pix::kMaskF) + (s & Pix::kMaskF)) >> 1) | 1); }

// What decides the span of a world item.
struct ItemSpanInput {
    uint16_t hue = 0;        // normalised hue
    uint32_t tileFlags = 0;  // tile-data flags of graphic + animation offset
    int graphic = 0;         // graphic + animation offset
    bool grey = false;       // grey view: own ghost, or a hidden server object
    bool highlight = false;  // under the targeting highlight
};
// Sets the span hue index and returns the item's span.
SpanFn PickItemSpan(const ItemSpanInput& item);
bool IsBloodGraphic(int graphic);
