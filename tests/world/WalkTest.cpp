// The player's walk: the requests on the wire (against the 7-byte layout of the move
// request), the queue and its sequence numbers, where a step lands (height, diagonals,
// ghosts, mobiles, swimming), the server's acknowledgements, rejections and forced steps,
// resynchronisation, and the step animation (frames, falls, the drawn position).
#include <array>

#include "net/ConnectionList.h"
#include "world/Walk.h"

#include "WorldTestEnv.h"

namespace {

using namespace worldtest;
using Bytes = std::vector<uint8_t>;

// X and Y are the player's starting cell in the world test environment.
constexpr int X = kPlayerX, Y = kPlayerY;
// The serial of the other mobile that these tests add and delete.
constexpr uint32_t kMob = 0x00000300;

// Screen directions (the player starts facing map east, screen 3).
constexpr int kScreenEast = 3, kScreenNorthEast = 2, kScreenNorth = 1;

// Tiles of these tests.
enum WalkTile : uint16_t {
    kFloor = 0x0200,     // surface, height 0
    kStep2 = 0x0201,     // surface, height 2
    kStep3 = 0x0202,     // surface, height 3
    kDoor = 0x0203,      // impassable door, height 20
    kBlock = 0x0204,     // impassable, height 20
    kStairs = 0x0205,    // bridge surface, height 10 (top 5)
    kWaterItem = 0x0206, // wet, height 0
    kGhostGate = 1682,   // impassable, height 20; ghosts pass
    kGround = 0x0003,    // land
    kRock = 0x0004,      // impassable land
    kWater = 0x00A8,     // wet land
};

// Records what the walk code asks of the world. cursorFar feeds the running choice, and walk and
// run are the frame counts of a step before mounting halves them.
struct WalkHooks : RecordingHooks {
    std::vector<int> sounds;
    int follows = 0, ceilings = 0, bankCloses = 0, containerCloses = 0;
    bool cursorFar = false;
    int walk = 4, run = 2;
    bool CursorFar() override { return cursorFar; }
    void PlaySound(int sound, const CMobile&) override { sounds.push_back(sound); }
    void ViewFollowsPlayer(bool cellChanged) override {
        ++follows;
        // Only view moves that report a changed cell add to ceilings.
        ceilings += cellChanged;
    }
    void CloseBankWindow(CMobile&) override { ++bankCloses; }
    void CloseContainersOutOfReach() override { ++containerCloses; }
    // The body graphic is ignored, so a test changes a step's frame count only by setting
    // walk_.walk or walk_.run.
    void StepValues(uint16_t, int* w, int* r) override {
        *w = walk;
        *r = run;
    }
};

void PutLandFlags(std::vector<uint8_t>& bytes, int id, uint32_t flags) {
    // Land records come in groups of 32, each group opened by a 4-byte header, and the flags are
    // the first four bytes of a record, low byte first. For example, id 0xA8 = 168 sits in group 5
    // at record 8.
    size_t at = size_t(id / 32) * TileData::kLandGroup + 4 + size_t(id % 32) * TileData::kLandRecord;
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(flags >> (8 * i));
}

class WalkTest : public WorldTest {
protected:
    // Loads tile data with the test tiles and land flags, installs the hooks, and points the game
    // connection at sock_, so every request collects in its send buffer.
    void SetUp() override {
        WorldTest::SetUp();
        TileImage image;
        image.item(kFloor, TileFlag::Surface, 0);
        image.item(kStep2, TileFlag::Surface, 2);
        image.item(kStep3, TileFlag::Surface, 3);
        image.item(kDoor, TileFlag::Impassable | TileFlag::Door, 20);
        image.item(kBlock, TileFlag::Impassable, 20);
        image.item(kStairs, TileFlag::Surface | TileFlag::Bridge, 10);
        image.item(kWaterItem, TileFlag::Wet, 0);
        image.item(kGhostGate, TileFlag::Impassable, 20);
        PutLandFlags(image.bytes, kRock, TileFlag::Impassable);
        PutLandFlags(image.bytes, kWater, TileFlag::Wet);
        TileData::Load(image.bytes.data(), image.bytes.size());
        SetWorldHooks(&walk_);
        sock_.plainSendFlag = 1;
        ConnectionList::mainSocket = &sock_;
    }
    void TearDown() override {
        // The connection pointer is cleared before the base teardown, because sock_ is a fixture
        // member and ends with it.
        ConnectionList::mainSocket = nullptr;
        WorldTest::TearDown();
    }

    static CPlayerMobile* P() { return CObjectManager::player; }

    // Every packet the client sent since the last call, cut by the length table.
    std::vector<Bytes> sent() {
        std::vector<Bytes> out;
        const uint8_t* b = sock_.SendBuffer();
        size_t n = sock_.SendLength();
        for (size_t at = sentUpTo_; at < n;) {
            size_t length = PacketTable::kLength[b[at]];
            out.emplace_back(b + at, b + std::min(n, at + length));
            at += length;
        }
        // Moving sentUpTo_ forward means each call returns only packets that no earlier call has
        // returned.
        sentUpTo_ = n;
        return out;
    }

    // Replaces the land of a cell by a flat tile at z.
    static void Land(int x, int y, int z, uint16_t tile = kGround) {
        for (CDrawItem* n = DrawMapThingie::Head(x, y); n;) {
            // The next link is read before Release, so the walk over the cell does not use n after
            // it is released.
            CDrawItem* next = n->cellNext;
            if (n->IsLand() && n->x == x && n->y == y) n->Release();
            n = next;
        }
        (new CLandTile(tile, x, y, z))->AddToDrawList();
    }
    static CObj* Static(uint16_t graphic, int x, int y, int z) {
        CObj* o = CObj::NewStaticObj(graphic);
        o->SetLocation(x, y, z);
        return o;
    }
    // The player stands at (x, y, z) facing a map direction, placed by the server.
    void Place(int x, int y, int z, int direction) {
        // The 0x20 packet places the player. The call to sent() then throws away whatever the
        // client sent in reply, so the next check starts from an empty list.
        send(Packet(0x20).u32(kPlayer).u16(P()->graphic).u8(0).u16(0).u8(0).u16(uint16_t(x)).u16(uint16_t(y)).u16(0)
                 .u8(uint8_t(direction)).u8(uint8_t(z)));
        sent();
    }
    // The byte after the sequence is taken as the player's new notoriety, as the acknowledgement
    // test shows with 6.
    void Ack(int sequence) { send(Packet(0x22).u8(uint8_t(sequence)).u8(1)); }
    // Acknowledges every request waiting and plays the steps to their end.
    void Settle() {
        // Sequences are collected before any acknowledgement is sent, because each Ack can change
        // the queue that q points into.
        int count, started;
        const Walk::QueueEntry* q = Walk::Queue(&count, &started);
        std::vector<int> waiting;
        for (int i = 0; i < count; ++i)
            if (!q[i].confirmed) waiting.push_back(q[i].sequence);
        for (int s : waiting) Ack(s);
        // The comma operator refreshes count before each test of the condition. The guard of 100
        // ticks ends the loop if the queue never drains.
        for (int guard = 0; guard < 100 && (Walk::Queue(&count, &started), count > 0); ++guard) Walk::UpdatePlayerStep();
        sent();
    }
    static int QueueCount() {
        int count, started;
        Walk::Queue(&count, &started);
        return count;
    }
    // A move request is 7 bytes: id 0x02, the direction (with 0x80 added when running), the
    // sequence, and the key high byte first.
    static Bytes WalkBytes(uint8_t direction, uint8_t sequence, uint32_t key) {
        return {0x02, direction, sequence, uint8_t(key >> 24), uint8_t(key >> 16), uint8_t(key >> 8), uint8_t(key)};
    }

    WalkHooks walk_;
    size_t sentUpTo_ = 0;
};

// ---- requests on the wire ----------------------------------------------------------------

TEST_F(WalkTest, FiveQuickRequestsSendFourAndRefuseTheFifth) {
    // The queue takes four unacknowledged steps. Facing east already, each request is a step, so
    // the prediction moves four cells and the fifth request returns 0.
    int results[5];
    for (int& r : results) r = Walk::WalkRequest(kScreenEast, 0);
    EXPECT_EQ(results[0] + results[1] + results[2] + results[3], 4);
    EXPECT_EQ(results[4], 0);
    std::vector<Bytes> packets = sent();
    ASSERT_EQ(packets.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(packets[size_t(i)], WalkBytes(0x02, uint8_t(i), 0)) << i;
    EXPECT_EQ(Walk::Unacknowledged(), 4);
    int x, y, z;
    Walk::PredictedPosition(&x, &y, &z);
    EXPECT_EQ(x, X + 4);
    EXPECT_EQ(y, Y);
    // Every request closed the bank box and the containers out of reach.
    EXPECT_EQ(walk_.bankCloses, 4);
    EXPECT_EQ(walk_.containerCloses, 4);
}

TEST_F(WalkTest, TheRequestCarriesRunningAndTheFirstWalkKey) {
    // Keys come out in the order the cases list them: first the one stored by subcommand 2, then
    // the two from subcommand 1, then 0 once they are used up.
    send(Packet(0xBF).u16(1).u32(0).u32(0xA1B2C3D4).u32(0).u32(0x01020304).u32(0));
    send(Packet(0xBF).u16(2).u32(0x55667788));  // the first empty slot
    struct Case {
        int running;
        bool cursorFar, alwaysRun;
        uint8_t direction;
        uint32_t key;
    } cases[] = {
        {1, false, false, 0x82, 0x55667788},
        {0, true, true, 0x02, 0xA1B2C3D4},  // an explicit walk stays a walk
        {-1, true, false, 0x82, 0x01020304},
        {-1, false, true, 0x82, 0},          // the keys are used up
    };
    uint8_t sequence = 0;
    for (const Case& c : cases) {
        walk_.cursorFar = c.cursorFar;
        Config::AlwaysRun = c.alwaysRun;
        ASSERT_EQ(Walk::WalkRequest(kScreenEast, c.running), 1);
        std::vector<Bytes> packets = sent();
        ASSERT_EQ(packets.size(), 1u);
        EXPECT_EQ(packets[0], WalkBytes(c.direction, sequence++, c.key));
        // Settle empties the queue after each case, so every case sends exactly one request and
        // the sequence counts up by one.
        Settle();
    }
}

TEST_F(WalkTest, NoGameConnectionSendsNothing) {
    // Without a game connection, the request is refused before it takes a queue entry or a
    // sequence number.
    ConnectionList::mainSocket = nullptr;
    EXPECT_EQ(Walk::WalkRequest(kScreenEast, 0), 0);
    EXPECT_EQ(QueueCount(), 0);
    EXPECT_EQ(Walk::NextSequence(), 0);
}

TEST_F(WalkTest, SequenceNumbersSkipZeroAfterTheFirstRound) {
    std::vector<int> sequences;
    // Alternating north and east makes every request a turn, and turns use up sequence numbers
    // too. The numbers run 0 to 255, then wrap to 1, skipping 0 from then on; ResetWalk brings
    // them back to 0.
    for (int i = 0; i < 258; ++i) {
        // Turning back and forth keeps the player in place.
        ASSERT_EQ(Walk::WalkRequest(i % 2 ? kScreenEast : kScreenNorth, 0), 1) << i;
        std::vector<Bytes> packets = sent();
        ASSERT_EQ(packets.size(), 1u);
        sequences.push_back(packets[0][2]);
        Ack(packets[0][2]);
        Walk::UpdatePlayerStep();
    }
    EXPECT_EQ(sequences[0], 0);
    EXPECT_EQ(sequences[1], 1);
    EXPECT_EQ(sequences[255], 255);
    EXPECT_EQ(sequences[256], 1);
    EXPECT_EQ(sequences[257], 2);
    Walk::ResetWalk();
    EXPECT_EQ(Walk::NextSequence(), 0);
}

// ---- where a step lands --------------------------------------------------------------------

TEST_F(WalkTest, ANorthEastStepWithEastBlockedGoesNorth) {
    // The block stops the diagonal, so the request slides to map north. Both packets carry
    // direction byte 0, and the prediction ends one cell north.
    Static(kBlock, X + 1, Y, 0);
    // Facing east, the slide to the north is first a turn...
    ASSERT_EQ(Walk::WalkRequest(kScreenNorthEast, 0), 1);
    // ... and then a step.
    ASSERT_EQ(Walk::WalkRequest(kScreenNorthEast, 0), 1);
    std::vector<Bytes> packets = sent();
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0][1], 0x00);
    EXPECT_EQ(packets[1][1], 0x00);
    int x, y, z;
    Walk::PredictedPosition(&x, &y, &z);
    EXPECT_EQ(x, X);
    EXPECT_EQ(y, Y - 1);
}

TEST_F(WalkTest, ADiagonalStepNeedsBothNeighbours) {
    // The first screen north-east request only turns the player to map direction 1. After it
    // settles, the diagonal step is taken with both neighbour cells open.
    Walk::WalkRequest(kScreenNorthEast, 0);  // turn to map north-east
    Settle();
    ASSERT_EQ(P()->Direction(), 1);
    ASSERT_EQ(Walk::WalkRequest(kScreenNorthEast, 0), 1);
    int x, y, z;
    Walk::PredictedPosition(&x, &y, &z);
    EXPECT_EQ(x, X + 1);
    EXPECT_EQ(y, Y - 1);
}

TEST_F(WalkTest, ClimbingTwoIsAStepAndThreeIsNot) {
    struct Case {
        const char* name;
        bool item;  // an item on the ground rather than raised land
        int height;
        bool steps;
    } cases[] = {
        {"land at 2", false, 2, true},
        {"land at 3", false, 3, false},
        {"a surface of height 2", true, 2, true},
        {"a surface of height 3", true, 3, false},
    };
    // Each case starts from clean ground: ResetWalk empties the queue, sent() drops the request,
    // the item is released, and the land goes back to height 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObj* item = nullptr;
        if (c.item)
            item = Static(c.height == 2 ? kStep2 : kStep3, X + 1, Y, 0);
        else
            Land(X + 1, Y, c.height);
        EXPECT_EQ(Walk::WalkRequest(kScreenEast, 0), c.steps ? 1 : 0);
        int x, y, z;
        Walk::PredictedPosition(&x, &y, &z);
        EXPECT_EQ(x, c.steps ? X + 1 : X);
        EXPECT_EQ(z, c.steps ? c.height : 0);
        Walk::ResetWalk();
        sent();
        if (item) item->Release();
        Land(X + 1, Y, 0);
    }
}

TEST_F(WalkTest, AGhostWalksThroughADoorButNeverOntoImpassableLand) {
    struct Case {
        const char* name;
        uint16_t body;
        bool door;  // a door east, else impassable land
        bool steps;
    } cases[] = {
        {"living, door", 400, true, false},
        {"ghost, door", 402, true, true},
        {"staff body, door", 987, true, true},
        {"living, rock", 400, false, false},
        {"ghost, rock", 403, false, false},
    };
    // The door lets only the body numbers marked steps in the cases through. Impassable land stops
    // every body, ghost or not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        P()->graphic = c.body;
        CObj* door = c.door ? Static(kDoor, X + 1, Y, 0) : nullptr;
        if (!c.door) Land(X + 1, Y, 0, kRock);
        EXPECT_EQ(Walk::WalkRequest(kScreenEast, 0), c.steps ? 1 : 0);
        Walk::ResetWalk();
        sent();
        if (door) door->Release();
        Land(X + 1, Y, 0);
    }
}

TEST_F(WalkTest, AGhostPassesTheListedGraphicsAndMovableItems) {
    Static(kGhostGate, X + 1, Y, 0);
    send(item(0x40000700, kBlock, X, Y + 1));  // a server item light enough to move
    int z;
    // Body 402 can stand on both the listed gate and the movable server item; body 400 is refused
    // by both.
    for (uint16_t body : {400, 402}) {
        P()->graphic = body;
        EXPECT_EQ(Walk::StandingHeight(X + 1, Y, 0, 2, &z), body == 402);
        EXPECT_EQ(Walk::StandingHeight(X, Y + 1, 0, 4, &z), body == 402);
    }
}

TEST_F(WalkTest, MobilesBlockOnTheFirstMapUnlessStaminaIsFull) {
    struct Case {
        const char* name;
        int map;
        int stamina;
        uint16_t body;
        bool steps;
    } cases[] = {
        {"map 0, tired", 0, 50, 400, false},
        {"map 0, full stamina", 0, 100, 400, true},
        {"map 0, a ghost in the way", 0, 50, 402, true},
        {"map 2, tired", 2, 50, 400, true},
    };
    // SetView keeps the view on the player after the map changes. On map 0 the mobile blocks
    // unless stamina is full or its body is the listed ghost; on map 2 it never blocks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapManager::SetMap(c.map);
        MapManager::SetView(X, Y, 0, 0);
        send(mobile(0x78, kMob, c.body, X + 1, Y).u32(0));
        ASSERT_NE(find(kMob), nullptr);
        P()->stamina = c.stamina;
        P()->maxStamina = 100;
        EXPECT_EQ(Walk::WalkRequest(kScreenEast, 0), c.steps ? 1 : 0);
        Walk::ResetWalk();
        sent();
        CObjectManager::DeleteObject(kMob);
    }
}

TEST_F(WalkTest, AStepUnderARaisedFloorStaysOnTheGround) {
    // A floor 20 up leaves head room above the ground; from the ground the step lands on
    // the ground, from the floor on the floor.
    Static(kFloor, X + 1, Y, 20);
    int z;
    ASSERT_TRUE(Walk::StandingHeight(X + 1, Y, 0, 2, &z));
    EXPECT_EQ(z, 0);
    Static(kFloor, X, Y, 20);
    ASSERT_TRUE(Walk::StandingHeight(X + 1, Y, 20, 2, &z));
    EXPECT_EQ(z, 20);
    // A wall at the ground's height blocks.
    Static(kBlock, X + 2, Y, 0);
    EXPECT_FALSE(Walk::StandingHeight(X + 2, Y, 0, 2, &z));
}

TEST_F(WalkTest, StairsAreReachedByTheirFoot) {
    // The step from z 0 is allowed through the foot and lands on the top height, 5.
    Static(kStairs, X + 1, Y, 0);  // a bridge: top 5, foot 0
    int z;
    ASSERT_TRUE(Walk::StandingHeight(X + 1, Y, 0, 2, &z));
    EXPECT_EQ(z, 5);
}

TEST_F(WalkTest, ASwimmerStaysOnWater) {
    // Riding the sea mount: only wet land and wet items carry.
    auto* mount = static_cast<CDynamicObj*>(CObjectManager::CreateObject(0x40000500, 16051, 0));
    Equip(mount, P(), CMobile::kLayerMount);
    Land(X + 1, Y, 0, kWater);
    int z;
    EXPECT_TRUE(Walk::StandingHeight(X + 1, Y, 0, 2, &z));
    EXPECT_FALSE(Walk::StandingHeight(X, Y + 1, 0, 4, &z));
    Static(kWaterItem, X, Y + 1, 0);
    EXPECT_TRUE(Walk::StandingHeight(X, Y + 1, 0, 4, &z));
}

TEST_F(WalkTest, ACellWithMoreObjectsThanTheListHoldsIsRefusedWithoutOverflow) {
    // Three hundred surfaces in one cell are more than the list holds. The cell is refused and the
    // overflow is logged, so the step request returns 0.
    for (int i = 0; i < 300; ++i) Static(kFloor, X + 1, Y, 0);
    int z;
    EXPECT_FALSE(Walk::StandingHeight(X + 1, Y, 0, 2, &z));
    EXPECT_TRUE(logged("holds more than 255 surfaces"));
    EXPECT_EQ(Walk::WalkRequest(kScreenEast, 0), 0);
}

TEST_F(WalkTest, ThePredictionWrapsAtTheWrapLine) {
    // A step east from x 5119 predicts x 0. The map wraps there, and the acknowledgement carries
    // the view and the player across.
    Place(5119, 100, 0, 2);
    ASSERT_EQ(Walk::WalkRequest(kScreenEast, 0), 1);
    int x, y, z;
    Walk::PredictedPosition(&x, &y, &z);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 100);
    // The acknowledgement moves the view across the line and everything with it; the step
    // ends on the far side.
    Settle();
    EXPECT_EQ(MapManager::Centre().x, 0);
    EXPECT_EQ(P()->x, 0);
}

// ---- replies of the server -------------------------------------------------------------------

TEST_F(WalkTest, AnUnknownAcknowledgementResyncsOnceAndBlocksUntilThePlayerIsPlaced) {
    // Five settled requests use sequences 0 to 4, and the next two take 5 and 6. Acknowledgements
    // for 7 and 8 match nothing: the first sends one resync, 0x22 00 00, the second adds no
    // packet, and the queue is emptied.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(Walk::WalkRequest(i % 2 ? kScreenEast : kScreenNorth, 0), 1);
        Settle();
    }
    ASSERT_EQ(Walk::WalkRequest(kScreenEast, 0), 1);  // 5
    ASSERT_EQ(Walk::WalkRequest(kScreenEast, 0), 1);  // 6
    sent();
    Ack(7);
    Ack(8);
    std::vector<Bytes> packets = sent();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0], (Bytes{0x22, 0x00, 0x00}));
    EXPECT_TRUE(Walk::ResyncPending());
    EXPECT_EQ(QueueCount(), 0);
    // While the resync waits, requests, walking towards a point and forced steps are all ignored.
    // Placing the player ends the wait and restarts the sequences at 0.
    EXPECT_EQ(Walk::WalkRequest(kScreenEast, 0), 0);
    EXPECT_EQ(Walk::WalkTowards(kScreenEast, 0), 0);
    send(Packet(0x97).u8(2));  // a forced step is ignored meanwhile
    EXPECT_EQ(QueueCount(), 0);
    Place(X, Y, 0, 2);
    EXPECT_FALSE(Walk::ResyncPending());
    ASSERT_EQ(Walk::WalkRequest(kScreenEast, 0), 1);
    EXPECT_EQ(sent().at(0), WalkBytes(0x02, 0, 0));
}

TEST_F(WalkTest, TheAcknowledgementMovesTheViewAndTakesTheNotoriety) {
    // The acknowledgement comes 200 ms after the request. The latency becomes the mean of that
    // sample and the previous 0, which is 100.
    clock_.Set(5000);
    ASSERT_EQ(Walk::WalkRequest(kScreenEast, 0), 1);
    clock_.Set(5200);
    send(Packet(0x22).u8(0).u8(6));
    EXPECT_EQ(P()->notoriety, 6);
    EXPECT_EQ(MapManager::Centre().x, X + 1);
    EXPECT_EQ(Walk::Unacknowledged(), 0);
    EXPECT_EQ(Walk::Latency(), 100);  // (200 + 0) / 2
    // Confirmed before its animation: the step still plays.
    int count, started;
    const Walk::QueueEntry* q = Walk::Queue(&count, &started);
    ASSERT_EQ(count, 1);
    EXPECT_TRUE(q[0].confirmed);
    // The view moves on the acknowledgement, but the player's x moves only when the step animation
    // ends.
    EXPECT_EQ(P()->x, X);
    Settle();
    EXPECT_EQ(P()->x, X + 1);
    EXPECT_EQ(QueueCount(), 0);
}

TEST_F(WalkTest, AnAnimatedEntryConfirmedOutOfOrderLeavesFromTheHead) {
    ASSERT_EQ(Walk::WalkRequest(kScreenEast, 0), 1);
    ASSERT_EQ(Walk::WalkRequest(kScreenEast, 0), 1);
    sent();
    // Eight ticks start both 4-frame steps, so the player is drawn two cells on. Acknowledging
    // sequence 1 first leaves both entries, since the head still waits; acknowledging 0 then takes
    // both out with no resync.
    for (int i = 0; i < 8; ++i) Walk::UpdatePlayerStep();
    int count, started;
    Walk::Queue(&count, &started);
    ASSERT_EQ(count, 2);
    ASSERT_EQ(started, 2);
    EXPECT_EQ(P()->x, X + 2);
    Ack(1);
    Walk::Queue(&count, &started);
    EXPECT_EQ(count, 2);  // the head still waits
    EXPECT_FALSE(Walk::ResyncPending());
    Ack(0);
    Walk::Queue(&count, &started);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(MapManager::Centre().x, X + 2);
    EXPECT_EQ(Walk::Unacknowledged(), 0);
    EXPECT_TRUE(sent().empty());  // no resync
}

TEST_F(WalkTest, TheUnacknowledgedCountNeverGoesBelowZero) {
    // With nothing waiting, the unacknowledged count stays at 0.
    Ack(3);
    EXPECT_EQ(Walk::Unacknowledged(), 0);
}

TEST_F(WalkTest, ARejectionPutsThePlayerWhereTheServerSays) {
    ASSERT_EQ(Walk::WalkRequest(kScreenEast, 0), 1);
    ASSERT_EQ(Walk::WalkRequest(kScreenEast, 0), 1);
    Walk::UpdatePlayerStep();
    // The rejection's bytes are the sequence, x, y, direction and z, with z as a signed byte so
    // 251 reads as -5. Everything of the walk is reset: queue, count, sequence and drawn offset.
    send(Packet(0x21).u8(1).u16(uint16_t(X - 3)).u16(uint16_t(Y + 2)).u8(4).u8(uint8_t(-5)));
    EXPECT_EQ(P()->x, X - 3);
    EXPECT_EQ(P()->y, Y + 2);
    EXPECT_EQ(P()->z, -5);
    EXPECT_EQ(P()->Direction(), 4);
    EXPECT_EQ(P()->drawnOffsetX, 0);
    EXPECT_EQ(MapManager::Centre().x, X - 3);
    EXPECT_EQ(QueueCount(), 0);
    EXPECT_EQ(Walk::Unacknowledged(), 0);
    EXPECT_EQ(Walk::NextSequence(), 0);
    EXPECT_GT(walk_.ceilings, 0);
}

TEST_F(WalkTest, AForcedStepIsAlreadyConfirmed) {
    // A forced step sends nothing and moves the view at once, but it uses a sequence number, so
    // the next request carries 1.
    send(Packet(0x97).u8(2));
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(Walk::Unacknowledged(), 0);
    EXPECT_EQ(MapManager::Centre().x, X + 1);
    EXPECT_EQ(Walk::NextSequence(), 1);
    // The next request is acknowledged as usual and the count stays true.
    ASSERT_EQ(Walk::WalkRequest(kScreenEast, 0), 1);
    EXPECT_EQ(sent().at(0), WalkBytes(0x02, 1, 0));
    EXPECT_EQ(Walk::Unacknowledged(), 1);
    Ack(1);
    EXPECT_EQ(Walk::Unacknowledged(), 0);
    Settle();
    EXPECT_EQ(P()->x, X + 2);
}

TEST_F(WalkTest, AForcedStepWithAFullQueueResyncs) {
    // Four steps fill the queue, so the forced step cannot be queued and the client sends a resync
    // instead.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(Walk::WalkRequest(kScreenEast, 0), 1);
    sent();
    send(Packet(0x97).u8(2));
    EXPECT_EQ(sent(), (std::vector<Bytes>{{0x22, 0x00, 0x00}}));
    EXPECT_TRUE(Walk::ResyncPending());
}

TEST_F(WalkTest, ThePlayerUpdateResetsTheWalk) {
    ASSERT_EQ(Walk::WalkRequest(kScreenEast, 0), 1);
    Walk::UpdatePlayerStep();
    // A server placement empties the queue, restarts the sequences at 0 and stops the step under
    // way.
    Place(X + 7, Y, 0, 2);
    EXPECT_EQ(QueueCount(), 0);
    EXPECT_EQ(Walk::NextSequence(), 0);
    EXPECT_EQ(P()->stepFramesLeft, 0);
    EXPECT_EQ(P()->x, X + 7);
}

TEST_F(WalkTest, NoWalkingWhileDeadUntilThePlayerIsPlaced) {
    // After this 0x2C packet, requests are refused until the server places the player again.
    send(Packet(0x2C).u8(0));
    EXPECT_EQ(Walk::WalkRequest(kScreenEast, 0), 0);
    Place(X, Y, 0, 2);
    EXPECT_EQ(Walk::WalkRequest(kScreenEast, 0), 1);
}

// ---- the step animation -----------------------------------------------------------------------

TEST_F(WalkTest, TheFootPointMovesHalfwayInHalfTheFrames) {
    // The screen direction is the map direction + 1, so d + 1 asks for a step along map direction
    // d. After 2 of 4 frames the foot point has moved 11 units per unit of (dx - dy) and of (dx +
    // dy), half the 22 of a full step.
    for (int d = 0; d < 8; ++d) {
        SCOPED_TRACE(d);
        Place(X, Y, 0, d);
        int ax0, ay0;
        P()->AnchorPoint(&ax0, &ay0);
        ASSERT_EQ(Walk::WalkRequest(d + 1, 0, false), 1);
        Walk::UpdatePlayerStep();
        Walk::UpdatePlayerStep();  // 2 of 4 frames
        int ax, ay;
        P()->AnchorPoint(&ax, &ay);
        EXPECT_EQ(ax - ax0, 11 * (Walk::kDx[d] - Walk::kDy[d]));
        EXPECT_EQ(ay - ay0, 11 * (Walk::kDx[d] + Walk::kDy[d]));
        EXPECT_EQ(P()->standing, 0);
        Settle();
        P()->AnchorPoint(&ax, &ay);
        EXPECT_EQ(ax - ax0, 22 * (Walk::kDx[d] - Walk::kDy[d]));
        EXPECT_EQ(ay - ay0, 22 * (Walk::kDx[d] + Walk::kDy[d]));
        // The player reads as standing only after one tick with an empty queue.
        Walk::UpdatePlayerStep();
        EXPECT_EQ(P()->standing, 1);
    }
}

TEST_F(WalkTest, RunningAndMountedStepsTakeFewerFrames) {
    struct Case {
        const char* name;
        int running;
        bool mounted;
        int frames;
    } cases[] = {{"walking", 0, false, 4}, {"running", 1, false, 2}, {"mounted walking", 0, true, 2},
                 {"mounted running", 1, true, 1}};
    // Walking takes 4 frames and running 2, and mounting halves each: 2 and 1. Acknowledging first
    // lets the entry leave as soon as its frames end, so the ticks count the frames.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        P()->mounted = c.mounted;
        ASSERT_EQ(Walk::WalkRequest(kScreenEast, c.running), 1);
        int count, started;
        Ack(Walk::Queue(&count, &started)[0].sequence);
        int ticks = 0;
        while (QueueCount() > 0 && ticks < 20) {
            Walk::UpdatePlayerStep();
            ++ticks;
        }
        EXPECT_EQ(ticks, c.frames);
        sent();
    }
}

TEST_F(WalkTest, AZeroStepValueCountsAsOneFrame) {
    walk_.walk = 1;
    walk_.run = 1;
    // Mounted, the walk value 1 halves to 0. The step is played as 1 frame and a dialog box shows
    // the message.
    P()->mounted = 1;  // half of 1 is 0
    ASSERT_EQ(Walk::WalkRequest(kScreenEast, 0), 1);
    Ack(0);
    Walk::UpdatePlayerStep();
    EXPECT_EQ(P()->x, X + 1);
    EXPECT_EQ(QueueCount(), 0);
    ASSERT_EQ(dialogs_.boxes.size(), 1u);
    EXPECT_EQ(dialogs_.boxes[0].text, "MovesPerTile()==0");
}

TEST_F(WalkTest, AFallOfThirtyHurtsAndOfTwentyDoesNot) {
    struct Case {
        int height;
        bool ouch;
        // Walking takes 4 frames, and each full 11 of drop adds 2. A drop of 30 gives 4 + 2 × 2 =
        // 8 and a drop of 20 gives 4 + 1 × 2 = 6.
        int frames;  // walking value + (drop / 11) * 2
    } cases[] = {{30, true, 8}, {20, false, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        Land(X, Y, c.height);
        Place(X, Y, c.height, 2);
        hooks_.texts.clear();
        walk_.texts.clear();
        walk_.sounds.clear();
        ASSERT_EQ(Walk::WalkRequest(kScreenEast, 0), 1);
        int count, started;
        const Walk::QueueEntry* q = Walk::Queue(&count, &started);
        // The entry is marked falling with a target z of 0 as soon as it is queued, before any
        // acknowledgement.
        EXPECT_TRUE(q[0].falling);
        EXPECT_EQ(q[0].z, 0);
        Ack(0);
        int ticks = 0;
        while (QueueCount() > 0 && ticks < 50) {
            Walk::UpdatePlayerStep();
            ++ticks;
        }
        EXPECT_EQ(ticks, c.frames);
        EXPECT_EQ(P()->z, 0);
        bool ouch = std::find(walk_.texts.begin(), walk_.texts.end(), "ouch!") != walk_.texts.end();
        EXPECT_EQ(ouch, c.ouch);
        ASSERT_EQ(walk_.sounds.size(), c.ouch ? 1u : 0u);
        // Only the fall of 30 shows "ouch!" and plays one sound from the range 340 to 344.
        if (c.ouch) {
            EXPECT_GE(walk_.sounds[0], 340);  // an even body
            EXPECT_LE(walk_.sounds[0], 344);
        }
        Land(X, Y, 0);
    }
}

TEST_F(WalkTest, WhileFollowingOnlyConfirmedStepsPlay) {
    P()->following = true;
    P()->followSerial = kMob;
    ASSERT_EQ(Walk::WalkRequest(kScreenEast, 0, false), 1);
    // While following, an unconfirmed step stays at frame 0, and it advances only after its
    // acknowledgement.
    Walk::UpdatePlayerStep();
    int frame, n;
    Walk::StepProgress(&frame, &n);
    EXPECT_EQ(frame, 0);
    Ack(0);
    Walk::UpdatePlayerStep();
    Walk::StepProgress(&frame, &n);
    EXPECT_EQ(frame, 1);
    // Walking by hand ends the following.
    Walk::WalkTowards(kScreenEast, 0);
    EXPECT_FALSE(P()->following);
    EXPECT_NE(std::find(walk_.texts.begin(), walk_.texts.end(), "Stopped following."), walk_.texts.end());
}

TEST_F(WalkTest, MouseAndHeldKeysWaitForTheStepsToStart) {
    // Walking towards a point and a held key (a hold time of 1 << 30) are refused while a queued
    // step has not started. A fresh press with a hold time of 0 is accepted.
    ASSERT_EQ(Walk::WalkTowards(kScreenEast, 0), 1);
    EXPECT_FALSE(Walk::AllStarted());
    EXPECT_EQ(Walk::WalkTowards(kScreenEast, 0), 0);
    EXPECT_EQ(Walk::WalkByKey(kScreenEast, 1u << 30), 0);
    EXPECT_EQ(Walk::WalkByKey(kScreenEast, 0), 1);  // a fresh press always asks
    for (int i = 0; i < 5; ++i) Walk::UpdatePlayerStep();  // the first step ends, the second is under way
    EXPECT_FALSE(Walk::AllStarted());
    EXPECT_EQ(Walk::WalkTowards(kScreenEast, 0), 0);
    // Three more ticks start every queued step, and only then is the held key accepted again.
    for (int i = 0; i < 3; ++i) Walk::UpdatePlayerStep();
    EXPECT_TRUE(Walk::AllStarted());
    EXPECT_EQ(Walk::WalkByKey(kScreenEast, 1u << 30), 1);
}

TEST_F(WalkTest, InWarModeThePlayerTurnsToItsOpponent) {
    // The opponent stands 3 cells west and 3 south, which is south-west: the turn request carries
    // direction 5 in its low three bits.
    send(mobile(0x78, kMob, 400, X - 3, Y + 3).u32(0));
    CObjectManager::lastCombatOpponent = kMob;
    sent();  // the look at the newcomer
    P()->warMode = 1;
    clock_.Set(2000);
    // At 2000 ms no turn is sent yet. At 10000 ms one turn is sent, and the next tick sends
    // nothing more.
    Walk::UpdatePlayerStep();  // nothing requested yet, but 3 s have not passed since the start
    clock_.Set(10000);
    Walk::UpdatePlayerStep();
    std::vector<Bytes> packets = sent();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0][1] & 7, 5);  // south-west
    Walk::UpdatePlayerStep();
    EXPECT_TRUE(sent().empty());  // waits for the acknowledgement and 3 s
}

TEST_F(WalkTest, AStandingPlayerSometimesIdles) {
    // With lastUpdate at 0 and the clock at 100000, an idle action comes up at random within the
    // loop's limit. For body 400 it is action 5 or 6, over 5 frames, and lastUpdate takes the
    // clock's time.
    P()->lastUpdate = 0;
    clock_.Set(100000);
    int ticks = 0;
    while (P()->action < 0 && ticks < 100000) {
        Walk::UpdatePlayerStep();
        ++ticks;
    }
    ASSERT_GE(P()->action, 0);
    EXPECT_TRUE(P()->action == 5 || P()->action == 6);  // body 400
    EXPECT_EQ(P()->actionFrames, 5);
    EXPECT_EQ(uint32_t(P()->lastUpdate), 100000u);
    // With more than 20 mobiles nobody idles.
    P()->action = -1;
    P()->lastUpdate = 0;
    // Twenty more mobiles added to the world stop idling: 20000 ticks leave the action below 0.
    for (uint32_t i = 0; i < 20; ++i) send(mobile(0x78, kMob + i, 400, X + 1 + int(i % 5), Y + 2).u32(0));
    for (int i = 0; i < 20000; ++i) Walk::UpdatePlayerStep();
    EXPECT_LT(P()->action, 0);
}

TEST_F(WalkTest, ThePlayerDoesNotIdleRightAfterEnteringTheWorld) {
    // Long after the program started, the idle time counts from the entry.
    clock_.Set(5000000);
    // Entering the world at 5000000 ms starts the idle time from there, so 5000 ticks bring no
    // idle. Once the clock is 15001 ms past the entry, an idle action can start.
    CObjectManager::EnterWorld(kPlayer, 400, kPlayerX, kPlayerY, 0, 2);
    for (int i = 0; i < 5000; ++i) Walk::UpdatePlayerStep();
    EXPECT_LT(P()->action, 0);
    clock_.Set(5000000 + 15001);
    int ticks = 0;
    while (P()->action < 0 && ticks < 100000) {
        Walk::UpdatePlayerStep();
        ++ticks;
    }
    EXPECT_GE(P()->action, 0);
}

// ---- heights at a point of a cell ---------------------------------------------------------------

TEST(WalkGetZVal, CentreEdgesCornersAndTheMeanBetween) {
    // Offset 0 gives the centre: the mean of c0 and c2 when flat, otherwise of c1 and c3. Offset 2
    // with an odd direction gives a corner (1 is c1, 3 is c2, 5 is c3, 7 is c0), and with an even
    // direction the mean of its two corners. Offset 1 gives the mean of the centre and the
    // offset-2 value.
    const int c[4] = {0, 10, 20, -7};
    struct Case {
        bool flat;
        int offset, direction, expected;
    } cases[] = {
        {true, 0, 3, 10},     // (0 + 20) >> 1
        {false, 0, 3, 1},     // (10 - 7) >> 1
        {true, 2, 0, 5},      // (c0 + c1) >> 1
        {true, 2, 1, 10},     // c1
        {true, 2, 4, 6},      // (20 - 7) >> 1
        {true, 2, 6, -4},     // (-7 + 0) >> 1, an arithmetic shift
        {true, 2, 7, 0},      // c0
        {true, 1, 3, 15},     // (10 + 20) >> 1
        {false, 1, 5, -3},    // (1 - 7) >> 1
    };
    for (const Case& k : cases) EXPECT_EQ(Walk::GetZVal(c, k.flat, k.offset, k.direction), k.expected);
}

TEST_F(WalkTest, BadGetZValArgumentsAreReportedOnceAndGiveTheCentre) {
    // An offset outside 0 to 2, or a direction outside 0 to 7, returns the flat centre, (4 + 8) >>
    // 1 = 6. Each kind of error is traced once, however often it happens, and no dialog box is
    // shown.
    platform::CapturedDialogs& dialogs = dialogs_;
    const int c[4] = {4, 0, 8, 0};
    EXPECT_EQ(Walk::GetZVal(c, true, 3, 0), 6);
    EXPECT_EQ(Walk::GetZVal(c, true, -1, 0), 6);
    EXPECT_EQ(Walk::GetZVal(c, true, 1, 8), 6);
    EXPECT_EQ(Walk::GetZVal(c, true, 1, 9), 6);
    int offsetLines = 0, directionLines = 0;
    for (const std::string& line : dialogs.trace) {
        offsetLines += line.find("theOffset not between 0 and 2") != std::string::npos;
        directionLines += line.find("theDir not between 0 and 7") != std::string::npos;
    }
    EXPECT_EQ(offsetLines, 1);
    EXPECT_EQ(directionLines, 1);
    EXPECT_TRUE(dialogs.boxes.empty());
}

}  // namespace
