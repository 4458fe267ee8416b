// Translation of SDL key events into the key identity the client works with. Only the
// SDL backends and the platform tests include this.
#pragma once
#include "platform/KeyCodes.h"

namespace platform {

// `sdlScancode` is the physical key (SDL_Scancode), `sdlKeycode` the layout's symbol for it
// (SDL_Keycode). Letter keys take their virtual key from the layout, as the desktop does;
// every other key from its position. With Num Lock off the keypad digits become the
// navigation keys (Home, Up, Page Up...) but keep their own scan codes.
KeyCode TranslateSdlKey(int sdlScancode, int sdlKeycode, bool numLock);

// The SDL scancode of a virtual key, for key-state queries; 0 when none.
int SdlScancodeFromVirtualKey(uint16_t vk);

}  // namespace platform
