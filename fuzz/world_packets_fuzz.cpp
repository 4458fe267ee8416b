// Arbitrary world update packets through the dispatcher to the object manager's handlers:
// each input is a run of packets (an id picked from the world ids, a length, the body bytes)
// applied to one world, with the per-frame pass in between; the world is cleared after each
// input. Handlers must refuse what does not fit and never read or link out of bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/MapManager.h"
#include "net/ClientSock.h"
#include "net/PacketManager.h"
#include "net/PacketReader.h"
#include "net/PacketTable.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "world/ObjectManager.h"
#include "world/WorldPackets.h"

namespace {

constexpr uint32_t kPlayer = 0x100;
constexpr int kX = 1000, kY = 1000;

struct Setup {
    platform::SilentDialogs dialogs;
    platform::ManualClock clock{1000};
    CClientSock sock;
    Setup() {
        platform::Services s = platform::Current();
        s.dialogs = &dialogs;
        s.clock = &clock;
        platform::Current() = s;
        MapManager::startup();
        PacketManager::startup();
        CObjectManager::startup();
        CObjectManager::RegisterPackets();
        CObjectManager::EnterWorld(kPlayer, 400, kX, kY, 0, 0);
    }
    // At exit: the player and what it carries are released, so the leak check at the end of
    // a run sees only what an input really lost.
    ~Setup() {
        CObjectManager::shutdown();
        PacketManager::shutdown();
        MapManager::shutdown();
    }
};

// Puts the world back to the state every input starts from.
void Reset() {
    CObjectManager::ClearWorld();
    CObjectManager::party.clear();
    CObjectManager::deathTable.clear();
    CObjectManager::drag = CObjectManager::DragState{};
    if (CObjectManager::season != 0) CObjectManager::ChangeSeason(0);
    if (MapManager::mapNumber() != 0) MapManager::SetMap(0);
    CPlayerMobile* p = CObjectManager::player;
    p->serial = kPlayer;
    p->SetLocation(kX, kY, 0);
    MapManager::SetView(kX, kY, 0, 0);
}

struct Fields {
    uint8_t id;
    uint8_t serials[3];  // offsets of serial fields (0: none)
    uint8_t x, y;        // offsets of coordinates (0: none)
};

constexpr Fields kFields[] = {
    {0x1A, {3, 0, 0}, 0, 0},   {0x1D, {1, 0, 0}, 0, 0},    {0x20, {1, 0, 0}, 11, 13}, {0x25, {1, 14, 0}, 0, 0},
    {0x2E, {1, 9, 0}, 0, 0},   {0x77, {1, 0, 0}, 7, 9},    {0x78, {3, 19, 0}, 9, 11}, {0x89, {3, 8, 0}, 0, 0},
    {0x11, {3, 0, 0}, 0, 0},   {0xA1, {1, 0, 0}, 0, 0},    {0xAF, {1, 5, 0}, 0, 0},   {0x3C, {5, 18, 24}, 0, 0},
    {0x6E, {1, 0, 0}, 0, 0},   {0xC4, {1, 0, 0}, 0, 0},    {0x74, {3, 0, 0}, 0, 0},   {0x15, {1, 5, 0}, 0, 0},
};

void FoldAt(std::vector<uint8_t>& p, size_t at) {
    if (at + 2 > p.size()) return;
    int v = kX - 8 + (p[at + 1] & 15);
    p[at] = uint8_t((p[at] & 0xC0) | ((v >> 8) & 0x3F));
    p[at + 1] = uint8_t(v);
}

void Fold(std::vector<uint8_t>& p) {
    // The object packet's position follows its optional parts.
    if (p[0] == 0x1A && p.size() >= 9) {
        size_t at = 9 + ((p[7] & 0x80) ? 1 : 0) + ((p[3] & 0x80) ? 2 : 0);
        FoldAt(p, at);
        FoldAt(p, at + 2);
    }
    for (const Fields& f : kFields) {
        if (f.id != p[0]) continue;
        for (uint8_t at : f.serials) {
            if (!at || at + 4u > p.size()) continue;
            // Keep the kind bit and the optional-part bit; mobiles fold onto the player too.
            p[at] &= 0xC0;
            p[at + 1] = 0;
            p[at + 2] = (p[at] & 0x40) ? 0 : 1;
            p[at + 3] &= 0x0F;
        }
        for (uint8_t at : {f.x, f.y})
            if (at) FoldAt(p, at);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    size_t pos = 0;
    std::vector<uint8_t> packet;
    for (int count = 0; pos < size && count < 64; ++count) {
        uint8_t id = WorldPackets::kIds[data[pos++] % WorldPackets::kIdCount];
        size_t length;
        if (PacketTable::IsVariable(id)) {
            size_t want = pos < size ? data[pos++] : 0;
            length = 3 + want;
        } else {
            length = PacketTable::kLength[id];
        }
        size_t header = PacketTable::IsVariable(id) ? 3 : 1;
        size_t body = length > header ? length - header : 0;
        // A packet may end short of its declared length: the handler must cope.
        size_t take = std::min(body, size - pos);
        packet.assign(1, id);
        if (header == 3) {
            packet.push_back(uint8_t((header + take) >> 8));
            packet.push_back(uint8_t(header + take));
        }
        packet.insert(packet.end(), data + pos, data + pos + take);
        pos += take;
        // Most inputs fold serials into a few values and coordinates around the player, so
        // that objects meet: containers find their contents, mobiles their equipment.
        if (!(id & 0x80) || (size & 1)) Fold(packet);
        CPacketReader reader(packet.data(), packet.size(), header);
        WorldPackets::Dispatch(setup.sock, reader);
        if (count % 4 == 3) CObjectManager::UpdateMovement();
    }
    CObjectManager::UpdateMovement();
    Reset();
    return 0;
}
