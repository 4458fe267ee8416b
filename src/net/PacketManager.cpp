// Dispatch of framed packets to their handlers, and sending built packets.
#include "net/PacketManager.h"

#include <cstdio>

#include "app/core/ZNReport.h"
#include "net/ClientSock.h"
#include "net/ConnectionList.h"
#include "net/PacketReader.h"
#include "net/PacketTable.h"
#include "net/PacketWriter.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"

PacketManager::Entry PacketManager::handlers_[256];

void PacketManager::startup() {
    ZNReport::message("PacketManager::startup: starting...\n");
    lastPacketId_ = 0;
}

void PacketManager::shutdown() {
    ZNReport::message("PacketManager::shutdown: stopping...\n");
    UnregisterAll();
}

bool PacketManager::RegisterHandler(uint8_t id, PacketHandlerFn fn, void* context) {
    if (!PacketTable::IsIncoming(id) || id == PacketTable::kIdPauseResume || !fn) {
        ZNReport::warning("PacketManager::RegisterHandler: id 0x%02X is not a packet the client receives; refused.\n",
                          unsigned(id));
        return false;
    }
    handlers_[id] = {fn, context};
    return true;
}

void PacketManager::UnregisterHandler(uint8_t id) { handlers_[id] = {}; }

void PacketManager::UnregisterAll() {
    for (Entry& e : handlers_) e = {};
}

void PacketManager::Handle(CClientSock& from, const uint8_t* packet, size_t length) {
    const uint8_t id = packet[0];

    ConnectionRecord* record = ConnectionList::servicedRecord;
    if (!record || record->socket != &from) {
        record = ConnectionList::FindRecord(&from);
        if (record) ConnectionList::servicedRecord = record;
    }
    // An additional shard connection delivers only its login and session packets; its world
    // is not the one shown.
    if (&from != ConnectionList::mainSocket && from.compressedFlag && !PacketTable::IsAllowedOnSideConnection(id))
        return;

    CSocket::CountPacket(from.receiveStats, from.receiveTotals, id, length);

    if (id == PacketTable::kIdPauseResume) {
        if (packet[1] != 0) from.paused_ = true;
    } else if (PacketTable::IsIncoming(id)) {
        const Entry& e = handlers_[id];
        if (e.fn) {
            CPacketReader reader(packet, length);
            e.fn(e.context, from, reader);
            if (reader.Failed())
                ZNReport::warning("PacketManager::Handle: packet 0x%02X of %zu bytes is shorter than its fields; dropped.\n",
                                  unsigned(id), length);
        }
    } else {
        char text[64];
        std::snprintf(text, sizeof text, "Unknown Packet: %d (last packet %d)", int(id), int(lastPacketId_));
        platform::GetDialogs().MessageBox(text, "Oops", platform::BoxIcon::None);
    }
    lastPacketId_ = id;
}

bool PacketManager::Send(CClientSock* socket, CPacketWriter& packet) {
    if (!socket) return false;
    if (!packet.Finish()) return false;
    CSocket::CountPacket(socket->sendStats, socket->sendTotals, packet.Data()[0], packet.Length());
    return socket->Append(packet.Data(), packet.Length());
}
