// The SDL backend of frame presentation: a streaming texture in the frame's own 16-bit
// format, updated by dirty rectangles and drawn 1:1 in a window or scaled to fit in full
// screen.
#include <SDL.h>

#include <cstring>
#include <vector>

#include "platform/FramePresenter.h"
#include "platform/PlatformReport.h"
#include "platform/SdlVideo.h"

namespace platform {
namespace {

Uint32 SdlFormat(PixelFormat format) {
    return format == PixelFormat::RGB565 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555;
}

// Whether the renderer draws through OpenGL on a software rasteriser. The OpenGL renderers
// leave their context current, so the implementation's name can be asked for.
bool SoftwareRasterised(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    constexpr unsigned kGlRenderer = 0x1F01;
    const char* name = reinterpret_cast<const char*>(getString(kGlRenderer));
    if (!name) return false;
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (std::strstr(name, software)) return true;
    return false;
}

class SdlFramePresenter final : public FramePresenter {
public:
    bool Configure(int width, int height, PixelFormat format) override {
        if (width <= 0 || height <= 0) return false;
        if (!EnsureRenderer()) return false;
        if (texture_ && width == width_ && height == height_ && format == format_) return true;
        DestroyTexture();
        texture_ = SDL_CreateTexture(Video().renderer, SdlFormat(format), SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!texture_) {
            Report(ReportLevel::Error, "SdlFramePresenter::Configure: %dx%d: %s\n", width, height, SDL_GetError());
            return false;
        }
        width_ = width;
        height_ = height;
        format_ = format;
        Video().frameWidth = width;
        Video().frameHeight = height;
        // A fresh texture holds garbage until the first whole frame.
        wholePending_ = true;
        return true;
    }

    bool IsConfigured() override { return texture_ != nullptr; }

    void SetVSync(bool on) override {
        vsync_ = on;
        if (Video().renderer) SDL_RenderSetVSync(Video().renderer, on ? 1 : 0);
    }

    bool Present(const FrameView& frame, const FrameRect* rects, size_t count) override {
        if (Video().deviceLost.exchange(false)) Rebuild();
        if (!texture_ || !frame.pixels || frame.width != width_ || frame.height != height_ ||
            frame.pitch < frame.width)
            return false;
        if (count == 0 || wholePending_) {
            FrameRect whole{0, 0, width_, height_};
            if (!Update(frame, whole)) return false;
            wholePending_ = false;
        } else {
            for (size_t i = 0; i < count; ++i) {
                FrameRect r = rects[i];
                if (ClipFrameRect(r, width_, height_) && !Update(frame, r)) return false;
            }
        }
        Draw();
        SDL_RenderPresent(Video().renderer);
        return true;
    }

    bool ReadOutput(std::vector<uint32_t>& argb, int& width, int& height) override {
        SDL_Renderer* renderer = Video().renderer;
        if (!renderer || !texture_) return false;
        if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0) return false;
        // The back buffer is undefined after a present, so the picture is drawn again.
        Draw();
        argb.assign(size_t(width) * height, 0);
        return SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(), width * 4) == 0;
    }

    void Release() {
        DestroyTexture();
        if (Video().renderer) SDL_DestroyRenderer(Video().renderer);
        Video().renderer = nullptr;
    }

private:
    bool EnsureRenderer() {
        SdlVideo& video = Video();
        if (video.renderer) return true;
        if (!video.window) {
            Report(ReportLevel::Error, "SdlFramePresenter::Configure: no window.\n");
            return false;
        }
        Uint32 flags = vsync_ ? SDL_RENDERER_PRESENTVSYNC : 0;
        video.renderer = SDL_CreateRenderer(video.window, -1, flags | SDL_RENDERER_ACCELERATED);
        if (video.renderer && SoftwareRasterised(video.renderer)) {
            // OpenGL drawn by the processor (a virtual display, no graphics driver) costs
            // several times what SDL's own renderer costs writing straight to the window's
            // framebuffer; for a frame copied 1:1 there is nothing to gain from it.
            Report(ReportLevel::Message, "SdlFramePresenter::Configure: OpenGL is drawn in software; using the "
                                         "software renderer.\n");
            SDL_DestroyRenderer(video.renderer);
            video.renderer = nullptr;
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        }
        if (!video.renderer) video.renderer = SDL_CreateRenderer(video.window, -1, flags | SDL_RENDERER_SOFTWARE);
        if (!video.renderer) {
            Report(ReportLevel::Error, "SdlFramePresenter::Configure: no renderer: %s\n", SDL_GetError());
            return false;
        }
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(video.renderer, &info) == 0)
            Report(ReportLevel::Message, "SdlFramePresenter::Configure: renderer '%s'.\n", info.name);
        return true;
    }

    void DestroyTexture() {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = nullptr;
    }

    // The device went away with its textures: make both again at the same size.
    void Rebuild() {
        int w = width_, h = height_;
        PixelFormat f = format_;
        Release();
        width_ = height_ = 0;
        if (w > 0) Configure(w, h, f);
    }

    bool Update(const FrameView& frame, const FrameRect& rect) {
        SDL_Rect area{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, &area, &pixels, &pitch) != 0) {
            Report(ReportLevel::Error, "SdlFramePresenter::Present: %s\n", SDL_GetError());
            return false;
        }
        CopyFrameRect(frame, rect, static_cast<uint16_t*>(pixels), pitch / 2);
        SDL_UnlockTexture(texture_);
        return true;
    }

    void Draw() {
        SdlVideo& video = Video();
        int outW = 0, outH = 0;
        SDL_GetRendererOutputSize(video.renderer, &outW, &outH);
        // The renderer learns a new window size from the size event, which may come while
        // the drawable still has its old size (switching to full screen does this), and
        // then keeps a stale viewport. The whole output is taken afresh on every frame.
        SDL_RenderSetViewport(video.renderer, nullptr);
        SDL_Rect dst = FrameDestination(width_, height_, outW, outH, video.fullScreen);
        SDL_SetRenderDrawColor(video.renderer, 0, 0, 0, 255);
        SDL_RenderClear(video.renderer);
        SDL_RenderCopy(video.renderer, texture_, nullptr, &dst);
    }

    SDL_Texture* texture_ = nullptr;
    int width_ = 0, height_ = 0;
    PixelFormat format_ = PixelFormat::RGB555;
    bool vsync_ = false;
    bool wholePending_ = true;
};

SdlFramePresenter& Presenter() {
    static SdlFramePresenter presenter;
    return presenter;
}

}  // namespace

void ReleaseSdlPresenter() { Presenter().Release(); }

FramePresenter& SystemFramePresenter() { return Presenter(); }

}  // namespace platform
