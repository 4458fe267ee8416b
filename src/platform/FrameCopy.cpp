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
    if (total <= 0 || rect.left < 0 || rect.top < 0 || rect.right > frame.width || rect.bottom > frame.height ||
        rect.left >= rect.right)
        return;
    int64_t start = frame.ringStart % total;
    if (start < 0) start += total;
    // Whole rows between a frame and a target whose rows both follow on without a gap: screen
    // pixel k is ring index start + k, so the rows are at most two stretches of the ring.
    if (rect.left == 0 && rect.right == frame.width && frame.pitch == frame.width && dstPitch == frame.width) {
        const int64_t first = (start + int64_t(rect.top) * frame.width) % total;
        const int64_t count = int64_t(rect.bottom - rect.top) * frame.width;
        const int64_t head = std::min(count, total - first);
        std::memcpy(dst, frame.pixels + first, size_t(head) * 2);
        if (count > head) std::memcpy(dst + head, frame.pixels, size_t(count - head) * 2);
        return;
    }
    // Screen row y, column x is ring row (startRow + y) at column startCol + x while that is
    // inside the row, and the next ring row (wrapping past the last) from there on. So a
    // screen row is at most two pieces, whose source rows step down the buffer together.
    const int startCol = int(start % frame.width);
    const int split = std::clamp(frame.width - startCol, rect.left, rect.right);  // first x of piece 2
    int row = int((start / frame.width + rect.top) % frame.height);
    int next = row + 1 == frame.height ? 0 : row + 1;
    const size_t firstBytes = size_t(split - rect.left) * 2, secondBytes = size_t(rect.right - split) * 2;
    const int firstCol = startCol + rect.left, secondCol = startCol + split - frame.width;
    for (int y = rect.top; y < rect.bottom; ++y, dst += dstPitch) {
        if (firstBytes) std::memcpy(dst, frame.pixels + int64_t(row) * frame.pitch + firstCol, firstBytes);
        if (secondBytes)
            std::memcpy(dst + (split - rect.left), frame.pixels + int64_t(next) * frame.pitch + secondCol,
                        secondBytes);
        row = next;
        next = next + 1 == frame.height ? 0 : next + 1;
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
