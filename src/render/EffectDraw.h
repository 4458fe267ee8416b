// Drawing a graphic effect's image: item or gump art, turned by inverse mapping when it has
// an angle, written through the blend its hue and render mode choose.
#pragma once
#include <cstdint>

#include "render/Pixel.h"

struct ArtRecord;
struct EffectImage;

// The span an effect draws with (and the span hue and blend table it needs set): hued with
// a render mode the hued effect blend, hued without one the green-level hue; unhued the
// effect blend, or a plain copy for mode 0.
SpanFn EffectSpan(uint32_t hue, uint32_t renderMode);

// Draws the image with its unturned top-left corner at (left, top) of the target, clipped.
// False when the art is missing or damaged.
bool DrawEffectImage(const EffectImage& image, int left, int top, const Rect& clip, const Surface& dst);
// The same from a record already fetched (static art, or gump art for a gump-art image).
bool DrawEffectRecord(const EffectImage& image, const ArtRecord& rec, int left, int top, const Rect& clip,
                      const Surface& dst);
// The size of the effect's image; false when the art is missing.
bool EffectImageSize(const EffectImage& image, int* width, int* height);
