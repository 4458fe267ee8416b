// State shared by the SDL window and the SDL frame presenter: the one window, its renderer,
// and the frame size that full screen scales to fit. Only SDL backends include this.
#pragma once
#include <SDL.h>

#include <atomic>

namespace platform {

struct SdlVideo {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::atomic<bool> fullScreen{false};
    // Size of the last configured frame (0 before the first); read by the cursor thread.
    std::atomic<int> frameWidth{0}, frameHeight{0};
    // The renderer lost its device: the presenter rebuilds it before the next frame.
    std::atomic<bool> deviceLost{false};
};

SdlVideo& Video();

// Where a frame of frameW x frameH lands in an output of outW x outH: 1:1 at the top-left
// in a window, scaled to fit and centred (aspect kept) in full screen.
SDL_Rect FrameDestination(int frameW, int frameH, int outW, int outH, bool fullScreen);

// Window pixels to frame coordinates (the inverse of FrameDestination, clamped to the
// frame in full screen).
void WindowToFrame(int& x, int& y);

// The display connection's descriptor of the driver in use, for poll(): kNoDisplayConnection
// when the driver has none to watch (dummy), kUnknownDisplayConnection when it cannot be
// watched (the caller then looks at the display often instead).
constexpr int kNoDisplayConnection = -1;
constexpr int kUnknownDisplayConnection = -2;
int SdlDisplayConnection(SDL_Window* window);

// Frees the presenter's renderer and texture; the window calls it before it goes away.
void ReleaseSdlPresenter();

}  // namespace platform
