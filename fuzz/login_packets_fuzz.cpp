// Arbitrary login and character-selection packets through the dispatcher to the login
// session's handlers, with recording windows and no real connection: each input picks the
// state the session starts in (waiting for the shard list, for the relay, at the character
// list, in the world, or an additional shard connection), then gives a run of packets (an
// id picked from the login ids, a length, the body bytes) mixed with the buttons of the
// windows. A fresh session and fresh connections serve every input.
//
// Nothing may leave the machine: the relay's address is rewritten to "full" (0) or to the
// main connection's own address (the path that stays on the open connection), no login
// server is configured (so a lost connection finds nothing to reconnect to), and web pages
// go to a stub instead of a browser.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/App.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "net/ClientSock.h"
#include "net/ConnectionList.h"
#include "net/PacketManager.h"
#include "net/PacketTable.h"
#include "net/PacketWriter.h"
#include "net/login/LoginSession.h"
#include "net/login/RecordingLoginWindows.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/InstanceLock.h"
#include "platform/Services.h"
#include "platform/Settings.h"

namespace {

constexpr uint8_t kIds[] = {0x82, 0x8C, 0xA8, 0xA9, 0x81, 0x85, 0x86, 0x53,
                            0x1B, 0x55, 0xBD, 0xBE, 0xB9, 0xBB, 0xA5, 0xA6};
constexpr size_t kIdCount = sizeof kIds;
constexpr uint32_t kLocal = 0x0A000002;  // the address the connections believe they have

struct Setup {
    platform::SilentDialogs dialogs;
    platform::ManualClock clock{1000};
    platform::MemorySettings settings;
    platform::MemoryInstanceLocks locks;
    std::string root;
    Setup() {
        // The session saves its settings after many packets, each save synced to disk: a
        // memory-backed folder keeps that cheap where there is one.
        std::string pattern = std::filesystem::is_directory("/dev/shm") ? "/dev/shm/zn-loginfuzz-XXXXXX"
                                                                        : "/tmp/zn-loginfuzz-XXXXXX";
        root = mkdtemp(pattern.data());
        std::filesystem::create_directories(root + "/hd");
        settings.values["ExePath"] = root + "/hd/zn";
        platform::Services s = platform::Current();
        s.dialogs = &dialogs;
        s.clock = &clock;
        s.settings = &settings;
        s.locks = &locks;
        platform::Current() = s;
        FileManager::startup();
        PacketManager::startup();
    }
    ~Setup() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

void Deliver(CClientSock& from, std::vector<uint8_t>& packet) {
    // The relay never connects anywhere: "full", or the address the connection already has.
    if (packet[0] == 0x8C && packet.size() >= 5) {
        CClientSock* main = ConnectionList::mainSocket;
        uint32_t address = (packet[1] & 1) && !from.shardFlag && main ? main->localAddress : 0;
        for (int i = 0; i < 4; ++i) packet[1 + size_t(i)] = uint8_t(address >> (24 - 8 * i));
    }
    PacketManager::Handle(from, packet.data(), packet.size());
}

void Deliver(CClientSock& from, CPacketWriter& w) {
    if (!w.Finish()) return;
    std::vector<uint8_t> packet(w.Data(), w.Data() + w.Length());
    Deliver(from, packet);
}

CPacketWriter ShardList() {
    CPacketWriter w(0xA8);
    w.Put8(7);
    w.Put16(2);
    for (uint16_t i = 1; i <= 2; ++i) {
        w.Put16(i);
        w.PutText(i == 1 ? "Alpha" : "Beta 3", 32);
        w.Put8(10);
        w.Put8(uint8_t(i));
        w.Put32(0x0A000001u + i);
    }
    return w;
}

CPacketWriter Relay() {
    CPacketWriter w(0x8C);
    w.Put32(1);  // rewritten to the connection's own address
    w.Put16(2593);
    w.Put32(0x12345678);
    return w;
}

CPacketWriter CharacterList() {
    CPacketWriter w(0xA9);
    w.Put8(5);
    for (int i = 0; i < 5; ++i) {
        w.PutText(i == 0 ? "Alpha" : i == 2 ? "Gamma" : "", 30);
        w.PutText(i == 2 ? "pw" : "", 30);
    }
    w.Put8(2);
    for (uint8_t i = 0; i < 2; ++i) {
        w.Put8(i);
        w.PutText(i ? "Harbour" : "Keep", 31);
        w.PutText("Gate", 31);
    }
    return w;
}

CPacketWriter LoginConfirm() {
    CPacketWriter w(0x1B);
    w.Put32(0x100);
    for (int i = 0; i < 6; ++i) w.Put8(0);
    w.Put16(1000);
    w.Put16(1000);
    w.Put16(0);
    w.Put8(2);
    w.Put8(0);
    return w;
}

// The buttons of the windows, chosen by the low bits of an action byte.
void Press(CLoginSession& session, RecordingLoginWindows& windows, uint8_t action) {
    const int slot = (action >> 3) % 6;
    switch (action & 7) {
        case 0: windows.PressOk(); break;
        case 1: session.PlayCharacter(slot); break;
        case 2:
            if (auto ok = windows.passwordOk) {
                windows.passwordOk = nullptr;
                ok(slot & 1 ? "pw" : "");
            }
            break;
        case 3:
            if (auto yes = windows.yes) {
                windows.yes = nullptr;
                yes();
            }
            break;
        case 4: session.SelectServer(slot); break;
        case 5: session.DeleteCharacter(slot); break;
        case 6: session.CancelCharacterList(); break;
        case 7: session.NewCharacter(); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    if (size == 0) return 0;

    Config::ResetToDefaults();
    Config::LoginServer.clear();
    Config::BackupLoginServer.clear();
    Config::EditServer.set = false;
    CApp::name.clear();
    CApp::shardName.clear();
    CApp::playerSerial = 0;
    ConnectionList::Reset();
    ConnectionList::mainSocket = ConnectionList::CreateSocket();
    ConnectionList::mainSocket->plainSendFlag = 1;
    ConnectionList::AddRecord(std::string(), ConnectionList::mainSocket);

    {
        RecordingLoginWindows windows;
        CLoginSession session(windows);
        session.openWebPage = [](const std::string&) { return false; };
        session.OpenLoginWindow();
        CClientSock* shard = nullptr;

        auto mainSock = [] {
            CClientSock* s = ConnectionList::mainSocket;
            if (s) s->localAddress = kLocal;
            return s;
        };

        const uint8_t state = data[0] % 5;
        if (state >= 1 && state <= 3) {
            auto list = ShardList();
            Deliver(*mainSock(), list);
            session.SelectServer(1);
        }
        if (state >= 2 && state <= 3) {
            auto relay = Relay();
            Deliver(*mainSock(), relay);
            auto list = CharacterList();
            if (CClientSock* s = mainSock()) Deliver(*s, list);
        }
        if (state == 3) {
            session.PlayCharacter(0);
            auto confirm = LoginConfirm();
            if (CClientSock* s = mainSock()) Deliver(*s, confirm);
        }
        if (state == 4) {
            shard = ConnectionList::CreateSocket();
            shard->localAddress = kLocal;
            shard->shardFlag = 1;
            ConnectionList::AddRecord("Beta", shard);
        }

        size_t pos = 1;
        std::vector<uint8_t> packet;
        for (int count = 0; pos < size && count < 48; ++count) {
            const uint8_t pick = data[pos++];
            if (pick >= 0xE0) {
                Press(session, windows, pos < size ? data[pos++] : 0);
                continue;
            }
            const uint8_t id = kIds[pick % kIdCount];
            size_t length;
            if (PacketTable::IsVariable(id)) {
                // Long lists need long packets: a high bit scales the length by 16.
                const uint8_t b = pos < size ? data[pos++] : 0;
                length = 3 + ((b & 0x80) ? size_t(b & 0x7F) * 16 : b);
            } else {
                length = PacketTable::kLength[id];
            }
            const size_t header = PacketTable::IsVariable(id) ? 3 : 1;
            const size_t body = length > header ? length - header : 0;
            // A packet may end short of its declared length: the handler must cope.
            const size_t take = std::min(body, size - pos);
            packet.assign(1, id);
            if (header == 3) {
                packet.push_back(uint8_t((header + take) >> 8));
                packet.push_back(uint8_t(header + take));
            }
            packet.insert(packet.end(), data + pos, data + pos + take);
            pos += take;
            // The shard state sends every other packet on the additional connection.
            CClientSock* to = shard && (pick & 0x10) && ConnectionList::FindRecord(shard) ? shard : mainSock();
            if (!to) break;
            mainSock();  // a main connection made since keeps the same address
            Deliver(*to, packet);
        }
    }
    ConnectionList::Reset();
    return 0;
}
