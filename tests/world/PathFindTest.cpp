// The path search on small maps laid out in the test (flat land where a cell is open,
// nothing where it is not), with the paths worked out by hand from the rules: the
// expansion order and the tie rule, the diagonal rule, the limits, the goal modes and
// heights; the path walk's requests; the requesters and the path-find packet's counter;
// and the mends: nodes released, no height outside the map, 0x20 and 0x21 ending a walk.
#include <array>
#include <set>
#include <utility>

#include "net/ConnectionList.h"
#include "world/PathFind.h"
#include "world/Walk.h"

#include "WorldTestEnv.h"

namespace {

using namespace worldtest;
using Bytes = std::vector<uint8_t>;

constexpr int X = kPlayerX, Y = kPlayerY;
constexpr uint16_t kGround = 0x0003;

struct Cell {
    int x, y;
    bool operator<(const Cell& o) const { return std::pair(x, y) < std::pair(o.x, o.y); }
    bool operator==(const Cell& o) const { return x == o.x && y == o.y; }
};

struct PathHooks : RecordingHooks {
    std::vector<std::string> system;
    void SystemText(const char* text, uint16_t) override { system.push_back(text); }
};

class PathFindTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        SetWorldHooks(&hooks_);
        sock_.plainSendFlag = 1;
        ConnectionList::mainSocket = &sock_;
        ClearLand();
        PathManager::startup();
        PathManager::RegisterPackets();
    }
    void TearDown() override {
        PathManager::shutdown();
        ClearLand();
        ConnectionList::mainSocket = nullptr;
        WorldTest::TearDown();
    }

    // The land of these maps is this test's own: none is left for the next one.
    static void ClearLand() {
        for (auto& row : DrawMapThingie::table)
            for (CDrawItem*& head : row)
                for (CDrawItem* n = head; n;) {
                    CDrawItem* next = n->cellNext;
                    if (n->IsLand()) n->Release();
                    n = next;
                }
    }
    static CPlayerMobile* P() { return CObjectManager::player; }

    // Flat land at z on the cells (relative to the player's cell).
    static void Open(std::initializer_list<Cell> cells, int z = 0) {
        for (const Cell& c : cells) (new CLandTile(kGround, X + c.x, Y + c.y, z))->AddToDrawList();
    }
    static void OpenRect(int x0, int y0, int x1, int y1, int z = 0) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) (new CLandTile(kGround, X + x, Y + y, z))->AddToDrawList();
    }

    // The found node's route from the start, relative to the player's cell.
    static std::vector<Cell> Route(const PathNode* found) {
        std::vector<Cell> out;
        for (const PathNode* n = found; n; n = n->parent) out.insert(out.begin(), Cell{n->x - X, n->y - Y});
        return out;
    }
    static PathNode* Find(int gx, int gy, int gz, int limit, int near, int sz = 0) {
        return PathManager::FindPath(X, Y, sz, X + gx, Y + gy, gz, limit, near);
    }

    std::vector<Bytes> sent() {
        std::vector<Bytes> out;
        const uint8_t* b = sock_.SendBuffer();
        size_t n = sock_.SendLength();
        for (size_t at = sentUpTo_; at < n;) {
            size_t length = PacketTable::kLength[b[at]];
            out.emplace_back(b + at, b + std::min(n, at + length));
            at += length;
        }
        sentUpTo_ = n;
        return out;
    }
    void Ack(int sequence) { send(Packet(0x22).u8(uint8_t(sequence)).u8(1)); }
    void AckAll() {
        int count, started;
        const Walk::QueueEntry* q = Walk::Queue(&count, &started);
        std::vector<int> waiting;
        for (int i = 0; i < count; ++i)
            if (!q[i].confirmed) waiting.push_back(q[i].sequence);
        for (int s : waiting) Ack(s);
    }
    // The path-find packet, from its layout: id, then x, y and z as 16-bit big-endian words.
    void PathFind(uint16_t x, uint16_t y, uint16_t z) {
        Bytes b = {0x38, uint8_t(x >> 8), uint8_t(x), uint8_t(y >> 8), uint8_t(y), uint8_t(z >> 8), uint8_t(z)};
        PacketManager::Handle(sock_, b.data(), b.size());
    }
    // Walk requests in the sent bytes: their map directions.
    std::vector<int> RequestedDirections() {
        std::vector<int> out;
        for (const Bytes& p : sent())
            if (p[0] == 0x02) out.push_back(p[1] & 7);
        return out;
    }

    PathHooks hooks_;
    size_t sentUpTo_ = 0;
};

// ---- the search ------------------------------------------------------------------------------

// Two corridors round a blocked cell, alike on both sides. From the start (0, 0) the cells
// west and east have the same total (1 + sqrt 5); the west one, offered later, goes first
// in the open list and is taken first, so the route goes west: (-1, 0), (-1, -1), (-1, -2),
// then east into the goal (0, -2). Seven expansions: start, W, E, (1, -1), (-1, -1),
// (-1, -2), the goal. The diagonal (1, -1) to (0, -2) would cut the corner of (0, -1).
TEST_F(PathFindTest, AmongEqualTotalsTheLaterOfferIsTakenFirst) {
    Open({{0, 0}, {-1, 0}, {1, 0}, {-1, -1}, {1, -1}, {-1, -2}, {1, -2}, {0, -2}});
    PathNode* found = Find(0, -2, 0, 500, 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Route(found), (std::vector<Cell>{{0, 0}, {-1, 0}, {-1, -1}, {-1, -2}, {0, -2}}));
    EXPECT_EQ(PathManager::Expansions(), 7);
    EXPECT_EQ(found->steps, 4.0f);
    EXPECT_EQ(found->estimate, 0.0f);
    // The east corridor's head is still open, behind the goal's equal total.
    const std::vector<const PathNode*> list = PathManager::OpenList();
    ASSERT_EQ(list.size(), 1u);
    const PathNode* open = list[0];
    EXPECT_EQ(open->x - X, 1);
    EXPECT_EQ(open->y - Y, -2);
    EXPECT_EQ(open->total, 4.0f);
}

TEST_F(PathFindTest, TheLimitCountsExpansionsAndFailsAboveIt) {
    Open({{0, 0}, {-1, 0}, {1, 0}, {-1, -1}, {1, -1}, {-1, -2}, {1, -2}, {0, -2}});
    EXPECT_NE(Find(0, -2, 0, 7, 0), nullptr);
    EXPECT_EQ(Find(0, -2, 0, 6, 0), nullptr);
    EXPECT_EQ(PathManager::Expansions(), 7);  // the seventh node taken is above the limit
}

// On one straight step east of flat ground: the estimate and the steps of the found node,
// and the first expansion's successors in the order of their totals.
TEST_F(PathFindTest, AStraightGoalOnFlatGroundIsTwoNodes) {
    OpenRect(-2, -2, 2, 2);
    PathNode* found = Find(1, 0, 0, 500, 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Route(found), (std::vector<Cell>{{0, 0}, {1, 0}}));
    EXPECT_EQ(PathManager::Expansions(), 2);
    // What stays open: the start's other successors in ascending totals, SE and NE (1 + 1)
    // before S and N (1 + sqrt 2), W (1 + 2), NW and SW (1 + sqrt 5), the later offered first
    // among equals.
    std::vector<Cell> order;
    for (const PathNode* n : PathManager::OpenList()) order.push_back({n->x - X, n->y - Y});
    EXPECT_EQ(order, (std::vector<Cell>{{1, 1}, {1, -1}, {0, 1}, {0, -1}, {-1, 0}, {-1, -1}, {-1, 1}}));
}

// A diagonal whose two straight neighbours are blocked is never taken: the route goes round
// (six straight steps); with a limit too small for that, the search fails.
TEST_F(PathFindTest, ADiagonalNeverCutsACorner) {
    Open({{0, 0}, {1, -1}, {-1, 0}, {-1, -1}, {-1, -2}, {0, -2}, {1, -2}});
    PathNode* found = Find(1, -1, 0, 500, 0);
    ASSERT_NE(found, nullptr);
    std::vector<Cell> route = Route(found);
    EXPECT_EQ(route, (std::vector<Cell>{{0, 0}, {-1, 0}, {-1, -1}, {-1, -2}, {0, -2}, {1, -2}, {1, -1}}));
    const int needed = PathManager::Expansions();
    EXPECT_EQ(Find(1, -1, 0, needed - 1, 0), nullptr);
    // One open neighbour is not enough either.
    Open({{1, 0}});
    found = Find(1, -1, 0, 500, 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Route(found).size(), 3u);  // (0,0), (1,0), (1,-1): straight steps only
}

// Near 1 takes a cell next to a goal that cannot be entered; near 0 does not.
TEST_F(PathFindTest, NearOneStopsNextToABlockedGoal) {
    Open({{0, 0}, {1, 0}, {2, 0}});
    EXPECT_EQ(Find(3, 0, 0, 500, 0), nullptr);
    PathNode* found = Find(3, 0, 0, 500, 1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Route(found), (std::vector<Cell>{{0, 0}, {1, 0}, {2, 0}}));
}

// The goal's height must lie within 8: a goal 9 above flat ground fails once the limit is
// used up; 8 above is met.
TEST_F(PathFindTest, AGoalHeightOutOfReachFailsAfterTheLimit) {
    OpenRect(-6, -6, 6, 6);
    EXPECT_EQ(Find(3, 0, 9, 50, 0), nullptr);
    EXPECT_EQ(PathManager::Expansions(), 51);
    PathNode* found = Find(3, 0, 8, 50, 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Route(found).size(), 4u);
}

// Nodes are told apart by height: the same cell reached at a raised height gives its own
// node, and a rise of more than the step-up cannot be entered at all.
TEST_F(PathFindTest, ARiseTooHighIsNotEntered) {
    Open({{0, 0}, {1, 0}});
    Open({{2, 0}}, 12);
    EXPECT_EQ(Find(2, 0, 12, 500, 0), nullptr);
    EXPECT_EQ(Find(2, 0, 0, 500, 0), nullptr);
}

TEST_F(PathFindTest, NoSearchGoesAbove5000Expansions) {
    OpenRect(-38, -38, 38, 38);  // 5929 cells
    EXPECT_EQ(Find(0, 0, 100, 100000, 0), nullptr);
    EXPECT_EQ(PathManager::Expansions(), 5001);
}

TEST_F(PathFindTest, AStartThatMeetsTheGoalIsReturnedAtOnce) {
    Open({{0, 0}});
    PathNode* found = Find(1, 1, 5, 500, 1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(PathManager::Expansions(), 1);
    EXPECT_EQ(found->parent, nullptr);
    // Its walk ends at once without a request.
    PathManager::BeginPathWalk(found);
    EXPECT_TRUE(PathManager::PathWalkActive());
    PathManager::WalkStep();
    EXPECT_FALSE(PathManager::PathWalkActive());
    EXPECT_TRUE(RequestedDirections().empty());
}

// ---- the mends -------------------------------------------------------------------------------

TEST_F(PathFindTest, AFailedSearchReleasesItsNodes) {
    Open({{0, 0}, {1, 0}});
    ASSERT_EQ(Find(5, 0, 0, 500, 0), nullptr);
    EXPECT_EQ(PathManager::FindNode(X, Y, 0), nullptr);
    EXPECT_TRUE(PathManager::OpenList().empty());
}

TEST_F(PathFindTest, BeginningAWalkKeepsThePathAndReleasesTheSearch) {
    OpenRect(-2, -2, 3, 2);
    PathNode* found = Find(3, 0, 0, 500, 0);
    ASSERT_NE(found, nullptr);
    PathManager::BeginPathWalk(found);
    EXPECT_EQ(PathManager::FindNode(X, Y, 0), nullptr);
    int count, current;
    const PathManager::WalkNode* nodes = PathManager::WalkNodes(&count, &current);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(current, 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(nodes[i].x, X + i);
    EXPECT_EQ(nodes[0].facing, 2);  // the player entered facing east
}

// In the wrapping part of the map the walking code takes a cell on one side of the wrap
// line for its twin on the other; the search has no cells outside the map.
TEST_F(PathFindTest, CellsOutsideTheMapHaveNoHeight) {
    const int W = MapManager::wrapWidth();
    ASSERT_GT(W, 0);
    ASSERT_LT(X, W);
    (new CLandTile(kGround, 0, Y, 0))->AddToDrawList();
    (new CLandTile(kGround, W - 1, Y, 0))->AddToDrawList();  // the twin of (-1, Y)
    int h;
    ASSERT_TRUE(Walk::StandingHeight(-1, Y, 0, 6, &h));  // the walking code's own view
    EXPECT_EQ(PathManager::FindPath(0, Y, 0, -2, Y, 0, 500, 1), nullptr);
}

TEST_F(PathFindTest, APlacementOrARejectionEndsTheWalk) {
    OpenRect(-1, -1, 5, 1);
    for (int packet : {0x20, 0x21}) {
        PathManager::BeginPathWalk(Find(4, 0, 0, 500, 0));
        ASSERT_TRUE(PathManager::PathWalkActive());
        if (packet == 0x20)
            send(Packet(0x20).u32(kPlayer).u16(P()->graphic).u8(0).u16(0).u8(0).u16(uint16_t(X)).u16(uint16_t(Y)).u16(0)
                     .u8(2).u8(0));
        else
            send(Packet(0x21).u8(0).u16(uint16_t(X)).u16(uint16_t(Y)).u8(2).u8(0));
        EXPECT_FALSE(PathManager::PathWalkActive()) << packet;
        PathManager::WalkStep();
        EXPECT_TRUE(RequestedDirections().empty()) << packet;
    }
}

// ---- the walk --------------------------------------------------------------------------------

// Facing north, a path east: a turn first, then the steps; never more than three awaiting
// the server, and none lost while the queue is full of steps still animating.
TEST_F(PathFindTest, TheWalkTurnsThenStepsWithAtMostThreeAwaited) {
    OpenRect(-1, 0, 7, 0);
    send(Packet(0x20).u32(kPlayer).u16(P()->graphic).u8(0).u16(0).u8(0).u16(uint16_t(X)).u16(uint16_t(Y)).u16(0)
             .u8(0).u8(0));
    sent();
    PathManager::BeginPathWalk(Find(6, 0, 0, 500, 0));
    for (int i = 0; i < 5; ++i) PathManager::WalkStep();
    EXPECT_EQ(Walk::Unacknowledged(), 3);
    int count, started;
    const Walk::QueueEntry* q = Walk::Queue(&count, &started);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(q[0].facing, 0);  // the turn
    EXPECT_EQ(q[1].facing, 2);
    EXPECT_EQ(RequestedDirections(), (std::vector<int>{2, 2, 2}));
    // Acknowledged at once but not yet animated: the queue fills to four and the walker
    // waits for room instead of skipping nodes.
    for (int frame = 0; frame < 200 && PathManager::PathWalkActive(); ++frame) {
        PathManager::WalkStep();
        AckAll();
        if (frame % 3 == 0) Walk::UpdatePlayerStep();
    }
    EXPECT_FALSE(PathManager::PathWalkActive());
    EXPECT_EQ(RequestedDirections(), (std::vector<int>{2, 2, 2, 2}));
    int x, y, z;
    Walk::PredictedPosition(&x, &y, &z);
    EXPECT_EQ(x, X + 6);
    EXPECT_EQ(y, Y);
}

// ---- the requesters --------------------------------------------------------------------------

TEST_F(PathFindTest, TheGameAreaTriesTheGoalThenNextToIt) {
    Open({{0, 0}, {1, 0}, {2, 0}});
    EXPECT_TRUE(PathManager::RequestFromGameArea(X + 3, Y, 0));  // (3, 0) cannot be entered
    EXPECT_EQ(hooks_.texts, (std::vector<std::string>{"Pathfinding!"}));
    EXPECT_TRUE(PathManager::PathWalkActive());
    // Refused while the walk goes on.
    EXPECT_FALSE(PathManager::RequestFromGameArea(X + 1, Y, 0));
    PathManager::EndPathWalk();
    hooks_.texts.clear();
    EXPECT_FALSE(PathManager::RequestFromGameArea(X + 5, Y, 0));
    EXPECT_EQ(hooks_.texts, (std::vector<std::string>{"Can't get there"}));
    Config::AllowPathfind = false;
    hooks_.texts.clear();
    EXPECT_FALSE(PathManager::RequestFromGameArea(X + 2, Y, 0));
    EXPECT_TRUE(hooks_.texts.empty());
}

TEST_F(PathFindTest, FollowingSearchesTowardsTheMobilesNewestPlace) {
    OpenRect(-1, -1, 8, 1);
    send(mobile(0x78, 0x300, 400, X + 3, Y, 0, 2).u32(0));
    send(Packet(0x15).u32(kPlayer).u32(0x300));
    hooks_.texts.clear();
    // It moves on (queued) to (7, 0), more than three from the view centre.
    send(mobile(0x77, 0x300, 400, X + 7, Y, 0, 2));
    CMobile* m = static_cast<CMobile*>(find(0x300));
    ASSERT_NE(m, nullptr);
    PathManager::RequestFollow(*m);
    ASSERT_TRUE(PathManager::PathWalkActive());
    int count, current;
    const PathManager::WalkNode* nodes = PathManager::WalkNodes(&count, &current);
    EXPECT_EQ(nodes[count - 1].x, X + 6);  // within one of it
    EXPECT_TRUE(hooks_.system.empty());
    // Out of reach: the text, and no walk.
    send(mobile(0x77, 0x300, 400, X + 7, Y + 5, 0, 2));
    PathManager::RequestFollow(*m);
    EXPECT_FALSE(PathManager::PathWalkActive());
    EXPECT_EQ(hooks_.system, (std::vector<std::string>{"Can't get there (follow)"}));
}

// The 19th path-find packet after start-up is the first acted on, then every 19th; the
// height is a signed 16-bit value.
TEST_F(PathFindTest, ThePathFindPacketActsOnEvery19th) {
    OpenRect(-1, -1, 5, 1);
    for (int i = 0; i < 18; ++i) PathFind(uint16_t(X + 4), uint16_t(Y), 0);
    EXPECT_TRUE(hooks_.texts.empty());
    EXPECT_FALSE(PathManager::PathWalkActive());
    PathFind(uint16_t(X + 4), uint16_t(Y), 0xFFFE);
    const std::string goal = std::to_string(X + 4) + " " + std::to_string(Y) + " -2";
    EXPECT_EQ(hooks_.texts, (std::vector<std::string>{
                                goal, "Pathfinding to " + std::to_string(X + 4) + ", " + std::to_string(Y) + ", -2."}));
    EXPECT_TRUE(PathManager::PathWalkActive());
    hooks_.texts.clear();
    // The 20th to 37th do nothing; the 38th acts (and fails quietly: nothing there).
    for (int i = 0; i < 18; ++i) PathFind(uint16_t(X + 40), uint16_t(Y), 0);
    EXPECT_TRUE(hooks_.texts.empty());
    PathFind(uint16_t(X + 40), uint16_t(Y), 0);
    EXPECT_EQ(hooks_.texts, (std::vector<std::string>{std::to_string(X + 40) + " " + std::to_string(Y) + " 0"}));
    // A failed search leaves the walk it did not replace.
    EXPECT_TRUE(PathManager::PathWalkActive());
}

}  // namespace
