// A small drawing surface of 5-5-5 pixels and the encoders of the stored image formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace datagen {

// 5-5-5 colour from channels 0-31; an opaque black is stored as 0x0421 because 0 is transparent.
uint16_t Rgb(int r, int g, int b);
// Grey level 0-31 (red = green = blue), the pixels that hues recolour.
inline uint16_t Grey(int level) { return Rgb(level, level, level); }
// Scales a colour's channels by num/den (shading).
uint16_t Shade(uint16_t colour, int num, int den);
// Deterministic noise in [0, n).
int Noise(int x, int y, int seed, int n);

struct Canvas {
    Canvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
    int width, height;
    std::vector<uint16_t> pixels;  // 0 = transparent

    uint16_t Get(int x, int y) const { return In(x, y) ? pixels[y * width + x] : 0; }
    void Set(int x, int y, uint16_t c) { if (In(x, y)) pixels[y * width + x] = c; }
    bool In(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    void Fill(int x, int y, int w, int h, uint16_t c);
    void Frame(int x, int y, int w, int h, uint16_t c);
    void Line(int x0, int y0, int x1, int y1, uint16_t c);
    void Disc(int cx, int cy, int r, uint16_t c);
    // A filled isometric diamond of half-width hw centred at (cx, cy).
    void Diamond(int cx, int cy, int hw, uint16_t c);
};

// Land tile: the 44 x 44 canvas's diamond, 1012 pixels row by row (2024 bytes).
std::vector<uint8_t> EncodeLand(const Canvas& c);
// Static art: header, row table, runs of opaque pixels.
std::vector<uint8_t> EncodeStatic(const Canvas& c);
// Gump art: row offsets and (colour, count) runs; extra holds width << 16 | height.
std::vector<uint8_t> EncodeGump(const Canvas& c, uint32_t& extra);
// Texture map: raw square of side 64 (extra 0) or 128 (extra 1).
std::vector<uint8_t> EncodeTexture(const Canvas& c);

}  // namespace datagen
