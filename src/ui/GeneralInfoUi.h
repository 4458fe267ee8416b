// The window side of the general-information packet (0xBF): each window module registers
// the sub-commands it answers; the world model hands every sub-command it does not handle
// itself to Dispatch.
#pragma once
#include <cstdint>

class CClientSock;
class CPacketReader;

namespace UiGeneralInfo {

// `packet` stands just after the sub-command number.
using Handler = void (*)(CClientSock& from, CPacketReader& packet);

// False when the sub-command already has a handler (the first one stays).
bool Register(uint16_t sub, Handler handler);
// False when no module answers the sub-command.
bool Dispatch(CClientSock& from, uint16_t sub, CPacketReader& packet);
// Forgets every handler (tests).
void Clear();

}  // namespace UiGeneralInfo
