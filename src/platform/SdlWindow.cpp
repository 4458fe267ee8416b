// The SDL backend of the main window and its event queue.
#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/PlatformReport.h"
#include "platform/SdlKeys.h"
#include "platform/SdlVideo.h"
#include "platform/Unicode.h"
#include "platform/VirtualKeys.h"
#include "platform/Window.h"

namespace platform {

SdlVideo& Video() {
    static SdlVideo video;
    return video;
}

SDL_Rect FrameDestination(int frameW, int frameH, int outW, int outH, bool fullScreen) {
    if (!fullScreen || frameW <= 0 || frameH <= 0 || outW <= 0 || outH <= 0) return {0, 0, frameW, frameH};
    // Fit by the tighter axis, in integers so that the inverse mapping is exact.
    int w = outW, h = int(int64_t(frameH) * outW / frameW);
    if (h > outH) {
        h = outH;
        w = int(int64_t(frameW) * outH / frameH);
    }
    return {(outW - w) / 2, (outH - h) / 2, w, h};
}

void WindowToFrame(int& x, int& y) {
    SdlVideo& video = Video();
    if (!video.fullScreen || !video.window) return;
    int frameW = video.frameWidth, frameH = video.frameHeight;
    int outW = 0, outH = 0;
    SDL_GetWindowSize(video.window, &outW, &outH);
    SDL_Rect dst = FrameDestination(frameW, frameH, outW, outH, true);
    if (dst.w <= 0 || dst.h <= 0) return;
    x = std::clamp(int(int64_t(x - dst.x) * frameW / dst.w), 0, frameW - 1);
    y = std::clamp(int(int64_t(y - dst.y) * frameH / dst.h), 0, frameH - 1);
}

namespace {

uint8_t Modifiers(Uint16 mod) {
    uint8_t m = 0;
    if (mod & KMOD_SHIFT) m |= ModShift;
    if (mod & KMOD_CTRL) m |= ModCtrl;
    if (mod & KMOD_ALT) m |= ModAlt;
    return m;
}

MouseButton Button(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return MouseButton::Left;
    case SDL_BUTTON_RIGHT: return MouseButton::Right;
    case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
    default: return MouseButton::None;
    }
}

// The clipboard of the desktop this client grew up on ends lines with CR LF, and the paste
// rules stop at the carriage return; X11 and Wayland text ends lines with LF alone.
std::u16string ToCrLf(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) out += u'\r';
        out += text[i];
    }
    return out;
}

std::u16string FromCrLf(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
        out += text[i];
    }
    return out;
}

// How long the wait sleeps at most when the display's connection cannot be watched.
constexpr uint32_t kUnwatchedDisplayMs = 10;

class SdlWindow final : public Window {
public:
    SdlWindow() {
        int fds[2];
        if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
            wakeRead_ = fds[0];
            wakeWrite_ = fds[1];
        }
    }

    bool Create(const std::string& title, int clientWidth, int clientHeight, bool resizable) override {
        SdlVideo& video = Video();
        if (video.window) return true;
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
            Report(ReportLevel::Error, "SdlWindow::Create: the video system is not started.\n");
            return false;
        }
        Uint32 flags = SDL_WINDOW_HIDDEN | (resizable ? SDL_WINDOW_RESIZABLE : 0);
        video.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        clientWidth, clientHeight, flags);
        if (!video.window) {
            Report(ReportLevel::Error, "SdlWindow::Create: %s\n", SDL_GetError());
            return false;
        }
        video.fullScreen = false;
        display_ = SdlDisplayConnection(video.window);
        SDL_StartTextInput();
        return true;
    }

    void Destroy() override {
        SdlVideo& video = Video();
        if (!video.window) return;
        ReleaseSdlPresenter();
        SDL_DestroyWindow(video.window);
        video.window = nullptr;
        display_ = kUnknownDisplayConnection;
        video.fullScreen = false;
    }

    bool IsOpen() override { return Video().window != nullptr; }

    void SetTitle(const std::string& title) override {
        if (SDL_Window* w = Video().window) SDL_SetWindowTitle(w, title.c_str());
    }

    void Show() override {
        if (SDL_Window* w = Video().window) SDL_ShowWindow(w);
    }

    void SetResizable(bool resizable) override {
        if (SDL_Window* w = Video().window) SDL_SetWindowResizable(w, resizable ? SDL_TRUE : SDL_FALSE);
    }

    WindowSize GetClientSize() override {
        SdlVideo& video = Video();
        WindowSize size;
        if (!video.window) return size;
        if (video.fullScreen && video.frameWidth > 0) return {video.frameWidth, video.frameHeight};
        SDL_GetWindowSize(video.window, &size.width, &size.height);
        return size;
    }

    void SetClientSize(int width, int height) override {
        SdlVideo& video = Video();
        if (video.window && !video.fullScreen) SDL_SetWindowSize(video.window, width, height);
    }

    WindowPoint GetPosition() override {
        WindowPoint p;
        SDL_Window* w = Video().window;
        if (!w) return p;
        SDL_GetWindowPosition(w, &p.x, &p.y);
        int top = 0, left = 0;
        if (SDL_GetWindowBordersSize(w, &top, &left, nullptr, nullptr) == 0) {
            p.x -= left;
            p.y -= top;
        }
        return p;
    }

    void SetPosition(int x, int y) override {
        SDL_Window* w = Video().window;
        if (!w) return;
        int top = 0, left = 0;
        if (SDL_GetWindowBordersSize(w, &top, &left, nullptr, nullptr) == 0) {
            x += left;
            y += top;
        }
        SDL_SetWindowPosition(w, x, y);
    }

    bool IsMaximized() override {
        SDL_Window* w = Video().window;
        return w && (SDL_GetWindowFlags(w) & SDL_WINDOW_MAXIMIZED) != 0;
    }

    bool IsMinimized() override {
        SDL_Window* w = Video().window;
        return w && (SDL_GetWindowFlags(w) & SDL_WINDOW_MINIMIZED) != 0;
    }

    void Maximize() override {
        if (SDL_Window* w = Video().window) SDL_MaximizeWindow(w);
    }

    WindowSize GetScreenSize() override {
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(DisplayIndex(), &mode) != 0) return {};
        return {mode.w, mode.h};
    }

    int GetDesktopBitsPerPixel() override {
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(DisplayIndex(), &mode) != 0) return 0;
        // A 32-bit desktop reports its format as 24 bits of colour; the test is >= 16.
        return int(SDL_BITSPERPIXEL(mode.format));
    }

    bool SetFullScreen(bool on) override {
        SdlVideo& video = Video();
        if (!video.window) return false;
        if (video.fullScreen == on) return true;
        // Set first so that the size events of the switch are not taken for a resize.
        video.fullScreen = on;
        if (SDL_SetWindowFullscreen(video.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
            video.fullScreen = !on;
            Report(ReportLevel::Warning, "SdlWindow::SetFullScreen: %s\n", SDL_GetError());
            return false;
        }
        return true;
    }

    bool IsFullScreen() override { return Video().fullScreen; }

    bool HasFocus() override {
        SDL_Window* w = Video().window;
        return w && SDL_GetKeyboardFocus() == w;
    }

    bool IsMouseInside() override {
        SDL_Window* w = Video().window;
        return w && SDL_GetMouseFocus() == w;
    }

    void ShowCursor(bool show) override { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

    void SetCapture(bool capture) override { SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE); }

    WindowPoint GetCursorPosition() override {
        // SDL_GetMouseState reads the state of the last pumped events; the cursor thread
        // may call it while the main thread pumps, which at worst gives the previous spot.
        WindowPoint p;
        SDL_GetMouseState(&p.x, &p.y);
        WindowToFrame(p.x, p.y);
        return p;
    }

    uint32_t GetDoubleClickTime() override { return kDefaultDoubleClickTime; }

    uint8_t GetModifiers() override { return Modifiers(Uint16(SDL_GetModState())); }

    bool IsKeyDown(uint16_t key) override {
        int count = 0;
        const Uint8* state = SDL_GetKeyboardState(&count);
        auto down = [&](int sc) { return sc > 0 && sc < count && state[sc] != 0; };
        switch (key) {
        case vk::Shift: return down(SDL_SCANCODE_LSHIFT) || down(SDL_SCANCODE_RSHIFT);
        case vk::Control: return down(SDL_SCANCODE_LCTRL) || down(SDL_SCANCODE_RCTRL);
        case vk::Menu: return down(SDL_SCANCODE_LALT) || down(SDL_SCANCODE_RALT);
        default: return down(SdlScancodeFromVirtualKey(key));
        }
    }

    std::u16string GetClipboardText() override {
        if (!SDL_HasClipboardText()) return {};
        char* text = SDL_GetClipboardText();
        if (!text) return {};
        std::u16string wide = ToCrLf(Utf8ToUtf16(text));
        SDL_free(text);
        return wide;
    }

    bool SetClipboardText(const std::u16string& text) override {
        return SDL_SetClipboardText(Utf16ToUtf8(FromCrLf(text)).c_str()) == 0;
    }

    bool PollEvent(WindowEvent& event) override {
        if (TakePending(event)) return true;
        if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return false;
        // SDL_PollEvent ends at the end-of-cycle marker that its own pump appends, so an
        // event queued behind the marker (a post from the previous pass) would only come out
        // on a later call, and a caller that waits in between would wait on it for good.
        // SDL_PeepEvents reads past the marker.
        SDL_Event sdl;
        bool pumped = false;
        for (;;) {
            if (SDL_PeepEvents(&sdl, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0) {
                if (pumped) return false;
                SDL_PumpEvents();
                pumped = true;
                continue;
            }
            Translate(sdl);
            if (TakePending(event)) return true;
        }
    }

    bool WaitEvent(WindowEvent& event, uint32_t timeoutMs) override {
        using Clock = std::chrono::steady_clock;
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (PollEvent(event)) return true;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0) return false;
            WaitForInput(uint32_t(left), nullptr, 0);
        }
    }

    void WaitForInput(uint32_t timeoutMs, const WaitSource* sources, size_t count) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!pending_.empty()) return;
        }
        const bool events = SDL_WasInit(SDL_INIT_EVENTS) != 0;
        if (events) {
            // The pump also hands buffered requests to the display, so that nothing the
            // display would answer is left unsent while this thread sleeps.
            SDL_PumpEvents();
            if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return;
        }
        pollFds_.clear();
        if (wakeRead_ >= 0) pollFds_.push_back({wakeRead_, POLLIN, 0});
        int timeout = int(std::min<uint32_t>(timeoutMs, 0x7FFFFFFF));
        if (events) {
            if (display_ == kUnknownDisplayConnection && !Video().window) display_ = SdlDisplayConnection(nullptr);
            if (display_ >= 0) pollFds_.push_back({display_, POLLIN, 0});
            // A display that cannot be watched is looked at often instead.
            else if (display_ == kUnknownDisplayConnection) timeout = std::min(timeout, int(kUnwatchedDisplayMs));
        }
        for (size_t i = 0; sources && i < count; ++i)
            if (sources[i].fd >= 0)
                pollFds_.push_back({sources[i].fd, short(POLLIN | (sources[i].write ? POLLOUT : 0)), 0});
        if (timeout > 0) ::poll(pollFds_.data(), nfds_t(pollFds_.size()), timeout);
        DrainWake();
    }

    void Wake() override {
        // Only write(2): this runs in signal handlers too. A full pipe already wakes.
        if (wakeWrite_ < 0) return;
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeWrite_, &byte, 1);
    }

    void Post(const WindowEvent& event) override {
        if (SDL_WasInit(SDL_INIT_EVENTS) != 0) {
            // The event itself travels in the side queue; the SDL user event only wakes a
            // waiting main loop and keeps the order with the input events around it.
            SDL_Event sdl{};
            sdl.type = UserEventType();
            {
                std::lock_guard<std::mutex> lock(mutex_);
                posted_.push_back(event);
            }
            if (SDL_PushEvent(&sdl) == 1) {
                Wake();
                return;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            posted_.pop_back();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_.push_back(event);
        }
        Wake();
    }

    void DiscardPendingChars() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                          [](const WindowEvent& e) { return e.type == EventType::Char; }),
                           pending_.end());
        }
        if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
        SDL_PumpEvents();
        SDL_FlushEvent(SDL_TEXTINPUT);
    }

private:
    static Uint32 UserEventType() {
        static Uint32 type = SDL_RegisterEvents(1);
        return type;
    }

    void DrainWake() {
        if (wakeRead_ < 0) return;
        char buffer[64];
        while (::read(wakeRead_, buffer, sizeof buffer) > 0) {
        }
    }

    int DisplayIndex() {
        SDL_Window* w = Video().window;
        int index = w ? SDL_GetWindowDisplayIndex(w) : 0;
        return index < 0 ? 0 : index;
    }

    bool TakePending(WindowEvent& event) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pending_.empty()) return false;
        event = pending_.front();
        pending_.pop_front();
        return true;
    }

    void Push(const WindowEvent& event) {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.push_back(event);
    }

    void Translate(const SDL_Event& sdl) {
        WindowEvent e;
        switch (sdl.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Keysym& sym = sdl.key.keysym;
            KeyCode code = TranslateSdlKey(sym.scancode, sym.sym, (sym.mod & KMOD_NUM) != 0);
            if (code.vk == 0 && code.scan == 0) return;
            e.type = sdl.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
            e.vk = code.vk;
            e.scan = code.scan;
            e.extended = code.extended;
            e.repeat = sdl.key.repeat != 0;
            e.modifiers = Modifiers(sym.mod);
            Push(e);
            // SDL types only printable text; the control characters that the speech line
            // and the edit fields expect (Backspace, Enter, Escape, Ctrl+Q...) are made here.
            if (e.type == EventType::KeyDown) {
                if (char16_t ch = ControlCharacter(e.vk, e.modifiers & ModCtrl, e.modifiers & ModAlt)) {
                    WindowEvent c;
                    c.type = EventType::Char;
                    c.ch = ch;
                    c.modifiers = e.modifiers;
                    Push(c);
                }
            }
            return;
        }
        case SDL_TEXTINPUT: {
            e.type = EventType::Char;
            e.modifiers = Modifiers(Uint16(SDL_GetModState()));
            for (char16_t unit : Utf8ToUtf16(sdl.text.text)) {
                e.ch = unit;
                Push(e);
            }
            return;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            e.button = Button(sdl.button.button);
            if (e.button == MouseButton::None) return;
            e.type = sdl.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseDown : EventType::MouseUp;
            e.x = sdl.button.x;
            e.y = sdl.button.y;
            e.value = sdl.button.clicks;
            break;
        case SDL_MOUSEMOTION:
            e.type = EventType::MouseMove;
            e.x = sdl.motion.x;
            e.y = sdl.motion.y;
            break;
        case SDL_MOUSEWHEEL:
            e.type = EventType::MouseWheel;
            e.value = sdl.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -sdl.wheel.y : sdl.wheel.y;
            SDL_GetMouseState(&e.x, &e.y);
            break;
        case SDL_WINDOWEVENT:
            TranslateWindowEvent(sdl.window);
            return;
        case SDL_RENDER_DEVICE_RESET:
            Video().deviceLost = true;
            [[fallthrough]];
        case SDL_RENDER_TARGETS_RESET:
            Push(WindowEvent::Make(EventType::RenderTargetReset));
            return;
        default:
            if (sdl.type == UserEventType()) {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!posted_.empty()) {
                    pending_.push_back(posted_.front());
                    posted_.pop_front();
                }
            }
            return;
        }
        e.modifiers = Modifiers(Uint16(SDL_GetModState()));
        WindowToFrame(e.x, e.y);
        Push(e);
    }

    void TranslateWindowEvent(const SDL_WindowEvent& w) {
        switch (w.event) {
        case SDL_WINDOWEVENT_CLOSE: Push(WindowEvent::Make(EventType::CloseRequest)); break;
        case SDL_WINDOWEVENT_EXPOSED: Push(WindowEvent::Make(EventType::Paint)); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            Push(WindowEvent::Make(EventType::Activate));
            Push(WindowEvent::Make(EventType::FocusGained));
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            Push(WindowEvent::Make(EventType::Deactivate));
            Push(WindowEvent::Make(EventType::FocusLost));
            break;
        case SDL_WINDOWEVENT_ENTER: Push(WindowEvent::Make(EventType::MouseEnter)); break;
        case SDL_WINDOWEVENT_LEAVE: Push(WindowEvent::Make(EventType::MouseLeave)); break;
        case SDL_WINDOWEVENT_MINIMIZED: Push(WindowEvent::Make(EventType::Minimized)); break;
        case SDL_WINDOWEVENT_RESTORED: Push(WindowEvent::Make(EventType::Restored)); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            // Full screen keeps the frame size; the switch's own size changes are not
            // resizes. The size reported is the one the window has now, not the one a
            // stale event carried.
            SdlVideo& video = Video();
            if (video.fullScreen || !video.window) break;
            WindowEvent e = WindowEvent::Make(EventType::Size);
            SDL_GetWindowSize(video.window, &e.width, &e.height);
            Push(e);
            break;
        }
        default: break;
        }
    }

    std::mutex mutex_;
    std::deque<WindowEvent> pending_;  // translated events ready to hand out
    std::deque<WindowEvent> posted_;   // posted events whose wake-up is still in SDL's queue
    // A pipe that Wake writes to and the wait polls, so that a post from another thread or
    // a signal ends the wait at once.
    int wakeRead_ = -1, wakeWrite_ = -1;
    int display_ = kUnknownDisplayConnection;
    std::vector<pollfd> pollFds_;
};

}  // namespace

Window& SystemWindow() {
    static SdlWindow window;
    return window;
}

}  // namespace platform
