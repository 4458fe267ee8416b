// The main window and its input: creation and title, client and screen size, full-screen
// switching, the system cursor and mouse capture, key state, the clipboard, and the event
// queue that the main loop drains (keys, typed characters, mouse, focus, size, close, paint,
// lost render target, posted commands, quit, end of a song).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

enum class EventType : uint8_t {
    None,
    Quit,               // value = exit code; posted by PostQuit
    Command,            // value = command id; posted by PostCommand
    KeyDown,            // key fields; repeat set for auto-repeat
    KeyUp,              // key fields
    Char,               // ch = one UTF-16 code unit of typed text (a pair arrives as two events)
    MouseDown,          // button, x, y; value = clicks in a row as the backend counts them
    MouseUp,            // button, x, y
    MouseMove,          // x, y
    MouseWheel,         // value = notches, positive away from the user; x, y
    Activate,           // the window became the active one
    Deactivate,         // the window is no longer active
    FocusGained,        // keyboard focus
    FocusLost,
    MouseEnter,         // the pointer entered the client area
    MouseLeave,         // the pointer left the client area
    CloseRequest,       // the user asked to close the window
    Paint,              // the window needs repainting (exposed)
    Size,               // width, height = new client size (not sent in full screen)
    Minimized,
    Restored,
    RenderTargetReset,  // the presented frame was lost: present the whole frame again
    MusicEnded,         // the song started without looping has finished
};

enum class MouseButton : uint8_t { None, Left, Right, Middle };

// Modifier bits of key and mouse events.
enum : uint8_t { ModShift = 1, ModCtrl = 2, ModAlt = 4 };

struct WindowEvent {
    EventType type = EventType::None;
    uint16_t vk = 0;         // virtual-key code (platform/VirtualKeys.h)
    uint8_t scan = 0;        // set-1 scan code
    bool extended = false;   // E0-prefixed key
    bool repeat = false;     // auto-repeated key down
    uint8_t modifiers = 0;   // ModShift | ModCtrl | ModAlt at the time of the event
    char16_t ch = 0;         // Char
    MouseButton button = MouseButton::None;
    int x = 0, y = 0;        // mouse position in game-area (frame) coordinates
    int width = 0, height = 0;  // Size
    int value = 0;           // Command id, Quit code, wheel notches

    static WindowEvent Make(EventType type, int value = 0) {
        WindowEvent e;
        e.type = type;
        e.value = value;
        return e;
    }
};

struct WindowSize {
    int width = 0, height = 0;
};

// A descriptor whose readiness also ends the main loop's wait: a socket that may be read
// (and, while it has bytes to send, written).
struct WaitSource {
    int fd = -1;
    bool write = false;
};
struct WindowPoint {
    int x = 0, y = 0;
};

class Window {
public:
    virtual ~Window() = default;

    // Opens the window with the given client size; false when no window can be made.
    // `resizable` lets the user drag the frame (the size rules themselves are the caller's:
    // it receives Size events and answers with SetClientSize).
    virtual bool Create(const std::string& title, int clientWidth, int clientHeight, bool resizable) = 0;
    virtual void Destroy() = 0;
    virtual bool IsOpen() = 0;
    virtual void SetTitle(const std::string& title) = 0;  // UTF-8
    virtual void Show() = 0;
    virtual void SetResizable(bool resizable) = 0;

    // In a window, the client area; in full screen, the game-area size that is scaled to fit.
    virtual WindowSize GetClientSize() = 0;
    virtual void SetClientSize(int width, int height) = 0;
    // The outer top-left corner on the desktop, and the maximized state.
    virtual WindowPoint GetPosition() = 0;
    virtual void SetPosition(int x, int y) = 0;
    virtual bool IsMaximized() = 0;
    virtual void Maximize() = 0;
    virtual bool IsMinimized() = 0;
    // The desktop's size and bits per pixel.
    virtual WindowSize GetScreenSize() = 0;
    virtual int GetDesktopBitsPerPixel() = 0;

    // Full screen covers the desktop; the presented frame keeps its size and is scaled to
    // fit, and mouse positions stay in frame coordinates. False when the switch failed.
    virtual bool SetFullScreen(bool on) = 0;
    virtual bool IsFullScreen() = 0;

    virtual bool HasFocus() = 0;
    virtual bool IsMouseInside() = 0;
    virtual void ShowCursor(bool show) = 0;
    // Capture keeps mouse events coming while a button is held outside the window.
    virtual void SetCapture(bool capture) = 0;
    // The pointer position in frame coordinates; callable from the cursor timer thread.
    virtual WindowPoint GetCursorPosition() = 0;
    // The longest gap between the two presses of a double click, in milliseconds.
    virtual uint32_t GetDoubleClickTime() = 0;
    // The current ModShift | ModCtrl | ModAlt state, and whether a virtual key is held.
    virtual uint8_t GetModifiers() = 0;
    virtual bool IsKeyDown(uint16_t vk) = 0;

    // Clipboard text as UTF-16 code units; empty when the clipboard holds no text.
    virtual std::u16string GetClipboardText() = 0;
    virtual bool SetClipboardText(const std::u16string& text) = 0;

    // Takes the next event without waiting; false when the queue is empty.
    virtual bool PollEvent(WindowEvent& event) = 0;
    // Waits at most `timeoutMs` for an event; false when none came.
    virtual bool WaitEvent(WindowEvent& event, uint32_t timeoutMs) = 0;
    // Sleeps until an event may be waiting (input, a posted event, a Wake), one of the
    // sources is ready, or `timeoutMs` has passed. It takes no event: the caller polls
    // afterwards. This backend-neutral form waits for an event alone and puts it back.
    virtual void WaitForInput(uint32_t timeoutMs, const WaitSource* sources, size_t count) {
        (void)sources;
        (void)count;
        WindowEvent event;
        if (WaitEvent(event, timeoutMs)) Post(event);
    }
    // Ends a WaitForInput in progress (or the next one) at once. Safe from any thread and
    // from a signal handler.
    virtual void Wake() {}
    // Appends an event to the queue and wakes the wait. Safe from any thread.
    virtual void Post(const WindowEvent& event) = 0;
    // Drops the typed characters already queued (a key handled with Alt must not type).
    virtual void DiscardPendingChars() = 0;

    void PostCommand(int id) { Post(WindowEvent::Make(EventType::Command, id)); }
    void PostQuit(int code) { Post(WindowEvent::Make(EventType::Quit, code)); }
};

// The double-click time of the SDL backend: SDL has no system setting for it.
constexpr uint32_t kDefaultDoubleClickTime = 500;

// The SDL window (one per process). StartVideo() must have run before Create.
Window& SystemWindow();

}  // namespace platform
