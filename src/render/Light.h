// Night, dungeons and light sources: a darkening pass over each painted rectangle. A darkness
// level (0 full light .. 31 darkest) comes from the server's global light and the player's
// personal light; every light source in view lowers it around itself by its light shape;
// then each frame pixel is scaled by its level, per colour channel with coloured lighting.
#pragma once
#include <cstddef>
#include <cstdint>

#include "render/Pixel.h"

class CObj;

namespace LightManager {

inline constexpr int kMaxShape = 99;

// Reads "lightidx.mul" and "light.mul" from the install folder ("thelightthingie::startup:").
// Missing files leave every view at the base darkness. Installs the pass in the draw list.
void LoadLightShapes();
// The same from bytes in memory (tests, tools); the bytes are copied.
void LoadLightShapes(const uint8_t* index, size_t indexLength, const uint8_t* shapes, size_t shapesLength);
void FreeLightShapes();

// The darkness of the whole view before light sources: from the global level, the player's
// personal light, DarkNights and a ghost player.
int BaseDarkness();
// The passes the draw list runs after the cells of each rectangle (game-window coordinates).
void DrawLight(const Rect& clip, const Surface& target);
void DrawColouredLight(const Rect& clip, const Surface& target);
// Marks a source's light area for redrawing (created, moved or changed).
void DirtyLight(const CObj& source);

// A shape's size and intensities (w x h bytes, rows top to bottom), or null for none.
const uint8_t* Shape(int number, int* width, int* height);
// The shape a source gives light with: -1 for none.
int SourceShape(const CObj& source);

}  // namespace LightManager
