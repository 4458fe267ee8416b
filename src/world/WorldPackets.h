// The world update packets: one handler per id, registered with the packet dispatcher.
#pragma once
#include <cstdint>

class CClientSock;
class CPacketReader;

namespace WorldPackets {
// The ids the world model handles.
extern const uint8_t kIds[];
extern const int kIdCount;
// Registers every handler but the player-enters packet (0x1B), which the login session
// receives and hands on to CObjectManager::PlacePlayer (CObjectManager::RegisterPackets
// calls this).
void Register();
// Runs the handler of the reader's id directly; false when the id is not a world packet.
bool Dispatch(CClientSock& from, CPacketReader& packet);
}  // namespace WorldPackets
