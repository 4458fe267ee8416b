// The key table: SDL keys to virtual keys and set-1 scan codes, the reverse look-ups that
// "keynames.txt" and macro bindings use, key names, and the control characters of keys.
#include <SDL_keycode.h>
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include "platform/KeyCodes.h"
#include "platform/SdlKeys.h"
#include "platform/VirtualKeys.h"

namespace platform {
namespace {

struct SdlKeyCase {
    int scancode;
    int keycode;
    bool numLock;
    uint16_t vk;
    uint8_t scan;
    bool extended;
};

class SdlKeyTranslation : public ::testing::TestWithParam<SdlKeyCase> {};

// Compares all three fields of the returned KeyCode, so a row fails if the virtual key is right
// but the scan code or the extended flag is not.
TEST_P(SdlKeyTranslation, GivesVirtualKeyAndSetOneScanCode) {
    const SdlKeyCase& c = GetParam();
    KeyCode code = TranslateSdlKey(c.scancode, c.keycode, c.numLock);
    EXPECT_EQ(code.vk, c.vk);
    EXPECT_EQ(code.scan, c.scan);
    EXPECT_EQ(code.extended, c.extended);
}

// Several rows share a scan code and differ only in the extended flag: Return and keypad Enter
// 0x1C, left and right Ctrl 0x1D, left and right Alt 0x38, Slash and keypad Divide 0x35, Pause and
// Num Lock 0x45. That flag alone keeps those keys apart. The last row checks that an unknown key
// gives a zero virtual key, a zero scan code and no extended flag.
INSTANTIATE_TEST_SUITE_P(
    Keys, SdlKeyTranslation,
    ::testing::Values(
        SdlKeyCase{SDL_SCANCODE_A, SDLK_a, true, 'A', 0x1E, false},
        SdlKeyCase{SDL_SCANCODE_Z, SDLK_z, true, 'Z', 0x2C, false},
        // A French layout: the key in the Q place types 'a'; the virtual key follows the
        // layout, the scan code the place.
        SdlKeyCase{SDL_SCANCODE_Q, SDLK_a, true, 'A', 0x10, false},
        SdlKeyCase{SDL_SCANCODE_1, SDLK_1, true, '1', 0x02, false},
        SdlKeyCase{SDL_SCANCODE_0, SDLK_0, true, '0', 0x0B, false},
        // The same layout's top row types '&'; the key stays the digit key.
        SdlKeyCase{SDL_SCANCODE_1, SDLK_AMPERSAND, true, '1', 0x02, false},
        SdlKeyCase{SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true, vk::Escape, 0x01, false},
        SdlKeyCase{SDL_SCANCODE_TAB, SDLK_TAB, true, vk::Tab, 0x0F, false},
        SdlKeyCase{SDL_SCANCODE_RETURN, SDLK_RETURN, true, vk::Return, 0x1C, false},
        SdlKeyCase{SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, true, vk::Return, 0x1C, true},
        SdlKeyCase{SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, true, vk::Back, 0x0E, false},
        SdlKeyCase{SDL_SCANCODE_SPACE, SDLK_SPACE, true, vk::Space, 0x39, false},
        SdlKeyCase{SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true, vk::Shift, 0x2A, false},
        SdlKeyCase{SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, true, vk::Shift, 0x36, false},
        SdlKeyCase{SDL_SCANCODE_LCTRL, SDLK_LCTRL, true, vk::Control, 0x1D, false},
        SdlKeyCase{SDL_SCANCODE_RCTRL, SDLK_RCTRL, true, vk::Control, 0x1D, true},
        SdlKeyCase{SDL_SCANCODE_LALT, SDLK_LALT, true, vk::Menu, 0x38, false},
        SdlKeyCase{SDL_SCANCODE_RALT, SDLK_RALT, true, vk::Menu, 0x38, true},
        SdlKeyCase{SDL_SCANCODE_F1, SDLK_F1, true, vk::F1, 0x3B, false},
        SdlKeyCase{SDL_SCANCODE_F10, SDLK_F10, true, vk::FunctionKey(10), 0x44, false},
        SdlKeyCase{SDL_SCANCODE_F11, SDLK_F11, true, vk::FunctionKey(11), 0x57, false},
        SdlKeyCase{SDL_SCANCODE_F12, SDLK_F12, true, vk::FunctionKey(12), 0x58, false},
        SdlKeyCase{SDL_SCANCODE_F13, SDLK_F13, true, vk::FunctionKey(13), 0x64, false},
        SdlKeyCase{SDL_SCANCODE_F24, SDLK_F24, true, vk::F24, 0x76, false},
        SdlKeyCase{SDL_SCANCODE_UP, SDLK_UP, true, vk::Up, 0x48, true},
        SdlKeyCase{SDL_SCANCODE_DOWN, SDLK_DOWN, true, vk::Down, 0x50, true},
        SdlKeyCase{SDL_SCANCODE_LEFT, SDLK_LEFT, true, vk::Left, 0x4B, true},
        SdlKeyCase{SDL_SCANCODE_RIGHT, SDLK_RIGHT, true, vk::Right, 0x4D, true},
        SdlKeyCase{SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, true, vk::Prior, 0x49, true},
        SdlKeyCase{SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, true, vk::Next, 0x51, true},
        SdlKeyCase{SDL_SCANCODE_HOME, SDLK_HOME, true, vk::Home, 0x47, true},
        SdlKeyCase{SDL_SCANCODE_END, SDLK_END, true, vk::End, 0x4F, true},
        SdlKeyCase{SDL_SCANCODE_INSERT, SDLK_INSERT, true, vk::Insert, 0x52, true},
        SdlKeyCase{SDL_SCANCODE_DELETE, SDLK_DELETE, true, vk::Delete, 0x53, true},
        SdlKeyCase{SDL_SCANCODE_KP_7, SDLK_KP_7, true, vk::Numpad0 + 7, 0x47, false},
        SdlKeyCase{SDL_SCANCODE_KP_0, SDLK_KP_0, true, vk::Numpad0, 0x52, false},
        // Num Lock off: the keypad navigates, with the keypad's own (not extended) codes.
        SdlKeyCase{SDL_SCANCODE_KP_7, SDLK_KP_7, false, vk::Home, 0x47, false},
        SdlKeyCase{SDL_SCANCODE_KP_9, SDLK_KP_9, false, vk::Prior, 0x49, false},
        SdlKeyCase{SDL_SCANCODE_KP_5, SDLK_KP_5, false, vk::Clear, 0x4C, false},
        SdlKeyCase{SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, false, vk::Delete, 0x53, false},
        SdlKeyCase{SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, true, vk::Multiply, 0x37, false},
        SdlKeyCase{SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, true, vk::Divide, 0x35, true},
        SdlKeyCase{SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, true, vk::Subtract, 0x4A, false},
        SdlKeyCase{SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, true, vk::Add, 0x4E, false},
        SdlKeyCase{SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, true, vk::NumLock, 0x45, true},
        SdlKeyCase{SDL_SCANCODE_PAUSE, SDLK_PAUSE, true, vk::Pause, 0x45, false},
        SdlKeyCase{SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, true, vk::Oem1, 0x27, false},
        SdlKeyCase{SDL_SCANCODE_EQUALS, SDLK_EQUALS, true, vk::OemPlus, 0x0D, false},
        SdlKeyCase{SDL_SCANCODE_COMMA, SDLK_COMMA, true, vk::OemComma, 0x33, false},
        SdlKeyCase{SDL_SCANCODE_MINUS, SDLK_MINUS, true, vk::OemMinus, 0x0C, false},
        SdlKeyCase{SDL_SCANCODE_PERIOD, SDLK_PERIOD, true, vk::OemPeriod, 0x34, false},
        SdlKeyCase{SDL_SCANCODE_SLASH, SDLK_SLASH, true, vk::Oem2, 0x35, false},
        SdlKeyCase{SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, true, vk::Oem3, 0x29, false},
        SdlKeyCase{SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, true, vk::Oem4, 0x1A, false},
        SdlKeyCase{SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, true, vk::Oem5, 0x2B, false},
        SdlKeyCase{SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, true, vk::Oem6, 0x1B, false},
        SdlKeyCase{SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, true, vk::Oem7, 0x28, false},
        SdlKeyCase{SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS, true, vk::Oem102, 0x56, false},
        SdlKeyCase{SDL_SCANCODE_LGUI, SDLK_LGUI, true, vk::LSuper, 0x5B, true},
        SdlKeyCase{SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, true, vk::Apps, 0x5D, true},
        SdlKeyCase{SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, true, 0, 0, false}));

// Each code from 1 to 88 except 0x55, read as not extended, must give a nonzero virtual key and a
// non-empty name, so 87 codes are checked here.
TEST(KeyTable, EveryScanCodeOfTheKeyNamesFileIsAKnownKey) {
    // "keynames.txt" names scan codes 1..88 (0 is no key; 0x55 is not on PC keyboards).
    for (int scan = 1; scan <= 88; ++scan) {
        if (scan == 0x55) continue;
        // Only the non-extended reading is checked in this loop; the extended readings of the same
        // codes, such as 0x47 as Home, are checked in the tests below.
        EXPECT_NE(VirtualKeyFromScanCode(uint8_t(scan), false), 0) << "scan " << scan;
        EXPECT_STRNE(KeyName(uint8_t(scan), false), "") << "scan " << scan;
    }
}

TEST(KeyTable, ScanCodeAndVirtualKeyLookupsAreInverse) {
    // Every key that has one scan code maps back to it. Keys typed through two places
    // (Enter, the modifiers) map to the main-block one.
    struct Case {
        uint16_t vk;
        uint8_t scan;
        bool extended;
    } cases[] = {{'Q', 0x10, false},         {vk::F1, 0x3B, false},   {vk::FunctionKey(12), 0x58, false},
                 {vk::Return, 0x1C, false},   {vk::Shift, 0x2A, false}, {vk::RShift, 0x36, false},
                 {vk::LControl, 0x1D, false}, {vk::RControl, 0x1D, true}, {vk::RMenu, 0x38, true},
                 {vk::Home, 0x47, true},      {vk::Numpad0 + 7, 0x47, false}, {vk::NumLock, 0x45, true}};
    // Generic Shift gives the left key's 0x2A, while RShift gives 0x36. RControl and RMenu keep
    // their left keys' codes and differ only by the extended flag. Home (0x47 extended) and keypad
    // 7 (0x47 plain) show the same code split both ways.
    for (const Case& c : cases) {
        uint8_t scan = 0;
        bool extended = false;
        // ASSERT ends the test at the first virtual key with no scan code, because its scan and
        // extended would still hold the zero defaults and the next two checks would only repeat
        // the failure.
        ASSERT_TRUE(ScanCodeFromVirtualKey(c.vk, scan, extended)) << c.vk;
        EXPECT_EQ(scan, c.scan) << c.vk;
        EXPECT_EQ(extended, c.extended) << c.vk;
    }
    uint8_t scan = 0;
    bool extended = false;
    // 0xFF has no scan code, so the look-up must report that through its return value.
    EXPECT_FALSE(ScanCodeFromVirtualKey(0xFF, scan, extended));
    // The same code 0x47 reads as Home with the extended flag and as keypad 7 without it, the
    // reverse of the pairs checked above.
    EXPECT_EQ(VirtualKeyFromScanCode(0x47, true), vk::Home);
    EXPECT_EQ(VirtualKeyFromScanCode(0x47, false), vk::Numpad0 + 7);
    // 0x7F gives 0, the same value an unknown key gives in the translation table.
    EXPECT_EQ(VirtualKeyFromScanCode(0x7F, false), 0);
}

// KeyName takes the same scan code and extended pair as the look-ups, so one code can have two
// names: 0x1D is Ctrl or Right Ctrl, 0x47 is Num 7 or Home, and 0x45 is Pause without the flag but
// Num Lock with it. Code 0 must give an empty string.
TEST(KeyTable, NamesTellExtendedKeysApart) {
    EXPECT_STREQ(KeyName(0x01, false), "Esc");
    EXPECT_STREQ(KeyName(0x1D, false), "Ctrl");
    EXPECT_STREQ(KeyName(0x1D, true), "Right Ctrl");
    EXPECT_STREQ(KeyName(0x47, false), "Num 7");
    EXPECT_STREQ(KeyName(0x47, true), "Home");
    EXPECT_STREQ(KeyName(0x45, false), "Pause");
    EXPECT_STREQ(KeyName(0x45, true), "Num Lock");
    EXPECT_STREQ(KeyName(0x3B, false), "F1");
    EXPECT_STREQ(KeyName(0, false), "");
}

// The packed value holds 1 in its low 16 bits and the scan code in bits 16 to 23. The extended
// flag sets bit 24, so 0x48 with it becomes 0x01480001, against 0x001E0001 for a plain 0x1E.
TEST(KeyTable, KeyMessageDataPacksScanCodeAndFlags) {
    EXPECT_EQ(KeyMessageData(0x1E, false, false, false), 0x001E0001u);
    EXPECT_EQ(KeyMessageData(0x48, true, false, false), 0x01480001u);
    EXPECT_EQ(KeyMessageData(0x1E, false, true, false), 0x401E0001u);  // auto-repeat: bit 30
    EXPECT_EQ(KeyMessageData(0x1E, false, false, true), 0xC01E0001u);  // release: bits 30, 31
}

// With Ctrl, a letter gives its place in the alphabet: 'A' gives 1, 'Q' 17 and 'Z' 26. vk::Oem4
// with Ctrl gives 27. Back, Tab, Return and Escape give control codes even without Ctrl, and Ctrl
// turns Back into 0x7F and Return from 13 into 10. Both rows with Alt give 0, and so do F1 or a
// digit with Ctrl and a letter without it.
TEST(KeyTable, ControlCharactersOfKeys) {
    struct Case {
        uint16_t vk;
        bool ctrl, alt;
        char16_t ch;
    } cases[] = {
        {vk::Back, false, false, 8},     {vk::Back, true, false, 0x7F}, {vk::Tab, false, false, 9},
        {vk::Return, false, false, 13},  {vk::Return, true, false, 10}, {vk::Escape, false, false, 27},
        {'Q', true, false, 17},          {'A', true, false, 1},         {'Z', true, false, 26},
        {vk::Oem4, true, false, 27},     {'Q', false, false, 0},        {'Q', true, true, 0},
        {vk::Return, false, true, 0},    {vk::F1, true, false, 0},      {'5', true, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ControlCharacter(c.vk, c.ctrl, c.alt), c.ch) << c.vk << " ctrl " << c.ctrl << " alt " << c.alt;
}

// This is the reverse direction, used for key-state queries: a virtual key goes to the SDL
// physical key, and a key with no place gives 0, which is also SDL_SCANCODE_UNKNOWN.
TEST(KeyTable, SdlScancodeOfVirtualKeyForKeyState) {
    EXPECT_EQ(SdlScancodeFromVirtualKey('W'), SDL_SCANCODE_W);
    EXPECT_EQ(SdlScancodeFromVirtualKey(vk::Up), SDL_SCANCODE_UP);
    EXPECT_EQ(SdlScancodeFromVirtualKey(vk::RShift), SDL_SCANCODE_RSHIFT);
    EXPECT_EQ(SdlScancodeFromVirtualKey(0xFF), 0);
}

}  // namespace
}  // namespace platform
