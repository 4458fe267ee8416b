// The copy of frame rectangles out of the ring buffer, shared by every presenter backend.
#include <algorithm>
#include <cstring>

#include "platform/FramePresenter.h"

namespace platform {

bool ClipFrameRect(FrameRect& rect, int width, int height) {
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, width);
    rect.bottom = std::min(rect.bottom, height);
    return rect.left < rect.right && rect.top < rect.bottom;
}

void CopyFrameRect(const FrameView& frame, const FrameRect& rect, uint16_t* dst, int dstPitch) {
    const int64_t total = int64_t(frame.width) * frame.height;
    if (total <= 0) return;
    int64_t start = frame.ringStart % total;
    if (start < 0) start += total;
    for (int y = rect.top; y < rect.bottom; ++y) {
        uint16_t* out = dst + int64_t(y - rect.top) * dstPitch;
        int64_t index = (start + int64_t(y) * frame.width + rect.left) % total;
        int run = rect.right - rect.left;
        // A screen row comes from at most two source rows when the ring column is not 0,
        // and wraps past the buffer's end at most once.
        while (run > 0) {
            int64_t row = index / frame.width;
            int col = int(index % frame.width);
            int piece = std::min(run, frame.width - col);
            std::memcpy(out, frame.pixels + row * frame.pitch + col, size_t(piece) * 2);
            out += piece;
            run -= piece;
            index = (index + piece) % total;
        }
    }
}

uint32_t PixelToArgb(uint16_t p, PixelFormat format) {
    uint32_t r, g, b;
    if (format == PixelFormat::RGB565) {
        r = (p >> 11) & 0x1F;
        g = (p >> 5) & 0x3F;
        b = p & 0x1F;
        g = (g << 2) | (g >> 4);
    } else {
        r = (p >> 10) & 0x1F;
        g = (p >> 5) & 0x1F;
        b = p & 0x1F;
        g = (g << 3) | (g >> 2);
    }
    r = (r << 3) | (r >> 2);
    b = (b << 3) | (b >> 2);
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

}  // namespace platform
