// The player's walk under arbitrary server replies: each input is a run of operations
// (walk requests by every entry point, acknowledgements, rejections, forced steps, player
// updates, game ticks, a few obstacles put down near the player) applied to one world. After
// every operation the walk state must stay inside its bounds: at most four queued entries,
// the started ones among them, no negative or runaway count of unacknowledged requests, a
// step frame inside its step, the drawn offset within one tile, and the predicted position
// no more than four steps from the view centre.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "data/MapManager.h"
#include "data/TileData.h"
#include "net/ClientSock.h"
#include "net/ConnectionList.h"
#include "net/PacketManager.h"
#include "net/PacketReader.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "world/ObjectManager.h"
#include "world/Walk.h"
#include "world/WorldPackets.h"

namespace {

constexpr uint32_t kPlayer = 0x100;
constexpr int kX = 1000, kY = 1000;
// Obstacles: a floor, a step, a wall, a door, stairs.
constexpr uint16_t kTiles[] = {0x0200, 0x0201, 0x0202, 0x0203, 0x0204};

void PutItem(std::vector<uint8_t>& bytes, int id, uint32_t flags, uint8_t height) {
    size_t at = size_t(TileData::kItemSection) + size_t(id / 32) * TileData::kItemGroup + 4 +
                size_t(id % 32) * TileData::kItemRecord;
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(flags >> (8 * i));
    bytes[at + 16] = height;
}

struct Setup {
    platform::SilentDialogs dialogs;
    platform::ManualClock clock{1000};
    CClientSock incoming;
    std::unique_ptr<CClientSock> connection;
    Setup() {
        platform::Services s = platform::Current();
        s.dialogs = &dialogs;
        s.clock = &clock;
        platform::Current() = s;
        MapManager::startup();
        PacketManager::startup();
        CObjectManager::startup();
        std::vector<uint8_t> tiles(TileData::kFileSize, 0);
        PutItem(tiles, 0x0200, TileFlag::Surface, 0);
        PutItem(tiles, 0x0201, TileFlag::Surface, 3);
        PutItem(tiles, 0x0202, TileFlag::Impassable, 20);
        PutItem(tiles, 0x0203, TileFlag::Impassable | TileFlag::Door, 20);
        PutItem(tiles, 0x0204, TileFlag::Surface | TileFlag::Bridge, 10);
        TileData::Load(tiles.data(), tiles.size());
        CObjectManager::RegisterPackets();
        CObjectManager::EnterWorld(kPlayer, 400, kX, kY, 0, 0);
    }
    ~Setup() {
        ConnectionList::mainSocket = nullptr;
        connection.reset();
        CObjectManager::shutdown();
        PacketManager::shutdown();
        MapManager::shutdown();
        TileData::Clear();
    }
};

void Fail(const char* what) {
    std::fprintf(stderr, "walk_fuzz: %s\n", what);
    std::abort();
}

void CheckBounds() {
    int count = 0, started = 0;
    Walk::Queue(&count, &started);
    if (count < 0 || count > 4) Fail("queue count out of 0..4");
    if (started < 0 || started > count) Fail("start index out of 0..count");
    if (Walk::Unacknowledged() < 0 || Walk::Unacknowledged() > 4) Fail("unacknowledged count out of 0..4");
    int frame = 0, frames = 0;
    Walk::StepProgress(&frame, &frames);
    if (frames < 1 || frame < 0 || frame >= frames) Fail("step frame outside its step");
    const CPlayerMobile* p = CObjectManager::player;
    if (std::abs(p->drawnOffsetX) > 44 || std::abs(p->drawnOffsetY) > 44) Fail("drawn offset beyond one tile");
    int x, y, z;
    Walk::PredictedPosition(&x, &y, &z);
    if (MapManager::Distance(MapManager::Centre(), MapPoint{x, y, z}) > 4) Fail("prediction beyond four steps");
}

void Dispatch(Setup& setup, std::vector<uint8_t>& packet, size_t cut) {
    // A packet may end short of its length: the handler must cope.
    if (cut < packet.size()) packet.resize(cut);
    CPacketReader reader(packet.data(), packet.size(), 1);
    WorldPackets::Dispatch(setup.incoming, reader);
}

// Puts the world back to the state every input starts from.
void Reset(Setup& setup) {
    CObjectManager::ClearWorld();
    if (MapManager::mapNumber() != 0) MapManager::SetMap(0);
    CPlayerMobile* p = CObjectManager::player;
    CObjectManager::EnterWorld(kPlayer, 400, kX, kY, 0, 0);
    p->following = false;
    p->warMode = 0;
    p->mounted = 0;
    // A fresh connection per input: the requests of a run stay in its send buffer.
    ConnectionList::mainSocket = nullptr;
    setup.connection = std::make_unique<CClientSock>();
    setup.connection->plainSendFlag = 1;
    ConnectionList::mainSocket = setup.connection.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    Reset(setup);
    size_t pos = 0;
    auto next = [&]() -> uint8_t { return pos < size ? data[pos++] : 0; };
    std::vector<uint8_t> packet;
    for (int count = 0; pos < size && count < 96; ++count) {
        const uint8_t op = next();
        const uint8_t a = next(), b = next();
        const CPlayerMobile* p = CObjectManager::player;
        switch (op % 10) {
            case 0: Walk::WalkRequest(a % 8, int(b % 3) - 1, (b & 0x80) == 0); break;
            case 1: Walk::WalkTowards(a % 8, int(b % 3) - 1); break;
            case 2: Walk::WalkByKey(a % 8, (b & 1) ? 1u << 30 : 0u); break;
            case 3: {
                // Mostly the sequence of a queued entry, sometimes any.
                int queued = 0, started = 0;
                const Walk::QueueEntry* q = Walk::Queue(&queued, &started);
                uint8_t sequence = (a & 0x80) && queued ? q[(a & 3) % queued].sequence : a;
                packet = {0x22, sequence, b};
                Dispatch(setup, packet, (op & 0x10) ? 2 : 3);
                break;
            }
            case 4: {
                int x = p->x + int(a % 9) - 4, y = p->y + int(b % 9) - 4;
                packet = {0x21, a, uint8_t(x >> 8), uint8_t(x), uint8_t(y >> 8), uint8_t(y), b, uint8_t(int8_t(b) / 4)};
                Dispatch(setup, packet, (op & 0x10) ? size_t(a % 8) : 8);
                break;
            }
            case 5:
                packet = {0x97, a};
                Dispatch(setup, packet, (op & 0x10) ? 1 : 2);
                break;
            case 6:
                for (int i = 0; i <= a % 8; ++i) {
                    setup.clock.Advance(76);
                    Walk::UpdatePlayerStep();
                    CheckBounds();
                }
                break;
            case 7: {
                int x = p->x + int(a % 5) - 2, y = p->y + int(b % 5) - 2;
                // Body 400, or 402 (a ghost).
                packet = {0x20, 0, 0, 1, 0, 0x01, uint8_t(b & 1 ? 0x92 : 0x90), 0, 0, 0, 0, uint8_t(x >> 8), uint8_t(x),
                          uint8_t(y >> 8), uint8_t(y), 0, 0, uint8_t(a % 8), uint8_t(int8_t(a) / 8)};
                Dispatch(setup, packet, 19);
                break;
            }
            case 8: {
                CObj* o = CObj::NewStaticObj(kTiles[a % std::size(kTiles)]);
                o->SetLocation(p->x + int(b % 5) - 2, p->y + int((b >> 3) % 5) - 2, int8_t(a) / 8);
                break;
            }
            case 9:
                // Following, war mode, a mount: the modes the animation and the step heights
                // read.
                if (a % 3 == 0) CObjectManager::player->following = !p->following;
                if (a % 3 == 1) CObjectManager::player->warMode = !p->warMode;
                if (a % 3 == 2) CObjectManager::player->mounted = !p->mounted;
                setup.clock.Advance(b * 100u);
                break;
        }
        CheckBounds();
    }
    return 0;
}
