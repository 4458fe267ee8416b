// The display: the 16-bit frame buffer in ordinary memory with its ring offset, the screen
// and game window sizes, the per-frame step with the death fade, and the copy of the frame to
// the screen through the platform's frame presenter.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "render/Pixel.h"

class GraphicManager {
public:
    // Builds the grey table, reads "animinfo.mul" and clears the frame-buffer state.
    static void startup();
    static void shutdown();
};

// What the frame step hands on to the subsystems drawn over or after the world. Every hook
// may be null.
struct DisplayHooks {
    void (*drawGumps)(const Rect& screen) = nullptr;  // draws the open gumps; PresentFrame follows
    void (*showDeathText)() = nullptr;                // "You are dead." centred on the game window
    void (*showFrameRate)(int fps) = nullptr;         // the speech line with the frame rate
    void (*preCopy)() = nullptr;                      // the software cursor, before the copy
    void (*postCopy)() = nullptr;                     // and over the new frame
};
void SetDisplayHooks(const DisplayHooks& hooks);

// Screen (frame buffer) size; starts at the game window size.
int ScreenWidth();
int ScreenHeight();
void SetScreenSize(int width, int height);

// Game window: 800 x 600 for exactly that pair, else 640 x 480.
void SetGamePlayWindowSize(int width, int height);
// The same from "GamePlayWindowSize" ("%dx%d"; anything else gives 640 x 480).
void ApplyGamePlayWindowSize();
int GameWindowWidth();
int GameWindowHeight();
int GameWindowHalfWidth();
int GameWindowHalfHeight();
// Where the game window sits inside the screen.
int GameAreaX();
int GameAreaY();
void SetGameAreaOffset(int x, int y);

// Releases the frame buffer and makes one of the current screen size in the format that
// "use565" selects, grows the auxiliary buffer, and asks for a full redraw.
void RecreateFrameBuffer();
bool HasFrameBuffer();
uint16_t* FramePixels();
// The whole buffer, unshifted (ring offset ignored).
Surface FrameSurface();
// The screen-sized scratch buffer of the gump framework.
std::vector<uint16_t>& AuxiliaryBuffer();

// The linear index of the pixel shown at the game window's top-left.
int RingOffset();
void SetRingOffset(int offset);

// One copy of the ring unwrap: the screen rectangle `dst` shows the buffer from (srcX, srcY).
struct RingCopy {
    Rect dst;
    int srcX = 0, srcY = 0;
};
// The copies that show a ring whose start is d; returns how many (1 to 4).
int RingCopies(int d, int width, int height, RingCopy out[4]);

// The frame step of the world tick.
void DrawFrame();
// Copies the frame to the screen, unwrapping the ring.
void PresentFrame();
// The platform dropped the shown picture (render-target reset): show the whole frame again.
void OnRenderTargetReset();

// The display lock that serializes the copy to the screen with the cursor timer.
std::mutex& DisplayLock();
// The display itself holds 5-6-5 pixels (a frame of 5-5-5 pixels is converted on the way).
void SetDisplay565(bool on);
// The conversion pass of a 5-5-5 frame for a 5-6-5 display, two pixels per 32-bit word.
void Convert555To565(const uint16_t* src, uint16_t* dst, size_t count);

// Death fade: 0 normally, counts frames from 1 after the death message.
int DeathFadeCounter();
void StartDeathFade();

// 8-bit components to a 5-5-5 pixel.
uint16_t MakePixel(int r, int g, int b);
// The grey of the same brightness for every 15-bit colour.
const uint16_t* GreyTable();
// Lowers every non-zero channel of each pixel by one step, in the frame's format.
void DarkenPixels(uint16_t* pixels, int count);
