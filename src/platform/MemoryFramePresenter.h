// An in-memory frame presenter for tests and headless runs: it keeps a copy of the screen
// image as the presented rectangles left it, and counts what was presented.
#pragma once
#include "platform/FramePresenter.h"

namespace platform {

class MemoryFramePresenter final : public FramePresenter {
public:
    bool Configure(int width, int height, PixelFormat format) override;
    bool IsConfigured() override { return width > 0; }
    void SetVSync(bool on) override { vsync = on; }
    bool Present(const FrameView& frame, const FrameRect* rects, size_t count) override;
    bool ReadOutput(std::vector<uint32_t>& argb, int& outWidth, int& outHeight) override;

    uint16_t At(int x, int y) const { return screen[size_t(y) * width + x]; }

    int width = 0, height = 0;
    PixelFormat format = PixelFormat::RGB555;
    bool vsync = false;
    std::vector<uint16_t> screen;        // the shown image, width x height
    int presents = 0;                    // successful Present calls
    std::vector<FrameRect> lastRects;    // clipped rectangles of the last Present (whole frame: one)
};

}  // namespace platform
