// The connection list, the socket pass and the handling of lost connections.
#include "net/ConnectionList.h"

#include <algorithm>

#include "core/ZNReport.h"
#include "net/ClientSock.h"
#include "platform/Clock.h"
#include "platform/Services.h"

namespace {
// Used whenever SetHooks has not been called or was given nullptr.
NetSessionHooks defaultHooks;
}

void ConnectionList::SetHooks(NetSessionHooks* hooks) { hooks_ = hooks; }
NetSessionHooks& ConnectionList::Hooks() { return hooks_ ? *hooks_ : defaultHooks; }

CClientSock* ConnectionList::CreateSocket() {
    // sockets_ owns the new socket. The returned pointer stays valid until DestroySocket has run
    // and the following CollectGarbage.
    sockets_.push_back(std::make_unique<CClientSock>());
    return sockets_.back().get();
}

void ConnectionList::DestroySocket(CClientSock* socket) {
    if (!socket) return;
    // A record never outlives its socket.
    for (size_t i = records_.size(); i-- > 0;)
        if (records_[i]->socket == socket) RemoveRecord(records_[i].get());
    if (mainSocket == socket) mainSocket = nullptr;
    auto it = std::find_if(sockets_.begin(), sockets_.end(), [&](auto& s) { return s.get() == socket; });
    if (it == sockets_.end()) return;
    (*it)->Close();
    // The socket is closed and parked in graveyard_ rather than deleted, so a caller still inside
    // its SelectPoll keeps a live object.
    graveyard_.push_back(std::move(*it));
    sockets_.erase(it);
}

// Called from PollAll only once no pass is running.
void ConnectionList::CollectGarbage() { graveyard_.clear(); }

ConnectionRecord* ConnectionList::AddRecord(const std::string& name, CClientSock* socket) {
    auto record = std::make_unique<ConnectionRecord>();
    record->name = name;
    record->socket = socket;
    records_.push_back(std::move(record));
    return records_.back().get();
}

void ConnectionList::RemoveRecord(ConnectionRecord* record) {
    auto it = std::find_if(records_.begin(), records_.end(), [&](auto& r) { return r.get() == record; });
    if (it == records_.end()) return;
    if (servicedRecord == record) servicedRecord = nullptr;
    records_.erase(it);
    // The generation bump is what lets PollAll notice that its list changed.
    ++generation_;
}

void ConnectionList::PollAll() {
    ++pollDepth_;
    // The walk is index-based and breaks after any change, so records after a removal wait until
    // the next pass.
    for (size_t i = 0; i < records_.size(); ++i) {
        ConnectionRecord* record = records_[i].get();
        const uint32_t generation = generation_;
        servicedRecord = record;
        if (record->closeRequest) record->socket->Close();
        record->socket->SelectPoll();
        // A handler that removed a record has changed the list under this walk.
        if (!servicedRecord || generation_ != generation) break;
    }
    servicedRecord = nullptr;
    // The main client socket outside the list (not yet connected, or waiting for a
    // reconnection) is polled too, so that its loss keeps driving the reconnection.
    if (mainSocket && !FindRecord(mainSocket)) mainSocket->SelectPoll();
    servicedRecord = nullptr;
    // A nested PollAll started from a handler does not free sockets that outer frames are still
    // using.
    if (--pollDepth_ == 0) CollectGarbage();
}

void ConnectionList::ConnectionLost(CClientSock* socket, const char* message) {
    NetSessionHooks& hooks = Hooks();
    // Three cases: a listed socket, the unlisted main socket, or any other socket, which is
    // ignored.
    if (ConnectionRecord* record = socket ? FindRecord(socket) : nullptr) {
        ZNReport::message("ConnectionList::ConnectionLost: %s\n", message);
        socket->Close();
        RemoveRecord(record);
        if (socket != mainSocket) {
            DestroySocket(socket);
            return;
        }
        // Another live record takes over as the main socket, so no reconnection is needed.
        if (!records_.empty()) {
            ConnectionRecord& next = *records_.front();
            mainSocket = next.socket;
            hooks.SwitchedToRecord(next);
            return;
        }
    } else if (socket != mainSocket) {
        return;
    }
    // Only losses the client did not cause itself are reported.
    if (!connectionExpected) return;

    hooks.ShowConnectionLost();
    // Reset leaves the counter at 0, so the first loss reconnects (0 becomes -1). The counter is
    // then set to 13, so only every 13th later loss tries again.
    if (--reconnectCounter <= 0) {
        reconnectCounter = 13;
        if (!hooks.IsInWorld()) {
            CClientSock* old = mainSocket;
            // The new socket is created before the old one is destroyed, so mainSocket never names
            // a destroyed socket.
            mainSocket = CreateSocket();
            DestroySocket(old);
            uint32_t address = 0;
            uint16_t port = 0;
            ZNReport::message("ConnectionList::ConnectionLost: %s; reconnecting.\n", message);
            if (hooks.ChooseServer(address, port) && mainSocket->Connect(address, port)) {
                // The record is added only after a successful connect. Otherwise mainSocket stays
                // outside the list, and PollAll keeps polling it so that its loss drives the next
                // attempt.
                AddRecord(std::string(), mainSocket);
                hooks.SendAccountLogin();
            }
        }
    }
    hooks.DrawFrame();
    // Sleeps 76 ms after drawing the frame.
    platform::GetClock().Sleep(76);
}

void ConnectionList::Reset() {
    records_.clear();
    mainSocket = nullptr;
    servicedRecord = nullptr;
    connectionExpected = false;
    reconnectCounter = 0;
    // The sockets are cleared after the records, because records point at sockets.
    sockets_.clear();
    graveyard_.clear();
}
