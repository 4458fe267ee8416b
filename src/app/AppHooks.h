// What the main loop and the window procedure hand on to the subsystems: the tick's steps
// and the routing of keys, characters, mouse buttons and window commands. Every operation
// defaults to nothing, so the loop runs before the subsystems behind it exist, and tests see
// exactly what the loop asks of them.
#pragma once
#include <cstdint>

#include "app/Tick.h"

enum class MouseButtonKind : uint8_t { Left, Right, Middle };

class AppHooks : public TickHooks {
public:
    // Keys: a focused text field first, then the macro table, then a gump with the keyboard
    // focus, then the speech line.
    virtual bool GumpHasKeyboardFocus() { return false; }
    // The focus is on a text field (which takes every key before the macros); other gumps
    // with the focus get the keys no macro took.
    virtual bool TextFieldHasFocus() { return GumpHasKeyboardFocus(); }
    virtual void GumpKey(uint16_t key) {}
    // Runs the first macro bound to this key and modifier state; false when none is.
    virtual bool RunMacroForKey(uint16_t vk, bool ctrl, bool alt, bool shift) { return false; }
    // The keys that walk (arrows and the page keys), before the speech line; true when the
    // key was taken. `repeat` is set for an auto-repeated key.
    virtual bool WalkKey(uint16_t vk, bool repeat) { return false; }
    virtual void SpeechKey(uint16_t vk) {}
    // The same with the modifier state of the key press.
    virtual void SpeechKey(uint16_t vk, bool ctrl, bool alt) { SpeechKey(vk); }
    // A typed UTF-16 character for the character input routine.
    virtual void SpeechChar(char16_t ch) {}
    virtual void SetWarMode(bool on) {}
    virtual void ToggleWarMode() {}
    // Mouse buttons, moves and the wheel in frame coordinates, for the gumps and the mouse
    // manager. `clicks` counts the presses in a row (2 for the second press of a double
    // click); the wheel's notches are positive away from the user.
    virtual void MouseButton(MouseButtonKind button, bool down, int x, int y, int clicks) {}
    virtual void MouseMove(int x, int y) {}
    virtual void MouseWheel(int notches, int x, int y) {}
    // The cursor timer's work, called on the timer thread outside any lock. The timer is
    // started only when there is such work: a thread that wakes 40 times a second to do
    // nothing costs an idle client more than everything else it does.
    virtual bool HasCursorTimerWork() { return false; }
    virtual void CursorTimer(int x, int y) {}
    // Once per pass of the main loop, after the ticks: shows the cursor again when it moved
    // or changed shape since the last picture.
    virtual void PresentCursor() {}
    // True when the client draws the cursor itself (the system cursor is hidden over the
    // window); false shows the system cursor.
    virtual bool DrawsCursor() { return true; }
    // Window commands that belong to other subsystems.
    virtual void OpenGump(int type) {}
    virtual void SendTextCommand(int type, const char* argument) {}
    virtual void InputWindowCommand(int id) {}
    virtual void MusicToggled(bool on) {}
    virtual void SoundToggled(bool on) {}
    virtual void MusicEnded() {}
    // The window was resized: lay out the game area again.
    virtual void LayoutGameArea(int width, int height) {}
    // Before the quit: save the window layout.
    virtual void SaveDesktop() {}
    // The drawing surface needs to be presented whole again.
    virtual void ResumeDisplay() {}
    // Saves a picture of the window (Print Screen).
    virtual void Screenshot() {}
    // Writes a snapshot of the world objects for a test or an operator; `ticks` is the
    // number of ticks the main loop has run.
    virtual void DumpWorld(uint64_t ticks) {}
};
