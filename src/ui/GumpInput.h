// The way mouse and keyboard input reaches the gumps: the platform layer calls these with
// screen coordinates and key codes, and they call the gumps' handler slots. A press goes to
// the gump under the mouse (the modal gump alone while one is open), brings its window to
// front and captures the mouse until the release; the release goes to the captured gump.
// Characters and keys go to the gump with the keyboard focus, else the modal gump, else the
// topmost window.
//
// There is one mouse capture: a press on a gump captures the mouse unless a gump holds it
// already (the drag gump, a torn-off window), in which case that gump takes the press too.
// The capture ends when the last held button is released, unless the captured gump is the
// drag gump, which keeps it until its item has gone; a gump may also set or clear it itself.
//
// The platform layer feeds it from its events: button presses and releases (left 1, right
// 3, with the click count for double clicks), motion, the wheel, text input (UTF-8, as typed) and the
// keys that are not text (Backspace, Tab, Enter, Escape and the navigation keys below).
// Coordinates are screen pixels of the frame buffer.
#pragma once
#include <string_view>

class CGump;

namespace GumpInput {

// Key codes as HandleChar receives them; other keys arrive as kNavigation + a Windows-style
// virtual-key code (kNavigation + 0x25 is the left arrow).
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kEnter = 13;
inline constexpr int kEscape = 27;
inline constexpr int kNavigation = 0xE000;

enum Button { kLeft = 1, kRight = 3 };

// Starts and ends the input state (the capture's weak reference).
void startup();
void shutdown();

// A button press; clicks is 2 for the second press of a double click. True when a gump took it.
bool MouseDown(int button, int x, int y, int clicks = 1);
// A button release: to the gump that took the press, wherever the mouse is now.
bool MouseUp(int button, int x, int y);
// The mouse moved: the hovered gump changes (HandleMouseMoveAway on the old one,
// HandleMouseMove on the new), and the captured gump hears HandleCapturedMouseMove.
void MouseMove(int x, int y);
// The wheel turned by steps (positive: down a list) over the screen point; true when a
// gump scrolled.
bool Wheel(int steps, int x, int y);
// A key (one of the codes above); true when a gump received it.
bool Key(int code);
// Typed text: every character of the UTF-8 text that the 8-bit fonts can hold (code points
// 32-255) goes to HandleChar of the focused gump. True when a gump received it.
bool Text(std::string_view utf8);

// The gump that holds the mouse between a press and its release, or null.
CGump* Captured();
// Sets or clears the capture (null); a gump that fails the validity check is refused.
void SetCapture(CGump* gump);

}  // namespace GumpInput
