// Routing of the data packets to the data cache, tile data and map manager.
#include "data/DataPackets.h"

#include "core/ZNReport.h"
#include "data/MapManager.h"
#include "data/StaffUpdates.h"
#include "data/TileData.h"
#include "net/ClientSock.h"
#include "net/ConnectionList.h"
#include "net/NetSettings.h"
#include "net/PacketManager.h"
#include "net/PacketReader.h"

namespace DataPackets {
namespace {

// The staff writers act only on the connection to the configured editing server: such a
// connection is made without the stream's keystream switched off.
bool FromEditServer(const CClientSock& from) { return NetSettings::EditServerConfigured() && from.noKeystreamFlag == 0; }

using StaffHandler = bool (*)(const uint8_t* packet, size_t length, bool fromEditServer);

template <StaffHandler handler>
void Staff(void*, CClientSock& from, CPacketReader& packet) {
    handler(packet.Packet(), packet.Length(), FromEditServer(from));
}

void EnableMapCheck(void*, CClientSock&, CPacketReader&) { MapManager::EnableMapCheck(true); }

void SendMapReport(const uint8_t* packet, size_t length) {
    CClientSock* socket = ConnectionList::mainSocket;
    if (!socket || !socket->Append(packet, length))
        ZNReport::warning("DataPackets::SendMapReport: no connection takes the map block report.\n");
}

}  // namespace

void Register() {
    PacketManager::RegisterHandler(0x41, Staff<TileData::HandleUpdatePacket>);
    PacketManager::RegisterHandler(0x42, Staff<StaffUpdates::HandleArtUpdate>);
    PacketManager::RegisterHandler(0x92, Staff<StaffUpdates::HandleMultiPatch>);
    PacketManager::RegisterHandler(0x94, Staff<StaffUpdates::HandleSkillPatch>);
    PacketManager::RegisterHandler(0xC6, EnableMapCheck);
    MapManager::SetMapReportSink(SendMapReport);
}

}  // namespace DataPackets
