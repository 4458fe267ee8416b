// Pixels, rectangles and drawing targets shared by every drawing routine: the 5-5-5 working
// format, its 5-6-5 display form, the averaging masks and the span function type.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Pix {
// Masks of the working format: clear each channel's lowest bit (averaging two pixels), its
// two lowest bits (quarter blends), and the mask that follows a halving shift.
inline constexpr uint16_t kMaskF = 0x7BDE;
inline constexpr uint16_t kMaskQ = 0x739C;
inline constexpr uint16_t kHalfMask = 0x3DEF;
inline constexpr int kRedShift = 10;
inline constexpr int kGreenShift = 5;

inline constexpr uint16_t To565(uint16_t p) { return uint16_t(((p & 0xFFE0) << 1) | (p & 0x1F)); }
// 5-6-5 back to 5-5-5; green keeps its upper five bits.
inline constexpr uint16_t From565(uint16_t p) {
    return uint16_t(((p >> 11) << 10) | (((p >> 6) & 0x1F) << 5) | (p & 0x1F));
}
inline constexpr int Red(uint16_t p) { return (p >> 10) & 0x1F; }
inline constexpr int Green(uint16_t p) { return (p >> 5) & 0x1F; }
inline constexpr int Blue(uint16_t p) { return p & 0x1F; }
inline constexpr uint16_t Make(int r, int g, int b) { return uint16_t((r << 10) | (g << 5) | b); }
// Grey means red = green = blue.
inline constexpr bool IsGrey(uint16_t p) { return (p >> 5) == (p & 0x3FF); }
}  // namespace Pix

// Right and bottom exclusive.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;

    bool Empty() const { return left >= right || top >= bottom; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    Rect Intersect(const Rect& o) const {
        Rect r{left > o.left ? left : o.left, top > o.top ? top : o.top,
               right < o.right ? right : o.right, bottom < o.bottom ? bottom : o.bottom};
        return r;
    }
    Rect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    bool operator==(const Rect&) const = default;
};

// A 16-bit drawing target. Pixel (x, y) lives at base[origin + y * pitch + x]; `origin` lets a
// frame whose ring start moved be addressed in screen coordinates for a rectangle that does
// not cross the wrap point. Only (0, 0)-(width, height) may be written, and for a ring frame
// only the rectangle the caller clips to.
struct Surface {
    uint16_t* base = nullptr;
    ptrdiff_t origin = 0;
    int pitch = 0;
    int width = 0, height = 0;

    uint16_t* At(int x, int y) const { return base + (origin + ptrdiff_t(y) * pitch + x); }
    Rect Bounds() const { return {0, 0, width, height}; }
};

// The per-run pixel writer every image decoder calls: writes `count` pixels of `src` (5-5-5)
// to `dst` in the frame's format.
using SpanFn = void (*)(uint16_t* dst, const uint16_t* src, int count);
