// The player's walk under arbitrary server replies: each input is a run of operations
// (walk requests by every entry point, acknowledgements, rejections, forced steps, player
// updates, game ticks, a few obstacles put down near the player) applied to one world. After
// every operation the walk state must stay inside its bounds: at most four queued entries,
// the started ones among them, no negative or runaway count of unacknowledged requests, a
// step frame inside its step, the drawn offset within one tile, and the predicted position
// no more than four steps from the view centre.
//
// Target requests (0x6C, whole or cut short) come in between, along with the player's
// choices (nothing, the player itself), cancels and targets of the client's own. A model of
// the targeting state follows them: after every operation the targeting state must be the
// model's, and the requests the client has sent must be whole walk requests (0x02), resync
// requests (0x22) and exactly the target responses (0x6C) the model expects, in order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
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
#include "ui/Targeting.h"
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
        Targeting::startup();
        Targeting::RegisterPackets();
    }
    ~Setup() {
        Targeting::shutdown();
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

// What targeting should be, and the target responses the client owes the server, as bytes
// written from the response layout: type, cursor id, flags, serial, x, y, z, graphic.
struct TargetModel {
    bool active = false, fromServer = false;
    uint8_t type = 0, flags = 0;
    uint32_t cursor = 0;
    std::deque<std::vector<uint8_t>> expected;
    size_t read = 0;  // requests in the send buffer checked so far
    int localChoices = 0, localRoutines = 0;

    void Expect(uint8_t t, uint32_t serial, int x, int y, int z, uint16_t graphic) {
        expected.push_back({0x6C, t, uint8_t(cursor >> 24), uint8_t(cursor >> 16), uint8_t(cursor >> 8), uint8_t(cursor),
                            flags, uint8_t(serial >> 24), uint8_t(serial >> 16), uint8_t(serial >> 8), uint8_t(serial),
                            uint8_t(x >> 8), uint8_t(x), uint8_t(y >> 8), uint8_t(y), uint8_t(z >> 8), uint8_t(z),
                            uint8_t(graphic >> 8), uint8_t(graphic)});
    }
    // A new targeting replaces a server's request still open: that one is answered as cancelled.
    void CancelOpen() {
        if (active && fromServer) Expect(0, 0, 0xFFFF, 0xFFFF, 0, 0);
        active = fromServer = false;
        flags = 0;
    }
};
TargetModel model;

void CheckTargeting(const CClientSock& out) {
    if (Targeting::Active() != model.active) Fail("targeting active where the model is not, or the reverse");
    if (Targeting::TargetType() > Targeting::kLocation) Fail("target type out of 0..1");
    if (Targeting::TargetFlags() > Targeting::kBeneficial) Fail("target flags out of 0..2");
    if (model.active && (Targeting::TargetType() != model.type || Targeting::CursorId() != model.cursor ||
                         Targeting::TargetFlags() != model.flags))
        Fail("targeting does not hold the request it began with");
    if (model.localChoices != model.localRoutines) Fail("a local targeting's routine ran a wrong number of times");
    const uint8_t* b = out.SendBuffer();
    while (model.read < out.SendLength()) {
        const uint8_t id = b[model.read];
        const size_t length = id == 0x02 ? 7 : id == 0x22 ? 3 : id == 0x6C ? 19 : 0;
        if (length == 0) Fail("a request that is neither a walk, a resync nor a target response");
        if (model.read + length > out.SendLength()) Fail("a request cut short in the send buffer");
        if (id == 0x6C) {
            if (model.expected.empty()) Fail("a target response nobody asked for");
            if (!std::equal(b + model.read, b + model.read + length, model.expected.front().begin()))
                Fail("a target response with other bytes than the model's");
            model.expected.pop_front();
        }
        model.read += length;
    }
    if (!model.expected.empty()) Fail("a target response the client never sent");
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
    Targeting::startup();
    model = TargetModel();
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
        switch (op % 13) {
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
            case 10: {
                // A target request: type and flags bytes may be out of range (they count as 0);
                // cut short of its fields, it is dropped.
                const uint8_t c = next();
                const uint32_t cursor = uint32_t(a) << 24 | uint32_t(c) << 8 | op;
                packet = {0x6C, uint8_t(a & 3), uint8_t(cursor >> 24), uint8_t(cursor >> 16), uint8_t(cursor >> 8),
                          uint8_t(cursor), uint8_t(b & 3), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
                const size_t length = (op & 0x10) ? size_t(c % 19) + 1 : packet.size();
                PacketManager::Handle(*setup.connection, packet.data(), length);
                if (length >= 7) {
                    model.CancelOpen();
                    model.active = model.fromServer = true;
                    model.type = (a & 3) > 1 ? 0 : a & 3;
                    model.flags = (b & 3) > 2 ? 0 : b & 3;
                    model.cursor = cursor;
                }
                break;
            }
            case 11:
                // The player's answer: Escape, a click on nothing, or a click on the player.
                if (a % 3 == 0) {
                    model.CancelOpen();
                    Targeting::Cancel();
                } else if (a % 3 == 1) {
                    if (model.active && !model.fromServer) ++model.localChoices;
                    model.active = model.fromServer = false;
                    model.flags = 0;
                    Targeting::Choose(nullptr);
                } else {
                    CPlayerMobile* player = CObjectManager::player;
                    const bool answered = model.active && model.fromServer;
                    if (answered) model.Expect(0, kPlayer, player->x, player->y, player->z, player->graphic);
                    if (model.active && !model.fromServer) ++model.localChoices;
                    model.active = model.fromServer = false;
                    model.flags = 0;
                    Targeting::Choose(player);
                    if (answered && (Targeting::Last().kind != Targeting::kSerial || Targeting::Last().serial != kPlayer))
                        Fail("the chosen player is not the last target");
                }
                break;
            case 12:
                // A targeting of the client's own: no answer to the server, its routine runs
                // once when something is chosen.
                model.CancelOpen();
                model.active = true;
                model.type = a & 1;
                model.cursor = 0;
                Targeting::BeginLocal(a & 1, [](CDrawItem*) { ++model.localRoutines; });
                break;
        }
        CheckBounds();
        CheckTargeting(*setup.connection);
    }
    return 0;
}
