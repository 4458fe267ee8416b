// Shared fixture of the network tests: captured dialogs and a scripted clock, a clean
// connection list and dispatcher, recording handlers and session hooks.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/ClientSock.h"
#include "net/ConnectionList.h"
#include "net/NetSettings.h"
#include "net/PacketManager.h"
#include "net/PacketReader.h"
#include "net/PacketTable.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"

namespace nettest {

// Every packet a recording handler saw, whole.
struct Seen {
    // Each entry is one whole packet as the reader held it, id and any length field included, in
    // the order the handlers ran; tests clear it between cases.
    std::vector<std::vector<uint8_t>> packets;
    std::vector<uint8_t> Ids() const {
        std::vector<uint8_t> ids;
        // Takes the first byte of each recorded packet, its id, so a test can check the order of
        // handling without comparing bodies.
        for (auto& p : packets) ids.push_back(p[0]);
        return ids;
    }
};

// The context is the Seen passed at registration in RecordAll; Length() bytes are copied from the
// start of Packet(), so the record keeps the header as well as the body.
inline void RecordPacket(void* context, CClientSock&, CPacketReader& packet) {
    auto* seen = static_cast<Seen*>(context);
    seen->packets.emplace_back(packet.Packet(), packet.Packet() + packet.Length());
}

// Every answer comes from a public field that a test sets, and every call is counted, so a test
// can check how often the connection code asked for what.
class Hooks : public NetSessionHooks {
public:
    bool IsQuitting() override { return quitting; }
    bool IsInWorld() override { return inWorld; }
    void ShowConnectionLost() override { ++lostShown; }
    bool ChooseServer(uint32_t& address, uint16_t& port) override {
        ++chooseCalls;
        address = serverAddress;
        port = serverPort;
        // serverPort starts at zero, so no server is chosen until a test sets a port.
        return serverPort != 0;
    }
    void SendAccountLogin() override { ++loginsSent; }
    void SwitchedToRecord(ConnectionRecord& record) override { switchedTo = &record; }
    void DrawFrame() override { ++framesDrawn; }
    bool LoginServerChosen() override { return loginChosen; }
    void MessengerMessage(const char16_t* text, size_t units) override { messages.emplace_back(text, units); }

    bool quitting = false, inWorld = false, loginChosen = false;
    int lostShown = 0, chooseCalls = 0, loginsSent = 0, framesDrawn = 0;
    uint32_t serverAddress = 0x7F000001;
    uint16_t serverPort = 0;
    ConnectionRecord* switchedTo = nullptr;
    std::vector<std::u16string> messages;
};

class NetTest : public ::testing::Test {
protected:
    // makeServices takes the addresses of clock and dialogs; both are declared before services_
    // and are built before it. The global list, dispatcher, last packet id, settings and seed are
    // reset here and again on exit, so no test sees another's state.
    NetTest() : services_(makeServices()) {
        ConnectionList::Reset();
        ConnectionList::SetHooks(&hooks);
        PacketManager::UnregisterAll();
        PacketManager::SetLastPacketId(0);
        GetNetSettings() = NetSettings();
        CClientSock::SetSessionSeed(0);
    }
    ~NetTest() override {
        ConnectionList::Reset();
        ConnectionList::SetHooks(nullptr);
        PacketManager::UnregisterAll();
        GetNetSettings() = NetSettings();
        CClientSock::SetSessionSeed(0);
    }

    // Routes every incoming id to the recorder.
    void RecordAll() {
        // The pause and resume id gets no recorder; the connection handles it itself and the tests
        // check its effects.
        for (int id = 0; id < PacketTable::kIdCount; ++id)
            if (PacketTable::IsIncoming(id) && id != PacketTable::kIdPauseResume)
                PacketManager::RegisterHandler(uint8_t(id), RecordPacket, &seen);
    }

    // Matches a part of any line, so a test can check the start of a report without its whole
    // text.
    bool TraceContains(const std::string& part) const {
        for (auto& line : dialogs.trace)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    platform::CapturedDialogs dialogs;
    platform::ManualClock clock{1000, 1000000};
    Hooks hooks;
    Seen seen;

private:
    // Starts from the current services and replaces only the clock and the dialogs; services_
    // keeps them installed for the life of the fixture.
    platform::Services makeServices() {
        platform::Services s = platform::Current();
        s.clock = &clock;
        s.dialogs = &dialogs;
        return s;
    }
    platform::ScopedServices services_;
};

}  // namespace nettest
