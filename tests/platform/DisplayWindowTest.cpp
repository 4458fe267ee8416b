// A real window on a real display (run under Xvfb: `xvfb-run -a`, with a window manager
// for full screen to take effect); skipped when DISPLAY is not set. It opens the window, presents a test card windowed and in full screen, checks
// the pixels read back from the screen, and saves both pictures as PNG files in the build
// folder for a person to look at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/FramePresenter.h"
#include "platform/SdlVideo.h"
#include "platform/Video.h"
#include "platform/Screenshot.h"
#include "platform/Window.h"
#include "TestEnv.h"

namespace platform {
namespace {

// Eight vertical colour bars over a grey ramp, in 5-5-5.
std::vector<uint16_t> TestCard(int width, int height) {
    const uint16_t bars[] = {0x7FFF, 0x7FE0, 0x03FF, 0x03E0, 0x7C1F, 0x7C00, 0x001F, 0x0000};
    std::vector<uint16_t> frame(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint16_t p = bars[x * 8 / width];
            if (y >= height * 3 / 4) {
                uint16_t v = uint16_t(x * 32 / width);
                p = uint16_t(v << 10 | v << 5 | v);
            }
            frame[size_t(y) * width + x] = p;
        }
    return frame;
}

void PumpFor(uint32_t ms) {
    WindowEvent e;
    while (SystemWindow().WaitEvent(e, ms)) {
    }
}

TEST(DisplayWindow, ARealWindowShowsTheTestCardWindowedAndFullScreen) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run -a)";
    test::ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    StopVideo();
    ASSERT_TRUE(StartVideo(false));
    EXPECT_STRNE(VideoDriverName(), "dummy");
    Window& window = SystemWindow();
    ASSERT_TRUE(window.Create("Velmar Online", 640, 480, false));
    window.SetTitle("Velmar Online - tester Smith");
    window.Show();
    PumpFor(100);

    const int w = 640, h = 480;
    std::vector<uint16_t> card = TestCard(w, h);
    FramePresenter& presenter = SystemFramePresenter();
    ASSERT_TRUE(presenter.Configure(w, h, PixelFormat::RGB555));
    ASSERT_TRUE(presenter.Present({card.data(), w, h, w, 0}, nullptr, 0));
    PumpFor(50);

    std::vector<uint32_t> argb;
    int outW = 0, outH = 0;
    ASSERT_TRUE(presenter.ReadOutput(argb, outW, outH));
    // A window manager may make the window larger than asked; the frame stays 1:1 at the
    // top-left corner.
    ASSERT_GE(outW, w);
    ASSERT_GE(outH, h);
    EXPECT_EQ(argb[size_t(10) * outW + 10] & 0xFFFFFF, 0xFFFFFFu);              // white bar
    EXPECT_EQ(argb[size_t(10) * outW + w * 5 / 8 + 4] & 0xFFFFFF, 0xFF0000u);  // red bar
    EXPECT_TRUE(SavePng(std::string(ZN_BINARY_DIR) + "/platform-window.png", argb, outW, outH));

    ASSERT_TRUE(window.SetFullScreen(true));
    // A GL drawable takes its new size at a buffer swap: the frames go on as in the game.
    for (int i = 0; i < 3; ++i) {
        PumpFor(50);
        ASSERT_TRUE(presenter.Present({card.data(), w, h, w, 0}, nullptr, 0));
    }
    ASSERT_TRUE(presenter.ReadOutput(argb, outW, outH));
    WindowSize screen = window.GetScreenSize();
    EXPECT_EQ(outW, screen.width);
    EXPECT_EQ(outH, screen.height);
    EXPECT_EQ(window.GetClientSize().width, w);  // the game area keeps its size
    // The red bar's middle, scaled to fit and centred. Without a window manager the X
    // window keeps its size whatever SDL believes, so the picture is only checked when the
    // run says one is there (ZN_TEST_WINDOW_MANAGER=1).
    if (std::getenv("ZN_TEST_WINDOW_MANAGER")) {
        SDL_Rect dst = FrameDestination(w, h, outW, outH, true);
        int x = dst.x + (w * 5 / 8 + w / 16) * dst.w / w, y = dst.y + dst.h / 4;
        EXPECT_EQ(argb[size_t(y) * outW + x] & 0xFFFFFF, 0xFF0000u) << "at " << x << "," << y;
        EXPECT_EQ(argb[size_t(dst.y + dst.h - 1) * outW + outW - 1] & 0xFFFFFF, 0xFFFFFFu);  // ramp's end
    }
    EXPECT_TRUE(SavePng(std::string(ZN_BINARY_DIR) + "/platform-fullscreen.png", argb, outW, outH));
    ASSERT_TRUE(window.SetFullScreen(false));
    StopVideo();
}

}  // namespace
}  // namespace platform
