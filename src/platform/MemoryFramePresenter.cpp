// The in-memory frame presenter.
#include "platform/MemoryFramePresenter.h"

namespace platform {

bool MemoryFramePresenter::Configure(int w, int h, PixelFormat f) {
    if (w <= 0 || h <= 0) return false;
    width = w;
    height = h;
    format = f;
    // The image starts zero-filled at width × height pixels; configuring again discards the old
    // image.
    screen.assign(size_t(w) * h, 0);
    return true;
}

bool MemoryFramePresenter::Present(const FrameView& frame, const FrameRect* rects, size_t count) {
    // A failed call leaves screen, lastRects and presents as they were.
    if (width == 0 || !frame.pixels || frame.width != width || frame.height != height || frame.pitch < frame.width)
        return false;
    lastRects.clear();
    // No rectangles means the whole frame, recorded as one rectangle.
    if (count == 0) lastRects.push_back({0, 0, width, height});
    for (size_t i = 0; i < count; ++i) {
        FrameRect r = rects[i];
        if (ClipFrameRect(r, width, height)) lastRects.push_back(r);
    }
    for (const FrameRect& r : lastRects)
        CopyFrameRect(frame, r, screen.data() + size_t(r.top) * width + r.left, width);
    ++presents;
    return true;
}

bool MemoryFramePresenter::ReadOutput(std::vector<uint32_t>& argb, int& outWidth, int& outHeight) {
    if (width == 0) return false;
    outWidth = width;
    outHeight = height;
    argb.resize(screen.size());
    // Each stored pixel is converted with the format given to Configure.
    for (size_t i = 0; i < screen.size(); ++i) argb[i] = PixelToArgb(screen[i], format);
    return true;
}

}  // namespace platform
