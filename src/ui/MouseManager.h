// The mouse: the cursor position and its software-drawn image (shape table, hot spots, the
// war-mode tint, the requested shape and the wait counter), the one mouse capture, the
// routing of button presses and releases to gumps, the per-frame hover update and the
// server's popup help while the mouse rests on an object.
//
// Threads: everything runs on the main thread except TimerMove, which the cursor timer may
// call; it only stores the position and recomputes the shape (under the position and shape
// locks and atomics) and reports whether the cursor must be shown again. The cursor is
// composited into the frame on the main thread, while the frame is presented.
#pragma once
#include <cstdint>

class CGump;

// What the mouse manager asks of the platform and the session; every member may be null.
struct MouseHooks {
    // The longest gap between the presses of a double click, in milliseconds (500 without).
    uint32_t (*doubleClickTime)() = nullptr;
    // The held modifiers: bit 0 Shift, bit 1 Ctrl, bit 2 Alt (the platform's ModShift,
    // ModCtrl and ModAlt).
    uint8_t (*modifiers)() = nullptr;
    // Ends the main loop's wait (called from the timer thread when the cursor changed).
    void (*wake)() = nullptr;
    // True while the player is in the world.
    bool (*inGame)() = nullptr;
};

class MouseManager {
public:
    static constexpr int kShapes = 46;
    static constexpr int kPeace = 23;  // added to a shape index outside war mode
    static constexpr int kArrow = 0, kPointer = 17, kTarget = 19, kWait = 20;
    static constexpr int kFirstCursorArt = 0x2053, kCursorImages = 39;
    static constexpr uint16_t kMarker = 0x03E0;
    static constexpr uint8_t kShift = 1, kCtrl = 2, kAlt = 4;

    static void startup();
    static void shutdown();
    // Registers the handlers of the target request (0x6C) and the popup help text (0xB7).
    static void RegisterPackets();
    static void SetHooks(const MouseHooks& hooks);
    static const MouseHooks& Hooks();
    // The double-click time in milliseconds (500 without a hook) and the held modifiers (the
    // bits below; none without a hook).
    static uint32_t DoubleClickTime();
    static uint8_t HeldModifiers();

    // Decodes the 39 cursor images from static art, finds their hot spots and builds the shape
    // table; false (with one report line) when an image is missing: the platform's cursor is
    // shown instead.
    static bool LoadCursors();
    static bool HasCursorImages();

    // Buttons in client coordinates of the hot spot (Update's routing rules).
    static void OnLButtonDown(int x, int y, int clicks = 1);
    static void OnLButtonUp(int x, int y);
    static void OnRButtonDown(int x, int y);
    static void OnRButtonUp(int x, int y);
    // The mouse moved (an event of the main thread): the position, then the gumps' moves.
    static void OnMouseMove(int x, int y);
    // The cursor timer's tick: stores the position and recomputes the shape. True when the
    // cursor changed and must be shown again.
    static bool TimerMove(int x, int y);

    // Once per frame: help hovering, the captured move, the hovered gump, UpdateMouseState.
    static void Update();
    static void UpdateHelpHovering();
    // The help state (0-4), for tests.
    static int HelpState();

    // The one capture: the gump that receives button and move events wherever the mouse is.
    static void SetCapture(CGump* gump);
    static CGump* Capture();

    // The hot-spot position.
    static void GetPosition(int* x, int* y);
    static void GetCursorSize(int* width, int* height);
    static void SetPosition(int x, int y);

    // The requested shape: 0 (game area arrows), 17, 19 or 20; forced to 20 while waiting.
    static void SetCursorShape(int shape);
    // By a gump's type: types 1-8 and 31-38 request 0, every other 17.
    static void SetCursorShapeForGumpType(int type);
    static int RequestedShape();
    static void BeginWait();
    static void EndWait();

    // -1 or the screen direction 0..7 (clockwise from straight up) of the hot spot seen from
    // the centre of the game window; with checkBounds -1 outside the game window.
    static int GetWalkDirection(bool checkBounds);
    static bool IsCursorNear();

    // Recomputes the current shape from the requested one and the position.
    static void UpdateCursorShape();
    static int CurrentShape();
    // Hot spot of a shape entry (false for an invalid entry).
    static bool ShapeHotSpot(int shape, int* x, int* y);

    // The software cursor in the frame: called under the display lock around the copy to the
    // screen. Draw saves the pixels under the cursor and draws it; Restore puts them back.
    static void DrawCursorIntoFrame();
    static void RestoreUnderCursor();
    // True once after the cursor's position or shape changed since the last composite.
    static bool TakeCursorChanged();

    // The game state the timer thread reads (kept by the main thread's Update).
    static void SetWarMode(bool war);
};
