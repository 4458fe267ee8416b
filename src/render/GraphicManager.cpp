// The frame buffer, its ring unwrap on the way to the screen, the frame step and the small
// pixel services the drawing code shares.
#include "render/GraphicManager.h"

#include <cstdio>
#include <cstring>

#include "core/Config.h"
#include "core/ZNReport.h"
#include "net/ClientRequests.h"
#include "net/ClientSock.h"
#include "net/ConnectionList.h"
#include "platform/Clock.h"
#include "platform/FramePresenter.h"
#include "platform/Services.h"
#include "render/AnimDecode.h"
#include "render/DirtyRects.h"
#include "render/DrawList.h"
#include "render/GumpImages.h"
#include "render/Spans.h"

namespace {

// All display state sits in this one object reached through S(); `frame` is empty until
// RecreateFrameBuffer and then holds width × height pixels, `ring` is the linear index of the
// pixel shown at the game window's top-left, and `deathFade` is 0 except while the fade runs.
struct DisplayState {
    std::vector<uint16_t> frame;
    std::vector<uint16_t> aux;
    std::vector<uint16_t> converted;  // the 5-6-5 copy of a 5-5-5 frame for a 5-6-5 display
    int width = 640, height = 480;
    int gameWidth = 640, gameHeight = 480;
    int areaX = 0, areaY = 0;
    int ring = 0;
    bool display565 = false;
    int deathFade = 0;
    uint32_t lastFrameTick = 0;
    DisplayHooks hooks;
    // Indexed by a 15-bit colour and filled once by BuildGreyTable.
    uint16_t grey[32768];
    bool greyBuilt = false;
};

DisplayState& S() {
    // Allocated once and never freed, so the state stays reachable during static destruction.
    static DisplayState* s = new DisplayState();
    return *s;
}

// The channel weights add up to 800, so v stays within 0 to 31: white 0x7FFF gives (31 × 800) /
// 100 = 248, and 248 >> 3 = 31, while pure red gives 31 × 536 / 100 = 166 and then 20.
void BuildGreyTable() {
    DisplayState& s = S();
    s.grey[0] = 0;
    for (int c = 1; c < 32768; ++c) {
        int r = c >> 10, g = (c >> 5) & 0x1F, b = c & 0x1F;
        int v = ((r * 536 + g * 104 + b * 160) / 100) >> 3;
        s.grey[c] = uint16_t((v << 10) | (v << 5) | v);
    }
    s.greyBuilt = true;
}

// Darkens `count` pixels from linear index `start`, wrapping at the end of the buffer.
void DarkenRingRun(int start, int count) {
    DisplayState& s = S();
    const int total = s.width * s.height;
    // Start must be below total; with total 307200, start 307000 and count 640, 200 pixels are
    // darkened at the end and 440 from index 0.
    int first = std::min(count, total - start);
    DarkenPixels(s.frame.data() + start, first);
    if (first < count) DarkenPixels(s.frame.data(), count - first);
}

// Each call darkens the game window's rows once, following the ring so that the rows shown are the
// ones touched; starting from 1, the counter gets 31 passes before it reaches 32.
void DeathFadeStep() {
    DisplayState& s = S();
    const int total = s.width * s.height;
    // Clamped so that a game window larger than the screen never darkens past a row or the buffer.
    const int rows = std::min(s.gameHeight, s.height), cols = std::min(s.gameWidth, s.width);
    int pos = s.ring;
    for (int y = 0; y < rows; ++y) {
        DarkenRingRun(pos, cols);
        pos += s.width;
        if (pos >= total) pos -= total;
    }
    ++s.deathFade;
    // At the halfway mark the death text is drawn into the darkened frame.
    if (s.deathFade == 16 && s.hooks.showDeathText) s.hooks.showDeathText();
    if (s.deathFade >= 32) {
        s.deathFade = 0;
        // The reset comes first, so the next DrawFrame draws the world again instead of fading.
        RedrawAll();
        ClientRequests::ResurrectionChoice(2);
    }
}

}  // namespace

void GraphicManager::startup() {
    ZNReport::message("GraphicManager::startup: begin.\n");
    if (!S().greyBuilt) BuildGreyTable();
    DisplayState& s = S();
    // HasFrameBuffer stays false until RecreateFrameBuffer, and the screen size falls back to the
    // game window size.
    s.frame.clear();
    s.ring = 0;
    s.deathFade = 0;
    s.width = s.gameWidth;
    s.height = s.gameHeight;
    GumpImages::startup();
    LoadAnimInfo();
}

void GraphicManager::shutdown() {
    DisplayState& s = S();
    // Taken so that a copy to the screen under way never reads a released frame; the auxiliary
    // buffer is kept.
    std::lock_guard<std::mutex> lock(DisplayLock());
    s.frame.clear();
    s.frame.shrink_to_fit();
    s.converted.clear();
    GumpImages::shutdown();
}

void SetDisplayHooks(const DisplayHooks& hooks) { S().hooks = hooks; }

int ScreenWidth() { return S().width; }
int ScreenHeight() { return S().height; }
void SetScreenSize(int width, int height) {
    DisplayState& s = S();
    // Sizes of 0 or less are ignored, but the area offset is still reset; the frame keeps its old
    // size until RecreateFrameBuffer.
    if (width > 0 && height > 0) {
        s.width = width;
        s.height = height;
    }
    s.areaX = s.areaY = 0;
}

void SetGamePlayWindowSize(int width, int height) {
    DisplayState& s = S();
    bool big = width == 800 && height == 600;
    s.gameWidth = big ? 800 : 640;
    s.gameHeight = big ? 600 : 480;
}
void ApplyGamePlayWindowSize() {
    int w = 0, h = 0;
    if (std::sscanf(Config::GamePlayWindowSize.c_str(), "%dx%d", &w, &h) != 2) w = h = 0;
    SetGamePlayWindowSize(w, h);
}

int GameWindowWidth() { return S().gameWidth; }
int GameWindowHeight() { return S().gameHeight; }
int GameWindowHalfWidth() { return S().gameWidth / 2; }
int GameWindowHalfHeight() { return S().gameHeight / 2; }
int GameAreaX() { return S().areaX; }
int GameAreaY() { return S().areaY; }
void SetGameAreaOffset(int x, int y) {
    // Only negative offsets are clamped; there is no upper bound.
    S().areaX = std::max(0, x);
    S().areaY = std::max(0, y);
}

void RecreateFrameBuffer() {
    DisplayState& s = S();
    {
        std::lock_guard<std::mutex> lock(DisplayLock());
        // Computed in size_t so the product cannot overflow int.
        const size_t n = size_t(s.width) * size_t(s.height);
        s.frame.assign(n, 0);
        s.frame.shrink_to_fit();
        // The auxiliary buffer only grows and is never shrunk here.
        if (s.aux.size() < n) s.aux.resize(n);
        // An old offset could lie past the end of a smaller buffer.
        s.ring = 0;
        SetFrame565(Config::use565);
        auto& presenter = platform::GetFramePresenter();
        presenter.SetVSync(Config::PageFlip);
        // A 5-5-5 frame on a 5-6-5 display still gets a 5-6-5 presenter, because PresentFrame
        // converts it.
        bool wide = Config::use565 || s.display565;
        presenter.Configure(s.width, s.height, wide ? platform::PixelFormat::RGB565 : platform::PixelFormat::RGB555);
    }
    ClearFullRedrawPending();
    RedrawAll();
}

bool HasFrameBuffer() { return !S().frame.empty(); }
uint16_t* FramePixels() { return S().frame.empty() ? nullptr : S().frame.data(); }
Surface FrameSurface() {
    DisplayState& s = S();
    if (s.frame.empty()) return {};
    return {s.frame.data(), 0, s.width, s.width, s.height};
}
std::vector<uint16_t>& AuxiliaryBuffer() { return S().aux; }

int RingOffset() { return S().ring; }
// Wraps the offset into [0, total): with total 307200, -640 becomes 306560; nothing changes while
// there is no screen size.
void SetRingOffset(int offset) {
    DisplayState& s = S();
    const int total = s.width * s.height;
    if (total <= 0) return;
    offset %= total;
    if (offset < 0) offset += total;
    s.ring = offset;
}

int RingCopies(int d, int w, int h, RingCopy out[4]) {
    if (d == 0) {
        out[0] = {{0, 0, w, h}, 0, 0};
        return 1;
    }
    // With w 640, h 480 and d 1300: y1 2, a 20, and the copies are (0,0,620,478) from (20,2),
    // (620,0,640,477) from (0,3), (0,478,620,480) from (20,0) and (620,477,640,480) from (0,0),
    // since screen (620,477) maps to 1300 + 305280 + 620 = 307200, which wraps to 0.
    const int y1 = d / w, a = d % w;
    int n = 0;
    out[n++] = {{0, 0, w - a, h - y1}, a, y1};
    if (a != 0) out[n++] = {{w - a, 0, w, h - y1 - 1}, 0, y1 + 1};
    if (y1 != 0) out[n++] = {{0, h - y1, w - a, h}, a, 0};
    // The last row's tail comes from the buffer's start whenever the row is split, also
    // when the ring starts in row 0: without this copy that strip would never be shown.
    if (a != 0) out[n++] = {{w - a, h - y1 - 1, w, h}, 0, 0};
    return n;
}

void PresentFrame() {
    DisplayState& s = S();
    std::lock_guard<std::mutex> lock(DisplayLock());
    if (s.hooks.preCopy) s.hooks.preCopy();
    // The preCopy hook has already run, but postCopy is skipped when there is no frame.
    if (s.frame.empty()) return;
    {
        const int total = s.width * s.height;
        // Moving back by the area offset turns the index shown at the game window's top-left into
        // the one shown at the screen's top-left.
        int d = s.ring - s.areaY * s.width - s.areaX;
        d %= total;
        if (d < 0) d += total;
        RingCopy copies[4];
        int n = RingCopies(d, s.width, s.height, copies);
        platform::FrameRect rects[4];
        for (int i = 0; i < n; ++i) {
            const Rect& r = copies[i].dst;
            rects[i] = {r.left, r.top, r.right, r.bottom};
        }
        const uint16_t* pixels = s.frame.data();
        if (s.display565 && !Config::use565) {
            s.converted.resize(s.frame.size());
            Convert555To565(s.frame.data(), s.converted.data(), s.frame.size());
            pixels = s.converted.data();
        }
        platform::FrameView view{pixels, s.width, s.height, s.width, d};
        auto& presenter = platform::GetFramePresenter();
        if (presenter.IsConfigured()) presenter.Present(view, rects, d == 0 ? 0 : size_t(n));
    }
    if (s.hooks.postCopy) s.hooks.postCopy();
}

void OnRenderTargetReset() { PresentFrame(); }

std::mutex& DisplayLock() {
    static std::mutex m;
    return m;
}

void SetDisplay565(bool on) { S().display565 = on; }

void Convert555To565(const uint16_t* src, uint16_t* dst, size_t count) {
    size_t i = 0;
    for (; i + 1 < count; i += 2) {
        uint32_t pair;
        std::memcpy(&pair, src + i, 4);
        // Blue stays in place while red and green move up one bit; the low half's bit 15 is masked
        // so it cannot carry into the high half, so 0x7FFF becomes 0xFFDF with green's new low bit
        // 0.
        pair = (pair & 0x001F001Fu) | ((pair & 0xFFE07FE0u) << 1);
        std::memcpy(dst + i, &pair, 4);
    }
    // An odd count leaves one pixel, which is converted on its own.
    if (i < count) dst[i] = Pix::To565(src[i]);
}

void DrawFrame() {
    DisplayState& s = S();
    if (!ConnectionList::mainSocket) return;
    // While fading, the world is not redrawn: each step darkens the frame left by the one before.
    if (s.deathFade == 0) DrawWorld();
    else if (!s.frame.empty()) DeathFadeStep();
    if (s.hooks.drawGumps) s.hooks.drawGumps({0, 0, s.width, s.height});
    PresentFrame();
    if (Config::FrameCounter && s.hooks.showFrameRate) {
        uint32_t now = platform::GetClock().TickCount();
        // Unsigned subtraction still gives the right gap when the tick count wraps; 25 ticks apart
        // reports 40, and 0 reports 0.
        uint32_t elapsed = now - s.lastFrameTick;
        s.lastFrameTick = now;
        s.hooks.showFrameRate(elapsed ? int(1000 / elapsed) : 0);
    }
}

int DeathFadeCounter() { return S().deathFade; }
void StartDeathFade() { S().deathFade = 1; }

uint16_t MakePixel(int r, int g, int b) {
    // Only the top five bits of each channel are kept: (255, 128, 0) gives 0x7C00 | 0x200 =
    // 0x7E00.
    return uint16_t((((r & 0xFF) >> 3) << 10) | (((g & 0xFF) >> 3) << 5) | ((b & 0xFF) >> 3));
}

const uint16_t* GreyTable() {
    // Built on first use, so it is available before startup.
    if (!S().greyBuilt) BuildGreyTable();
    return S().grey;
}

void DarkenPixels(uint16_t* pixels, int count) {
    auto down = [](int c) { return c ? c - 1 : 0; };
    if (Frame565()) {
        for (int i = 0; i < count; ++i) {
            uint16_t p = pixels[i];
            // In 5-6-5, green is read as its upper five bits, so the lowest green bit comes back
            // cleared; channels already at 0 stay at 0.
            int r = down(p >> 11), g = down((p >> 6) & 0x1F), b = down(p & 0x1F);
            pixels[i] = uint16_t((r << 11) | (g << 6) | b);
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        uint16_t p = pixels[i];
        pixels[i] = Pix::Make(down(Pix::Red(p)), down(Pix::Green(p)), down(Pix::Blue(p)));
    }
}
