// The client's answers to the main loop.
#include "app/ClientHooks.h"

#include "app/core/Config.h"
#include "platform/FramePresenter.h"
#include "platform/Services.h"

void ClientHooks::DrawFrame() {
    auto size = window_.GetClientSize();
    if (size.width <= 0 || size.height <= 0) return;
    auto& presenter = platform::GetFramePresenter();
    auto format = Config::use565 ? platform::PixelFormat::RGB565 : platform::PixelFormat::RGB555;
    if (size.width != width_ || size.height != height_ || !presenter.IsConfigured()) {
        width_ = size.width;
        height_ = size.height;
        frame_.assign(size_t(width_) * size_t(height_), 0);
        if (!presenter.Configure(width_, height_, format)) return;
    }
    platform::FrameView view{frame_.data(), width_, height_, width_, 0};
    presenter.Present(view, nullptr, 0);
}
