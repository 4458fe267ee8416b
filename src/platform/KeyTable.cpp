// The key table: one row per physical key, giving its SDL scancode, virtual key, set-1 scan
// code with the extended flag, and display name. Every key lookup of the platform layer
// reads this one table.
#include <SDL_scancode.h>

#include "platform/KeyCodes.h"
#include "platform/SdlKeys.h"
#include "platform/VirtualKeys.h"

namespace platform {
namespace {

// One physical key. The lookups below scan the rows in order, so the position of a row decides
// which key a shared virtual key or scan code finds.
struct KeyRow {
    int sdl;  // SDL_Scancode, or 0 for a key SDL does not report
    uint16_t vk;
    // 0 for a key without a set-1 code, which RowForScan and ScanCodeFromVirtualKey treat as no
    // code.
    uint8_t scan;
    bool extended;
    // "" for the rows without a scan code.
    const char* name;
};

// Short names keep each table row on one line.
constexpr bool E = true;  // extended (E0-prefixed) key
constexpr bool N = false;

// Order matters for the reverse look-ups: the first row with a virtual key or scan code
// wins, so the main block comes before the keypad and the left modifiers before the right.
constexpr KeyRow kKeys[] = {
    {SDL_SCANCODE_ESCAPE, vk::Escape, 0x01, N, "Esc"},
    {SDL_SCANCODE_1, '1', 0x02, N, "1"},
    {SDL_SCANCODE_2, '2', 0x03, N, "2"},
    {SDL_SCANCODE_3, '3', 0x04, N, "3"},
    {SDL_SCANCODE_4, '4', 0x05, N, "4"},
    {SDL_SCANCODE_5, '5', 0x06, N, "5"},
    {SDL_SCANCODE_6, '6', 0x07, N, "6"},
    {SDL_SCANCODE_7, '7', 0x08, N, "7"},
    {SDL_SCANCODE_8, '8', 0x09, N, "8"},
    {SDL_SCANCODE_9, '9', 0x0A, N, "9"},
    {SDL_SCANCODE_0, '0', 0x0B, N, "0"},
    {SDL_SCANCODE_MINUS, vk::OemMinus, 0x0C, N, "-"},
    {SDL_SCANCODE_EQUALS, vk::OemPlus, 0x0D, N, "="},
    {SDL_SCANCODE_BACKSPACE, vk::Back, 0x0E, N, "Backspace"},
    {SDL_SCANCODE_TAB, vk::Tab, 0x0F, N, "Tab"},
    {SDL_SCANCODE_Q, 'Q', 0x10, N, "Q"},
    {SDL_SCANCODE_W, 'W', 0x11, N, "W"},
    {SDL_SCANCODE_E, 'E', 0x12, N, "E"},
    {SDL_SCANCODE_R, 'R', 0x13, N, "R"},
    {SDL_SCANCODE_T, 'T', 0x14, N, "T"},
    {SDL_SCANCODE_Y, 'Y', 0x15, N, "Y"},
    {SDL_SCANCODE_U, 'U', 0x16, N, "U"},
    {SDL_SCANCODE_I, 'I', 0x17, N, "I"},
    {SDL_SCANCODE_O, 'O', 0x18, N, "O"},
    {SDL_SCANCODE_P, 'P', 0x19, N, "P"},
    {SDL_SCANCODE_LEFTBRACKET, vk::Oem4, 0x1A, N, "["},
    {SDL_SCANCODE_RIGHTBRACKET, vk::Oem6, 0x1B, N, "]"},
    {SDL_SCANCODE_RETURN, vk::Return, 0x1C, N, "Enter"},
    {SDL_SCANCODE_LCTRL, vk::Control, 0x1D, N, "Ctrl"},
    {SDL_SCANCODE_A, 'A', 0x1E, N, "A"},
    {SDL_SCANCODE_S, 'S', 0x1F, N, "S"},
    {SDL_SCANCODE_D, 'D', 0x20, N, "D"},
    {SDL_SCANCODE_F, 'F', 0x21, N, "F"},
    {SDL_SCANCODE_G, 'G', 0x22, N, "G"},
    {SDL_SCANCODE_H, 'H', 0x23, N, "H"},
    {SDL_SCANCODE_J, 'J', 0x24, N, "J"},
    {SDL_SCANCODE_K, 'K', 0x25, N, "K"},
    {SDL_SCANCODE_L, 'L', 0x26, N, "L"},
    {SDL_SCANCODE_SEMICOLON, vk::Oem1, 0x27, N, ";"},
    {SDL_SCANCODE_APOSTROPHE, vk::Oem7, 0x28, N, "'"},
    {SDL_SCANCODE_GRAVE, vk::Oem3, 0x29, N, "`"},
    {SDL_SCANCODE_LSHIFT, vk::Shift, 0x2A, N, "Shift"},
    {SDL_SCANCODE_BACKSLASH, vk::Oem5, 0x2B, N, "\\"},
    {SDL_SCANCODE_NONUSHASH, vk::Oem5, 0x2B, N, "\\"},
    {SDL_SCANCODE_Z, 'Z', 0x2C, N, "Z"},
    {SDL_SCANCODE_X, 'X', 0x2D, N, "X"},
    {SDL_SCANCODE_C, 'C', 0x2E, N, "C"},
    {SDL_SCANCODE_V, 'V', 0x2F, N, "V"},
    {SDL_SCANCODE_B, 'B', 0x30, N, "B"},
    {SDL_SCANCODE_N, 'N', 0x31, N, "N"},
    {SDL_SCANCODE_M, 'M', 0x32, N, "M"},
    {SDL_SCANCODE_COMMA, vk::OemComma, 0x33, N, ","},
    {SDL_SCANCODE_PERIOD, vk::OemPeriod, 0x34, N, "."},
    {SDL_SCANCODE_SLASH, vk::Oem2, 0x35, N, "/"},
    {SDL_SCANCODE_RSHIFT, vk::Shift, 0x36, N, "Right Shift"},
    {SDL_SCANCODE_KP_MULTIPLY, vk::Multiply, 0x37, N, "Num *"},
    {SDL_SCANCODE_LALT, vk::Menu, 0x38, N, "Alt"},
    {SDL_SCANCODE_SPACE, vk::Space, 0x39, N, "Space"},
    {SDL_SCANCODE_CAPSLOCK, vk::Capital, 0x3A, N, "Caps Lock"},
    {SDL_SCANCODE_F1, vk::FunctionKey(1), 0x3B, N, "F1"},
    {SDL_SCANCODE_F2, vk::FunctionKey(2), 0x3C, N, "F2"},
    {SDL_SCANCODE_F3, vk::FunctionKey(3), 0x3D, N, "F3"},
    {SDL_SCANCODE_F4, vk::FunctionKey(4), 0x3E, N, "F4"},
    {SDL_SCANCODE_F5, vk::FunctionKey(5), 0x3F, N, "F5"},
    {SDL_SCANCODE_F6, vk::FunctionKey(6), 0x40, N, "F6"},
    {SDL_SCANCODE_F7, vk::FunctionKey(7), 0x41, N, "F7"},
    {SDL_SCANCODE_F8, vk::FunctionKey(8), 0x42, N, "F8"},
    {SDL_SCANCODE_F9, vk::FunctionKey(9), 0x43, N, "F9"},
    {SDL_SCANCODE_F10, vk::FunctionKey(10), 0x44, N, "F10"},
    // Pause and Num Lock share scan code 0x45; Num Lock is the extended one.
    {SDL_SCANCODE_PAUSE, vk::Pause, 0x45, N, "Pause"},
    {SDL_SCANCODE_SCROLLLOCK, vk::Scroll, 0x46, N, "Scroll Lock"},
    {SDL_SCANCODE_KP_7, vk::Numpad0 + 7, 0x47, N, "Num 7"},
    {SDL_SCANCODE_KP_8, vk::Numpad0 + 8, 0x48, N, "Num 8"},
    {SDL_SCANCODE_KP_9, vk::Numpad0 + 9, 0x49, N, "Num 9"},
    {SDL_SCANCODE_KP_MINUS, vk::Subtract, 0x4A, N, "Num -"},
    {SDL_SCANCODE_KP_4, vk::Numpad0 + 4, 0x4B, N, "Num 4"},
    {SDL_SCANCODE_KP_5, vk::Numpad0 + 5, 0x4C, N, "Num 5"},
    {SDL_SCANCODE_KP_6, vk::Numpad0 + 6, 0x4D, N, "Num 6"},
    {SDL_SCANCODE_KP_PLUS, vk::Add, 0x4E, N, "Num +"},
    {SDL_SCANCODE_KP_1, vk::Numpad0 + 1, 0x4F, N, "Num 1"},
    {SDL_SCANCODE_KP_2, vk::Numpad0 + 2, 0x50, N, "Num 2"},
    {SDL_SCANCODE_KP_3, vk::Numpad0 + 3, 0x51, N, "Num 3"},
    {SDL_SCANCODE_KP_0, vk::Numpad0, 0x52, N, "Num 0"},
    {SDL_SCANCODE_KP_PERIOD, vk::Decimal, 0x53, N, "Num Del"},
    {SDL_SCANCODE_SYSREQ, vk::Snapshot, 0x54, N, "Sys Req"},
    {SDL_SCANCODE_NONUSBACKSLASH, vk::Oem102, 0x56, N, "\\"},
    {SDL_SCANCODE_F11, vk::FunctionKey(11), 0x57, N, "F11"},
    {SDL_SCANCODE_F12, vk::FunctionKey(12), 0x58, N, "F12"},
    {SDL_SCANCODE_KP_EQUALS, vk::OemPlus, 0x59, N, "Num ="},
    {SDL_SCANCODE_F13, vk::FunctionKey(13), 0x64, N, "F13"},
    {SDL_SCANCODE_F14, vk::FunctionKey(14), 0x65, N, "F14"},
    {SDL_SCANCODE_F15, vk::FunctionKey(15), 0x66, N, "F15"},
    {SDL_SCANCODE_F16, vk::FunctionKey(16), 0x67, N, "F16"},
    {SDL_SCANCODE_F17, vk::FunctionKey(17), 0x68, N, "F17"},
    {SDL_SCANCODE_F18, vk::FunctionKey(18), 0x69, N, "F18"},
    {SDL_SCANCODE_F19, vk::FunctionKey(19), 0x6A, N, "F19"},
    {SDL_SCANCODE_F20, vk::FunctionKey(20), 0x6B, N, "F20"},
    {SDL_SCANCODE_F21, vk::FunctionKey(21), 0x6C, N, "F21"},
    {SDL_SCANCODE_F22, vk::FunctionKey(22), 0x6D, N, "F22"},
    {SDL_SCANCODE_F23, vk::FunctionKey(23), 0x6E, N, "F23"},
    {SDL_SCANCODE_F24, vk::FunctionKey(24), 0x76, N, "F24"},
    // The E0-prefixed keys.
    {SDL_SCANCODE_KP_ENTER, vk::Return, 0x1C, E, "Num Enter"},
    {SDL_SCANCODE_RCTRL, vk::Control, 0x1D, E, "Right Ctrl"},
    {SDL_SCANCODE_KP_DIVIDE, vk::Divide, 0x35, E, "Num /"},
    {SDL_SCANCODE_PRINTSCREEN, vk::Snapshot, 0x37, E, "Prnt Scrn"},
    {SDL_SCANCODE_RALT, vk::Menu, 0x38, E, "Right Alt"},
    {SDL_SCANCODE_NUMLOCKCLEAR, vk::NumLock, 0x45, E, "Num Lock"},
    {SDL_SCANCODE_HOME, vk::Home, 0x47, E, "Home"},
    {SDL_SCANCODE_UP, vk::Up, 0x48, E, "Up"},
    {SDL_SCANCODE_PAGEUP, vk::Prior, 0x49, E, "Page Up"},
    {SDL_SCANCODE_LEFT, vk::Left, 0x4B, E, "Left"},
    {SDL_SCANCODE_RIGHT, vk::Right, 0x4D, E, "Right"},
    {SDL_SCANCODE_END, vk::End, 0x4F, E, "End"},
    {SDL_SCANCODE_DOWN, vk::Down, 0x50, E, "Down"},
    {SDL_SCANCODE_PAGEDOWN, vk::Next, 0x51, E, "Page Down"},
    {SDL_SCANCODE_INSERT, vk::Insert, 0x52, E, "Insert"},
    {SDL_SCANCODE_DELETE, vk::Delete, 0x53, E, "Delete"},
    {SDL_SCANCODE_LGUI, vk::LSuper, 0x5B, E, "Left Logo"},
    {SDL_SCANCODE_RGUI, vk::RSuper, 0x5C, E, "Right Logo"},
    {SDL_SCANCODE_APPLICATION, vk::Apps, 0x5D, E, "Application"},
    {SDL_SCANCODE_SLEEP, vk::Sleep, 0x5F, E, "Sleep"},
    {SDL_SCANCODE_HELP, vk::Help, 0x63, E, "Help"},
    {SDL_SCANCODE_SELECT, vk::Select, 0, N, ""},
    {SDL_SCANCODE_EXECUTE, vk::Execute, 0, N, ""},
    {SDL_SCANCODE_CLEAR, vk::Clear, 0, N, ""},
};

// The keypad keys with Num Lock off: the navigation key of the same place, as the desktop
// reports them.
struct KeypadNavigation {
    // The SDL scancode of a keypad key.
    int sdl;
    // The virtual key that this keypad key reports while Num Lock is off.
    uint16_t vk;
};
// Only the virtual key changes; TranslateSdlKey keeps the keypad row's scan code. For example,
// keypad 7 with Num Lock off is vk Home with scan 0x47 not extended, while the real Home key is
// 0x47 extended.
constexpr KeypadNavigation kKeypadNavigation[] = {
    {SDL_SCANCODE_KP_7, vk::Home},  {SDL_SCANCODE_KP_8, vk::Up},     {SDL_SCANCODE_KP_9, vk::Prior},
    {SDL_SCANCODE_KP_4, vk::Left},  {SDL_SCANCODE_KP_5, vk::Clear},  {SDL_SCANCODE_KP_6, vk::Right},
    {SDL_SCANCODE_KP_1, vk::End},   {SDL_SCANCODE_KP_2, vk::Down},   {SDL_SCANCODE_KP_3, vk::Next},
    {SDL_SCANCODE_KP_0, vk::Insert}, {SDL_SCANCODE_KP_PERIOD, vk::Delete},
};

// 0 returns no row at once, so an SDL key without a scancode matches nothing. Otherwise the first
// row with that SDL scancode wins.
const KeyRow* RowForSdl(int sdl) {
    if (sdl == 0) return nullptr;
    for (const KeyRow& row : kKeys)
        if (row.sdl == sdl) return &row;
    return nullptr;
}

// Scan 0 is rejected so the Select, Execute and Clear rows, which have none, are never found by
// scan code. The extended flag must match: 0x1C is Enter, but 0x1C extended is Num Enter. Where
// two rows share a code (Backslash and the non-US hash at 0x2B), the first one answers.
const KeyRow* RowForScan(uint8_t scan, bool extended) {
    if (scan == 0) return nullptr;
    for (const KeyRow& row : kKeys)
        if (row.scan == scan && row.extended == extended) return &row;
    return nullptr;
}

// Without a sided code the first matching row wins: Return finds Enter rather than Num Enter,
// Snapshot finds Sys Req, and OemPlus finds "=". With a right-hand code, RControl becomes Control
// and the loop returns the second Control row (Right Ctrl); a key with only one row falls back to
// that row.
const KeyRow* RowForVirtualKey(uint16_t key) {
    // The sided modifier codes name the same rows as the plain ones.
    bool right = key == vk::RShift || key == vk::RControl || key == vk::RMenu;
    switch (key) {
    case vk::LShift: case vk::RShift: key = vk::Shift; break;
    case vk::LControl: case vk::RControl: key = vk::Control; break;
    case vk::LMenu: case vk::RMenu: key = vk::Menu; break;
    default: break;
    }
    const KeyRow* first = nullptr;
    for (const KeyRow& row : kKeys) {
        if (row.vk != key) continue;
        if (!right) return &row;
        if (first) return &row;  // the second row of a modifier is its right-hand key
        first = &row;
    }
    return first;
}

}  // namespace

// For example, 0x47 gives Numpad 7, since the table describes Num Lock on, while 0x47 extended
// gives Home.
uint16_t VirtualKeyFromScanCode(uint8_t scan, bool extended) {
    const KeyRow* row = RowForScan(scan, extended);
    return row ? row->vk : 0;
}

// Fails for Select, Execute and Clear, whose rows have no scan code, and for unknown keys. On
// failure scan and extended are left as they were.
bool ScanCodeFromVirtualKey(uint16_t key, uint8_t& scan, bool& extended) {
    const KeyRow* row = RowForVirtualKey(key);
    if (!row || row->scan == 0) return false;
    scan = row->scan;
    extended = row->extended;
    return true;
}

// Returns a string literal from the table, valid for the whole program.
const char* KeyName(uint8_t scan, bool extended) {
    const KeyRow* row = RowForScan(scan, extended);
    return row ? row->name : "";
}

// For example, released Right Ctrl (0x1D, extended) gives 1 | 0x1D0000 | 1 << 24 | 1 << 30 | 1 <<
// 31 = 0xC11D0001.
uint32_t KeyMessageData(uint8_t scan, bool extended, bool repeat, bool release) {
    uint32_t data = 1;  // one repetition per message
    data |= uint32_t(scan) << 16;
    if (extended) data |= 1u << 24;
    if (repeat || release) data |= 1u << 30;  // a released key was down before
    if (release) data |= 1u << 31;
    return data;
}

// Alt is checked first, so it blocks every result. Backspace, Tab, Enter and Escape are handled
// before Ctrl is required, so they type even without it. Ctrl+Tab types nothing. For example, Ctrl
// with vk 'C' gives 3. Oem5 covers both backslash rows.
char16_t ControlCharacter(uint16_t key, bool ctrl, bool alt) {
    if (alt) return 0;
    switch (key) {
    case vk::Back: return ctrl ? 0x7F : 0x08;
    case vk::Tab: return ctrl ? 0 : 0x09;
    case vk::Return: return ctrl ? 0x0A : 0x0D;
    case vk::Escape: return 0x1B;
    default: break;
    }
    if (!ctrl) return 0;
    if (key >= 'A' && key <= 'Z') return char16_t(key - 'A' + 1);
    if (key == vk::Oem4) return 0x1B;
    if (key == vk::Oem5) return 0x1C;
    if (key == vk::Oem6) return 0x1D;
    return 0;
}

// Starts from the key's table row, then takes the virtual key of a letter from the layout's
// keycode. On a layout where the physical Q key types 'a', the result is vk 'A' with scan 0x10.
// With Num Lock off, keypad keys take the navigation virtual keys. An unknown scancode gives vk 0
// and scan 0 unless the keycode is a letter.
KeyCode TranslateSdlKey(int sdlScancode, int sdlKeycode, bool numLock) {
    KeyCode code;
    const KeyRow* row = RowForSdl(sdlScancode);
    if (row) {
        code.vk = row->vk;
        code.scan = row->scan;
        code.extended = row->extended;
    }
    if (sdlKeycode >= 'a' && sdlKeycode <= 'z') {
        code.vk = uint16_t(sdlKeycode - 'a' + 'A');
    } else if (!numLock) {
        for (const KeypadNavigation& nav : kKeypadNavigation)
            if (nav.sdl == sdlScancode) code.vk = nav.vk;
    }
    return code;
}

// Resolves through RowForVirtualKey, so Return gives SDL_SCANCODE_RETURN and RControl gives
// SDL_SCANCODE_RCTRL; a key with no row gives 0.
int SdlScancodeFromVirtualKey(uint16_t key) {
    const KeyRow* row = RowForVirtualKey(key);
    return row ? row->sdl : 0;
}

}  // namespace platform
