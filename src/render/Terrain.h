// The ground: flat land tiles drawn from their land art, and stretched land tiles drawn as two
// texture-mapped, shaded triangles through an integer-only triangle filler.
#pragma once
#include <cstdint>

#include "render/Pixel.h"

class CLandTile;
class CStretchedLandTile;

// One corner of a textured triangle: game-window pixel, texture column and row, and the
// darkening level (0 = full brightness).
struct TexVertex {
    int32_t x = 0, y = 0;
    int32_t column = 0, row = 0;
    int32_t level = 0;
};

// Fills one triangle of `texture` (side 64 << extra, raw 5-5-5 texels) into the frame, clipped
// to `clip` (right and bottom exclusive), every texel shaded by the darkening table at the
// interpolated level and, with grey, first taken through the grey table. Interpolation runs
// in fixed point with 12 fractional bits; the pixel at each span's right end is not written,
// so neighbouring triangles share no pixel.
// Spans are filled eight pixels at a time where the processor allows (the default); off, the
// plain loop fills every pixel. Returns whether the wide filler is in use.
bool UseWideSpans(bool on);

void DrawTexturedTriangle(const Surface& frame, const uint16_t* texture, int extra, const TexVertex& a,
                          const TexVertex& b, const TexVertex& c, const Rect& clip, bool grey);

// The land tile number a tile is drawn with: its own remapped through "art.def".
int LandDrawTile(uint16_t tileId);

// Draws a land tile whose box's top-left corner is (left, top) in the frame's game-window
// pixels. Tile 2 (after remapping) is never drawn.
void DrawFlatLand(const CLandTile& tile, int left, int top, const Rect& clip, const Surface& frame, bool grey);
// Draws a stretched tile with its box left at `left` and its row base (22 x diagonal sum) at
// `base`, both in game-window pixels, with the terrain cut as the draw table has it. Nothing
// is drawn for a back-facing tile, tile 2, a tile without a valid texture number or with a
// missing or damaged texture.
void DrawStretchedLand(const CStretchedLandTile& tile, int left, int base, const Rect& clip, const Surface& frame,
                       bool grey);
