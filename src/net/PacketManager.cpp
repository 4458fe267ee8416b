// Framing of received bytes into packets, dispatch of each packet to its handler, and
// sending built packets. Framing and dispatch share this file so that the per-packet path
// compiles as one loop.
#include "net/PacketManager.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/ZNReport.h"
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

    // An additional shard connection delivers only its login and session packets; its world
    // is not the one shown.
    if (&from != ConnectionList::mainSocket && from.compressedFlag && !PacketTable::IsAllowedOnSideConnection(id))
        return;

    from.receiveStats.Count(id, length);

    if (id == PacketTable::kIdPauseResume) {
        if (packet[1] != 0) from.paused_ = true;
    } else if (PacketTable::IsIncoming(id)) {
        const Entry& e = handlers_[id];
        if (e.fn) {
            CPacketReader reader(packet, length, PacketTable::IsVariable(id) ? 3 : 1);
            e.fn(e.context, from, reader);
            if (reader.Failed())
                ZNReport::warning("PacketManager::Handle: packet 0x%02X of %zu bytes is shorter than its fields; dropped.\n",
                                  unsigned(id), length);
        }
    } else {
        char text[64];
        std::snprintf(text, sizeof text, "Unknown Packet: %d (last packet %d)", int(id), int(lastPacketId_));
        ZNReport::warning("PacketManager::Handle: %s; framed by its table length of %zu bytes.\n", text, length);
        platform::GetDialogs().MessageBox(text, "Oops", platform::BoxIcon::None);
    }
    lastPacketId_ = id;
}

bool PacketManager::Send(CClientSock* socket, CPacketWriter& packet) {
    if (!socket) return false;
    if (!packet.Finish()) return false;
    socket->sendStats.NoteStart();
    socket->sendStats.Count(packet.Data()[0], packet.Length());
    return socket->Append(packet.Data(), packet.Length());
}

void CClientSock::protocolError(const char* what, unsigned id, size_t length) {
    ZNReport::error("CClientSock::Frame: %s (id 0x%02X, length %zu); closing the connection.\n", what, id, length);
    rawLength_ = decodedLength_ = 0;
    heldBack_ = 0;
    paused_ = false;
    queue_.clear();
    Close();
    lost("protocol error");
}

// Cuts the framing buffer into packets. The packets queued during a pause stay at the
// front of the buffer; framing reads from an offset and moves the remaining bytes up once
// at the end of the pass.
void CClientSock::frame(uint8_t* buf, size_t& length) {
    const uint32_t closes = closeCount_;
    const int compressed = compressedFlag;
    // The record of this connection is the one being serviced while its packets are
    // handled; handlers may change the list, never this connection's record.
    if (ConnectionRecord* record = ConnectionList::FindRecord(this)) ConnectionList::servicedRecord = record;
    receiveStats.NoteStart();
    size_t pos = heldBack_;
    size_t heldStart = 0;  // start of the held-back packets while paused
    for (;;) {
        // The next packet's length; while its first bytes are still missing, the least it
        // can be: one byte when nothing of it is here, the header of a variable packet when
        // its length field is cut off.
        uint8_t id = 0;
        size_t plen = 1;
        bool lengthKnown = false;
        if (pos < length) {
            id = buf[pos];
            if (id >= PacketTable::kIdCount) {
                protocolError("packet id outside the table", id, 0);
                return;
            }
            plen = PacketTable::kLength[id];
            lengthKnown = true;
            if (plen == PacketTable::kVariable) {
                plen = 3;
                lengthKnown = length - pos >= 3;
                if (lengthKnown) {
                    plen = size_t(buf[pos + 1]) << 8 | buf[pos + 2];
                    if (plen < 3) {
                        protocolError("variable length below its header", id, plen);
                        return;
                    }
                }
            }
        }
        // A packet that cannot fit behind the held-back packets ends the pause: they are
        // handled now, and the buffer is free again. The check comes before the wait for
        // missing bytes: when the held-back packets leave less room than the next packet's
        // least length, no receive could ever complete it and the resume could never arrive.
        // A held-back relay to a game server handled by the flush switches the stream to the
        // compressed form just as one handled at once does (below): the bytes from here on
        // are decoded first.
        if (paused_ && (pos - heldStart) + plen > kBufferSize) {
            flushHeldBack(buf);
            if (closeCount_ != closes) return;
            if (compressedFlag != compressed) break;
        }
        if (!lengthKnown || length - pos < plen) break;

        if (paused_) {
            if (id == PacketTable::kIdPauseResume) {
                if (buf[pos + 1] == 0) {
                    flushHeldBack(buf);
                    if (closeCount_ != closes) return;
                    pos += plen;
                    if (compressedFlag != compressed) break;
                } else {
                    // A second pause: dropped from the buffer, the pause goes on.
                    std::memmove(buf + pos, buf + pos + plen, length - pos - plen);
                    length -= plen;
                }
                continue;
            }
            queue_.push_back(uint32_t(pos));
            pos += plen;
            continue;
        }
        PacketManager::Handle(*this, buf + pos, plen);
        // A handler that closed this connection leaves the rest of its bytes unread.
        if (closeCount_ != closes) return;
        pos += plen;
        if (paused_) heldStart = pos;
        // The relay to a game server on the same connection switches the stream to the
        // compressed form: the bytes behind this packet are decoded first.
        if (compressedFlag != compressed) break;
    }
    size_t keep = paused_ ? heldStart : pos;
    if (keep > 0) {
        std::memmove(buf, buf + keep, length - keep);
        length -= keep;
        for (uint32_t& q : queue_) q -= uint32_t(keep);
    }
    heldBack_ = paused_ ? pos - keep : 0;
}

void CClientSock::flushHeldBack(uint8_t* buf) {
    paused_ = false;
    const uint32_t closes = closeCount_;
    // Handlers run with the connection running; the queue is taken first so that a handler
    // that pauses again starts a fresh queue.
    std::vector<uint32_t> queued;
    queued.swap(queue_);
    for (uint32_t off : queued) {
        const uint8_t* p = buf + off;
        size_t plen = PacketTable::kLength[p[0]];
        if (plen == PacketTable::kVariable) plen = size_t(p[1]) << 8 | p[2];
        PacketManager::Handle(*this, p, plen);
        if (closeCount_ != closes) break;
    }
    queued.clear();
    if (queue_.empty()) queue_.swap(queued);
    heldBack_ = 0;
}
