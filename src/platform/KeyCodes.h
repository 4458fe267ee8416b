// Key identity as the keyboard handling and "keynames.txt" see it: a virtual-key code plus
// the PC set-1 scan code with its extended (E0-prefixed) flag, the key's display name, and
// the packed key-message word that macro bindings keep.
#pragma once
#include <cstdint>

namespace platform {

struct KeyCode {
    uint16_t vk = 0;        // virtual-key code (platform/VirtualKeys.h), 0 = unknown key
    uint8_t scan = 0;       // set-1 scan code, 0..0x7F
    bool extended = false;  // the E0-prefixed variant (right Ctrl, arrows, keypad Enter...)
};

// The virtual key that a scan code produces on a US layout with Num Lock on, 0 when none.
uint16_t VirtualKeyFromScanCode(uint8_t scan, bool extended);
// The scan code of a virtual key; false when the key has none.
bool ScanCodeFromVirtualKey(uint16_t vk, uint8_t& scan, bool& extended);
// The key's name as the desktop shows it ("Esc", "Num 7", "Right Ctrl", "F12"); "" when
// the scan code names no key.
const char* KeyName(uint8_t scan, bool extended);

// The key-message word: repeat count in bits 0-15, scan code in bits 16-23, the extended
// flag in bit 24, "was down before" (auto-repeat) in bit 30 and "being released" in bit 31.
uint32_t KeyMessageData(uint8_t scan, bool extended, bool repeat, bool release);

// The character that a key press types besides text, as the desktop's key translation
// makes them: Backspace 8, Tab 9, Enter 13 (10 with Ctrl), Escape 27, Ctrl+Backspace 127,
// Ctrl+letter 1..26, Ctrl+[ 27, Ctrl+\ 28, Ctrl+] 29. Nothing (0) with Alt held, which
// makes a system key rather than a character.
char16_t ControlCharacter(uint16_t vk, bool ctrl, bool alt);

}  // namespace platform
