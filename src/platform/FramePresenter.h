// Frame presentation: puts the client's 16-bit frame buffer on the screen, whole or by its
// dirty rectangles, in 5-5-5 or 5-6-5 pixels, windowed or scaled to fit in full screen,
// with or without waiting for the vertical blank.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

enum class PixelFormat : uint8_t { RGB555, RGB565 };

// Right and bottom exclusive.
struct FrameRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The frame buffer as it is drawn into. It may be a ring: the pixel shown at the top-left is
// linear index `ringStart`, and the one shown at screen position k (row-major, k = y *
// width + x) is linear index (ringStart + k) mod (width * height). Linear index i lives at
// row i / width, column i % width, that is at pixels[row * pitch + column].
struct FrameView {
    const uint16_t* pixels = nullptr;
    int width = 0, height = 0;
    int pitch = 0;  // in pixels, >= width
    int ringStart = 0;
};

class FramePresenter {
public:
    virtual ~FramePresenter() = default;
    // (Re)creates the screen image for frames of this size and format; in full screen this
    // size is scaled to fit the display. False when there is no window or no renderer.
    virtual bool Configure(int width, int height, PixelFormat format) = 0;
    virtual bool IsConfigured() = 0;
    // Wait for the vertical blank before showing a frame (the "PageFlip" setting).
    virtual void SetVSync(bool on) = 0;
    // Copies the listed rectangles (clipped to the frame) of `frame`, or the whole frame when
    // `count` is 0, to the screen image and shows it. The frame must have the configured size.
    virtual bool Present(const FrameView& frame, const FrameRect* rects, size_t count) = 0;
    // The picture last shown, as 0xAARRGGBB pixels of the output (window) size. For
    // screenshots and tests; false when nothing can be read.
    virtual bool ReadOutput(std::vector<uint32_t>& argb, int& width, int& height) = 0;
};

// Copies one rectangle of a frame (unwrapping the ring) to `dst`, whose (0, 0) is the
// frame's (rect.left, rect.top) and whose row pitch is `dstPitch` pixels. The rectangle must
// lie inside the frame.
void CopyFrameRect(const FrameView& frame, const FrameRect& rect, uint16_t* dst, int dstPitch);

// Clips a rectangle to the frame; false when nothing is left.
bool ClipFrameRect(FrameRect& rect, int width, int height);

// A 16-bit pixel to 0xFFRRGGBB, each channel widened by repeating its top bits.
uint32_t PixelToArgb(uint16_t pixel, PixelFormat format);

// The SDL renderer behind the window created by SystemWindow().
FramePresenter& SystemFramePresenter();

}  // namespace platform
