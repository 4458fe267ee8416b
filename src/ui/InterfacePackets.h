// The interface packets of the world's windows that this module answers: skills (0x3A),
// vendor buy state and sell list (0x3B, 0x9E), choice menus (0x7C), map display and pins
// (0x90, 0x56), the region description (0x57, read and dropped) and item properties (0xBF
// sub-command 16).
#pragma once
#include <cstdint>
#include <string>

#include "world/Skills.h"

class CClientSock;
class CPacketReader;

namespace InterfacePackets {

// The hue item property texts are drawn in.
constexpr uint16_t kPropertyHue = 0x3B2;

// Registers the handlers and the skill tables' hooks (the change report as system text).
void RegisterPackets();

// Where a new skills window opens.
constexpr int kSkillsWindowX = 100, kSkillsWindowY = 100;

// Raises the open skills window of the player's skills (restored, kept on screen), or makes one.
void OpenOrRaiseSkillsWindow();
// A window that shows only the separate list.
void OpenSeparateSkillsWindow(const Skills::List& list);

// 0xBF sub-command 16; the reader stands after the sub-command number.
void ItemProperties(CClientSock& from, CPacketReader& packet);
// The text of a property packet's body: the localized text of the number with the entries
// as its arguments. `stays` is set when the list ended with -4. False for a bad body.
bool PropertyText(CPacketReader& packet, uint32_t* serial, std::u16string* text, bool* stays);

}  // namespace InterfacePackets
