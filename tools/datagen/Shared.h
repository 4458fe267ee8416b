// Record builders that two writers share (the main files and the version patch file).
#pragma once

#include "ByteWriter.h"

#include <cstdint>
#include <vector>

namespace datagen {

// Hue entry e (0-2999): 32 ramp colours, table start, table end, name "<prefix> <e+1>".
void WriteHueEntry(ByteWriter& w, int e, const char* prefix);
uint16_t HueRamp(int e, int level);
// One animation-data group: 4-byte header and 8 entries of 68 bytes; the fire's entry takes
// fireInterval (the patch file gives it another one).
std::vector<uint8_t> AnimDataGroup(int group, int fireInterval);
// Bitmap font n (0-9) without its slot header: 224 characters of width, height, descent, pixels.
std::vector<uint8_t> BitmapFontBody(int font);
// The bitmap font shorter than the others (7 pixels): the built-in 3 x 5 glyphs.
constexpr int kSmallFont = 10;
constexpr int kPatchedFont = 9;
constexpr int kFireInterval = 3;
constexpr int kPatchedFireInterval = 2;
constexpr int kHiddenGump = 9999;
constexpr int kPatchedHueGroup = 374;

}  // namespace datagen
