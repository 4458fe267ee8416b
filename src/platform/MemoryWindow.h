// An in-memory window for tests and headless runs: the test scripts the input by posting
// events and reads back what the client did to the window (title, size, full screen,
// cursor, capture, clipboard).
#pragma once
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>

#include "platform/Window.h"

namespace platform {

class MemoryWindow final : public Window {
public:
    bool Create(const std::string& title, int clientWidth, int clientHeight, bool resizable) override;
    void Destroy() override { open = false; }
    bool IsOpen() override { return open; }
    void SetTitle(const std::string& text) override { title = text; }
    void Show() override { shown = true; }
    void SetResizable(bool on) override { resizable = on; }
    WindowSize GetClientSize() override { return client; }
    void SetClientSize(int width, int height) override;
    WindowPoint GetPosition() override { return position; }
    void SetPosition(int x, int y) override { position = {x, y}; }
    bool IsMaximized() override { return maximized; }
    void Maximize() override { maximized = true; }
    bool IsMinimized() override { return minimized; }
    WindowSize GetScreenSize() override { return screen; }
    int GetDesktopBitsPerPixel() override { return bitsPerPixel; }
    bool SetFullScreen(bool on) override;
    bool IsFullScreen() override { return fullScreen; }
    bool HasFocus() override { return focus; }
    bool IsMouseInside() override { return mouseInside; }
    void ShowCursor(bool show) override { cursorShown = show; }
    void SetCapture(bool on) override { captured = on; }
    WindowPoint GetCursorPosition() override;
    uint32_t GetDoubleClickTime() override { return doubleClickTime; }
    uint8_t GetModifiers() override { return modifiers; }
    bool IsKeyDown(uint16_t vk) override { return keysDown.count(vk) != 0; }
    std::u16string GetClipboardText() override { return clipboard; }
    bool SetClipboardText(const std::u16string& text) override {
        clipboard = text;
        return true;
    }
    bool PollEvent(WindowEvent& event) override;
    bool WaitEvent(WindowEvent& event, uint32_t timeoutMs) override;
    void Post(const WindowEvent& event) override;
    void DiscardPendingChars() override;

    // Puts the pointer at (x, y) as the cursor thread would see it; also queues a move.
    void MoveMouse(int x, int y);
    size_t PendingEvents();

    bool open = false, shown = false, resizable = false, fullScreen = false, maximized = false, minimized = false;
    bool focus = true, mouseInside = true, cursorShown = true, captured = false;
    bool failFullScreen = false;  // SetFullScreen fails, as a refused display mode does
    std::string title;
    WindowSize client{640, 480}, screen{1024, 768};
    WindowSize windowedClient{640, 480};  // the size full screen returns to
    WindowPoint position{0, 0};
    int bitsPerPixel = 32;
    uint32_t doubleClickTime = kDefaultDoubleClickTime;
    uint8_t modifiers = 0;
    std::set<uint16_t> keysDown;
    std::u16string clipboard;

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<WindowEvent> queue_;
    WindowPoint cursor_;
};

}  // namespace platform
