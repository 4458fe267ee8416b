// A small drawing surface of 5-5-5 pixels and the encoders of the stored image formats.
#include "Images.h"

#include "ByteWriter.h"

#include <algorithm>
#include <cstdlib>

namespace datagen {

// Channels are clamped to 0-31, so Rgb(40, -3, 5) becomes (31, 0, 5); an all-zero result, such as
// Rgb(0, 0, 0), comes back as 0x0421 (1, 1, 1) so that black never turns transparent.
uint16_t Rgb(int r, int g, int b) {
    r = std::clamp(r, 0, 31);
    g = std::clamp(g, 0, 31);
    b = std::clamp(b, 0, 31);
    uint16_t c = static_cast<uint16_t>((r << 10) | (g << 5) | b);
    return c ? c : 0x0421;
}

// Integer division truncates, so channel 31 at 1/2 gives 15; the result passes through Rgb, so it
// is never 0.
uint16_t Shade(uint16_t colour, int num, int den) {
    return Rgb(((colour >> 10) & 31) * num / den, ((colour >> 5) & 31) * num / den,
               (colour & 31) * num / den);
}

// Unsigned arithmetic wraps by design, and the same (x, y, seed) always gives the same value; n
// must be positive.
int Noise(int x, int y, int seed, int n) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<int>(h % static_cast<uint32_t>(n));
}

// Set clips each pixel, so a rectangle partly or wholly off the canvas is fine, and a width or
// height of 0 or less draws nothing.
void Canvas::Fill(int x, int y, int w, int h, uint16_t c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) Set(i, j, c);
}

void Canvas::Frame(int x, int y, int w, int h, uint16_t c) {
    Fill(x, y, w, 1, c);
    Fill(x, y + h - 1, w, 1, c);
    Fill(x, y, 1, h, c);
    Fill(x + w - 1, y, 1, h, c);
}

// Integer Bresenham line: both endpoints are drawn, and the signs sx and sy let it run in any
// direction.
void Canvas::Line(int x0, int y0, int x1, int y1, uint16_t c) {
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
    for (;;) {
        Set(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x0 += sx; }
        if (e2 <= dx) { err += dx; y0 += sy; }
    }
}

// The test is inclusive, so r = 0 sets the single centre pixel.
void Canvas::Disc(int cx, int cy, int r, uint16_t c) {
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x)
            if (x * x + y * y <= r * r) Set(cx + x, cy + y, c);
}

// The shape is twice as wide as it is tall: for hw 22, rows run from -11 to 11, row 0 covers x
// -22..21 (44 pixels), and rows ±11 have half 0 and draw nothing.
void Canvas::Diamond(int cx, int cy, int hw, uint16_t c) {
    int hh = hw / 2;
    for (int y = -hh; y <= hh; ++y) {
        int half = hw - std::abs(y) * 2;
        for (int x = -half; x < half; ++x) Set(cx + x, cy + y, c);
    }
}

// The rows widen by 2 down to rows 21 and 22 (44 pixels from x 0) and then narrow again: row 0
// takes x 21-22 and row 43 takes x 21-22, 1012 pixels in all, with transparent ones stored as
// 0x0421.
std::vector<uint8_t> EncodeLand(const Canvas& c) {
    ByteWriter w;
    for (int r = 0; r < 44; ++r) {
        int width = r <= 21 ? 2 * (r + 1) : 2 * (44 - r);
        int first = r <= 21 ? 21 - r : r - 22;
        for (int i = 0; i < width; ++i) {
            uint16_t p = c.Get(first + i, r);
            w.U16(p ? p : 0x0421);
        }
    }
    return std::move(w.Bytes());
}

// Each row stores pairs of (gap since the previous run's end, run length) followed by the run's
// pixels, and ends with (0, 0); a row with opaque x 2..4 gives 2, 3, p, p, p, 0, 0. Row starts are
// counted in 16-bit words from the start of the run data.
std::vector<uint8_t> EncodeStatic(const Canvas& c) {
    ByteWriter runs;  // run data in 16-bit words
    std::vector<uint32_t> rowStart;
    for (int y = 0; y < c.height; ++y) {
        rowStart.push_back(static_cast<uint32_t>(runs.Size() / 2));
        int x = 0, cursor = 0;
        while (x < c.width) {
            if (!c.Get(x, y)) { ++x; continue; }
            int end = x;
            while (end < c.width && c.Get(end, y)) ++end;
            runs.U16(x - cursor);
            runs.U16(end - x);
            for (int i = x; i < end; ++i) runs.U16(c.Get(i, y));
            cursor = end;
            x = end;
        }
        runs.U16(0);
        runs.U16(0);
    }
    ByteWriter w;
    w.U32(static_cast<uint32_t>(runs.Size()));
    w.U16(c.width);
    w.U16(c.height);
    for (uint32_t s : rowStart) w.U16(s);
    w.Raw(runs.Bytes());
    return std::move(w.Bytes());
}

std::vector<uint8_t> EncodeGump(const Canvas& c, uint32_t& extra) {
    ByteWriter rows;
    std::vector<uint32_t> rowStart;
    for (int y = 0; y < c.height; ++y) {
        // Offsets count 32-bit words from the start of the output, so the first row begins at word
        // height, just past the row table.
        rowStart.push_back(static_cast<uint32_t>(c.height + rows.Size() / 4));
        int x = 0;
        while (x < c.width) {
            uint16_t colour = c.Get(x, y);
            int end = x;
            while (end < c.width && c.Get(end, y) == colour && end - x < 0xFFFF) ++end;
            rows.U32(colour | (static_cast<uint32_t>(end - x) << 16));
            x = end;
        }
    }
    ByteWriter w;
    for (uint32_t s : rowStart) w.U32(s);
    w.Raw(rows.Bytes());
    // For example a 640 x 480 canvas gives 0x028001E0.
    extra = (static_cast<uint32_t>(c.width) << 16) | static_cast<uint32_t>(c.height);
    return std::move(w.Bytes());
}

// Pixels are written in canvas order with transparent ones stored as 0x0421; the side length is
// not checked here.
std::vector<uint8_t> EncodeTexture(const Canvas& c) {
    ByteWriter w;
    for (uint16_t p : c.pixels) w.U16(p ? p : 0x0421);
    return std::move(w.Bytes());
}

}  // namespace datagen
