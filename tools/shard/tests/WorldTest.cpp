// The scenario world: its parser, the walk pattern, what is sent after the login
// confirmation and in which order, the ticks that follow, and the status requests.
#include "ServerPackets.h"
#include "ShardTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace shardtest {
namespace {

using shard::ParseScenario;
using shard::Scenario;

constexpr const char* kSmallWorld =
    "wounds 3 0 1\n"
    "wear 7 0x0F61 1\n"
    "carry 8 0x0E76 10 20\n"
    "carry 9 0x0EED 30 40 amount=35 in=8\n"
    "carry 10 0x0EED 50 60 amount=7\n"
    "ground 0x4F000001 0x0EED 130 132 0 amount=500\n"
    "ground 0x4F000002 0x0E76 126 130 -2 hue=0x0090\n"
    "mobile 0x100001 1 122 126 0 Grey_Hound walk=2 notoriety=3\n"
    "mobile 0x100002 400 125 134 0 Guard\n"
    "equip 0x100002 0x4F000101 0x1517 5 hue=0x0035\n"
    "equip 0x100002 0x4F000102 0x0F61 1\n"
    "mobile 0x100003 401 131 129 0 Mara leave=2\n"
    "mobile 0x100004 1 133 128 0 Stray arrive=1\n"
    "light 12 at=2\n"
    "season 1 at=2\n";

// Parses the built-in scenario text and checks that it has at least one of each kind of entry the
// other tests and the client session depend on, and that every position in it stays within view
// range.
TEST(Scenario, TheBuiltInWorldHoldsWhatTheTestsNeed) {
    Scenario world;
    std::string error;
    ASSERT_TRUE(ParseScenario(shard::DefaultScenarioText(), world, error)) << error;
    int walkers = 0, leaving = 0, arriving = 0, dressed = 0;
    for (const auto& m : world.mobiles) {
        // A walker counts only if it is present from entry (arriveTick 0). A mobile that arrives
        // later still adds to the arriving count.
        walkers += m.walk > 0 && m.arriveTick == 0;
        leaving += m.leaveTick > 0;
        arriving += m.arriveTick > 0;
        // Dressed means body 400 or 401 with three or more equipment entries.
        dressed += (m.body == 400 || m.body == 401) && m.equipment.size() >= 3;
    }
    EXPECT_GE(walkers, 2);
    EXPECT_GE(leaving, 1);
    EXPECT_GE(arriving, 1);
    EXPECT_GE(dressed, 1);
    bool nested = false, stacked = false, hued = false;
    for (const auto& c : world.carried) nested |= c.container != 0;
    // The comma operator runs both |= updates for every ground item.
    for (const auto& g : world.ground) stacked |= g.amount > 1, hued |= g.hue != 0;
    EXPECT_TRUE(nested && stacked && hued);
    // Everything stays within the client's view range (18 cells) of the start square, or
    // the client lets it go.
    auto near = [](int x, int y) { return std::abs(x - 128) <= 18 && std::abs(y - 132) <= 18; };
    for (const auto& g : world.ground) EXPECT_TRUE(near(g.x, g.y)) << std::hex << g.serial;
    // Both the mobile's start corner and the opposite corner of its walk square (x + walk, y +
    // walk) must be in range, because walkers stay inside that square.
    for (const auto& m : world.mobiles)
        EXPECT_TRUE(near(m.x, m.y) && near(m.x + m.walk, m.y + m.walk)) << m.name;
}

// Indexes follow file order: carried[1] is item 9 (amount=35, in=8), ground[1] is the hued item,
// and mobiles[1] is the guard.
TEST(Scenario, FieldsAndOptionsAreRead) {
    Scenario w;
    std::string error;
    ASSERT_TRUE(ParseScenario(kSmallWorld, w, error)) << error;
    // The first field of the "wounds" line.
    EXPECT_EQ(w.woundHits, 3);
    ASSERT_EQ(w.carried.size(), 3u);
    EXPECT_EQ(w.carried[1].container, 8u);
    EXPECT_EQ(w.carried[1].amount, 35);
    ASSERT_EQ(w.ground.size(), 2u);
    // A negative z is accepted.
    EXPECT_EQ(w.ground[1].z, -2);
    // Option values written as 0x... are read as hex, so hue=0x0090 becomes 0x90.
    EXPECT_EQ(w.ground[1].hue, 0x90);
    ASSERT_EQ(w.mobiles.size(), 4u);
    // Underscores in a mobile name are read as spaces.
    EXPECT_EQ(w.mobiles[0].name, "Grey Hound");
    EXPECT_EQ(w.mobiles[0].notoriety, 3);
    ASSERT_EQ(w.mobiles[1].equipment.size(), 2u);
    EXPECT_EQ(w.mobiles[1].equipment[0].hue, 0x35);
    EXPECT_EQ(w.mobiles[2].leaveTick, 2);
    EXPECT_EQ(w.mobiles[3].arriveTick, 1);
    // The "light" and "season" lines become events, kept in file order.
    ASSERT_EQ(w.events.size(), 2u);
    EXPECT_EQ(w.events[1].kind, shard::ScenarioEvent::Season);
}

// One refused scenario line and the exact error text the parser must give for it.
struct BadLine {
    const char* text;
    const char* error;
};

class ScenarioRefusal : public ::testing::TestWithParam<BadLine> {};

TEST_P(ScenarioRefusal, NamesTheLineAndTheFault) {
    Scenario w;
    std::string error;
    std::string text = std::string("# a comment\nground 0x4F000001 0x0EED 130 132 0\n") + GetParam().text + "\n";
    EXPECT_FALSE(ParseScenario(text, w, error));
    EXPECT_EQ(error, GetParam().error);
    EXPECT_TRUE(w.ground.empty());
}

// The multi cases cover move without a comma, move without at, and a move that would carry x from
// 0 to -1.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScenarioRefusal,
    ::testing::Values(
        BadLine{"tree 1 2 3", "line 3: unknown keyword 'tree'"},
        BadLine{"ground 0x4F000002 0x0EED 130 132", "line 3: 'ground' takes 5 fields, not 4"},
        BadLine{"ground 0x4F000002 0x0EED 13x 132 0", "line 3: x '13x' is not a number"},
        BadLine{"ground 0x4F000001 0x0EED 1 1 0", "line 3: serial 0x4F000001 is used twice"},
        BadLine{"ground 0x00000005 0x0EED 1 1 0", "line 3: item serial 0x00000005 is outside 1073741825-2147483647"},
        BadLine{"ground 0x4F000002 0x0EED 1 1 0 colour=3", "line 3: 'ground' has no option 'colour'"},
        BadLine{"mobile 0x4F000009 1 1 1 0 Bad", "line 3: mobile serial 0x4F000009 is outside 1-1073741823"},
        BadLine{"mobile 9 1 1 1 0 Bad arrive=4 leave=4", "line 3: a mobile must leave after it arrives"},
        BadLine{"equip 9 0x4F000003 0x1517 5", "line 3: mobile 9 is not on an earlier line"},
        BadLine{"wear 7 0x0E75 21", "line 3: layer 21 holds a starting item"},
        BadLine{"carry 6 0x0EED 1 1", "line 3: item number 6 is outside 7-15"},
        BadLine{"carry 7 0x0EED 1 1 in=9", "line 3: container 9 is not an item carried on an earlier line"},
        BadLine{"season 5", "line 3: season 5 is outside 0-4"},
        BadLine{"sealed 12", "line 3: item 12 is not carried on an earlier line"},
        BadLine{"ghost 1", "line 3: 'ghost' takes 0 fields, not 1"},
        BadLine{"multi 0x40000200 0x4000 1 1 0", "line 3: multi id 0x4000 is outside 0-16383"},
        BadLine{"multi 0x40000200 0 1 1 0 move=1 at=5", "line 3: 'multi' moves with move=DX,DY and at=MS inside the map"},
        BadLine{"multi 0x40000200 0 1 1 0 move=1,0", "line 3: 'multi' moves with move=DX,DY and at=MS inside the map"},
        BadLine{"multi 0x40000200 0 0 1 0 move=-1,0 at=5", "line 3: 'multi' moves with move=DX,DY and at=MS inside the map"}));

// "ghost" takes no fields. "sealed" must name a number carried on an earlier line, as item 9 is
// here.
TEST(Scenario, AGhostAndASealedContainerAreRead) {
    Scenario w;
    std::string error;
    ASSERT_TRUE(ParseScenario("carry 9 0x0E76 1 1\nsealed 9\nghost\n", w, error)) << error;
    EXPECT_TRUE(w.ghost);
    EXPECT_EQ(w.sealedNumbers, std::vector<uint32_t>{9});
}

// The multi's id 2 is stored as ground graphic 0x4002. Its move=1,-2 turns into one Move message
// at (133+1, 132-2) = (134, 130), with z 5 unchanged and at=3000 kept as milliseconds.
TEST(Scenario, AMultiIsAGroundItemOfItsGraphicMovedLater) {
    Scenario w;
    std::string error;
    ASSERT_TRUE(ParseScenario("multi 0x40000200 2 133 132 5 move=1,-2 at=3000\n", w, error)) << error;
    ASSERT_EQ(w.ground.size(), 1u);
    EXPECT_EQ(w.ground[0].graphic, 0x4002);
    EXPECT_EQ(w.ground[0].x, 133);
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_EQ(w.messages[0].kind, shard::ScenarioMessage::Move);
    EXPECT_EQ(w.messages[0].x, 134);
    EXPECT_EQ(w.messages[0].y, 130);
    EXPECT_EQ(w.messages[0].z, 5);
    EXPECT_EQ(w.messages[0].atMs, 3000);
}

TEST(Scenario, WalkersGoRoundTheirSquareOneCellAtATime) {
    // The side lengths include the smallest square and a long one.
    for (int side : {1, 2, 3, 10}) {
        shard::ScenarioMobile m;
        m.x = 100, m.y = 200, m.walk = side;
        // Step 0 is the mobile's own cell, the square's corner.
        shard::WalkPoint last = shard::WalkPosition(m, 0);
        EXPECT_EQ(last.x, 100);
        EXPECT_EQ(last.y, 200);
        // The test expects 12*side steps to be whole laps, so the walker ends back on its start
        // cell.
        for (int step = 1; step <= 12 * side; ++step) {
            shard::WalkPoint p = shard::WalkPosition(m, step);
            EXPECT_GE(p.x, m.x) << side << " " << step;
            EXPECT_LE(p.x, m.x + side);
            EXPECT_GE(p.y, m.y);
            EXPECT_LE(p.y, m.y + side);
            // One cell, in the direction the packet names.
            static constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1}, kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
            // Each step moves exactly the one cell that its direction names, never more and never
            // a jump.
            EXPECT_EQ(p.x - last.x, kDx[p.direction]) << side << " " << step;
            EXPECT_EQ(p.y - last.y, kDy[p.direction]) << side << " " << step;
            last = p;
        }
        EXPECT_EQ(last.x, 100);  // whole laps end where they began
        EXPECT_EQ(last.y, 200);
    }
}

// Starts a shard, loads kSmallWorld, and brings a client into it. Tick advances the fake clock by
// one world tick and collects whatever the client receives.
class World : public ShardFixture {
protected:
    // Enters the small world as "Arden Vale" (serial 1, str 40, dex 30, int 20).
    std::unique_ptr<TestClient> Enter() {
        AddCharacter("alice", 0, "Arden Vale");
        auto& ch = *accounts.Find("alice")->slots[0];
        ch.strength = 40, ch.dexterity = 30, ch.intelligence = 20;
        // Pairs of skill and value. The skill list sends them 1-based and in tenths, so {4, 30}
        // appears as number 5 with value 300.
        ch.skills = {{{4, 30}, {7, 20}, {12, 10}}};
        StartShard();
        Scenario world;
        std::string error;
        EXPECT_TRUE(ParseScenario(kSmallWorld, world, error)) << error;
        // The scenario is set after the shard starts and before the client logs in, so entry
        // already sees it.
        shard->SetScenario(world);
        auto game = ReachCharacterList("alice", "wonderland");
        if (!game) return nullptr;
        // Returns without reading anything, so each test reads from the login confirmation onward.
        game->Send(PlayCharacter("Arden Vale", 0));
        return game;
    }
    // The packets of one tick of the world.
    std::vector<Bytes> Tick(TestClient& game) {
        // After the clock moves on, the shard is pumped three times; reading stops at the first 50
        // ms read that gets nothing.
        clock.Advance(settings.worldTickMs);
        std::vector<Bytes> got;
        for (int i = 0; i < 3; ++i) Pump();
        while (auto p = game.Read(50)) got.push_back(*p);
        return got;
    }
    static std::vector<int> Ids(const std::vector<Bytes>& packets) {
        std::vector<int> ids;
        // The first byte of each packet is its id.
        for (const Bytes& p : packets) ids.push_back(p[0]);
        return ids;
    }
};

TEST_F(World, EntrySendsTheWorldInOrder) {
    auto game = Enter();
    ASSERT_TRUE(game);
    std::vector<Bytes> got;
    while (auto p = game->Read()) {
        got.push_back(*p);
        // 0xBE is the version check, the last packet of the entry sequence.
        if ((*p)[0] == 0xBE) break;
    }
    // Confirmation; starting clothes (backpack, hair, shirt, pants, shoes) and the sword;
    // backpack contents, then the bag's; status; ground items; the three mobiles there at
    // the entry; light, the five walk keys and clock; completion and version check.
    EXPECT_EQ(Ids(got), (std::vector<int>{0x1B, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x3C, 0x3C, 0x11, 0x1A, 0x1A,
                                          0x78, 0x78, 0x78, 0x4F, 0xBF, 0x5B, 0x55, 0xBE}));
    ASSERT_EQ(got.size(), 20u);
    // The confirmation carries the player serial at offset 1.
    const uint32_t player = Be32(got[0], 1);
    const uint32_t backpack = Be32(got[1], 1);
    // Byte 8 of an equip packet is the layer: the backpack is on 21, and the sword ("wear 7") on
    // 1.
    EXPECT_EQ(got[1][8], 21);
    // Owned item serials are derived from the player serial and the item number.
    EXPECT_EQ(Be32(got[6], 1), shard::OwnedItemSerial(player, 7));
    EXPECT_EQ(got[6][8], 1);
    // Backpack: bag and coins, both in the backpack; then the coins in the bag.
    const Bytes& pack = got[7];
    // The count is at offset 3, with 19-byte entries from offset 5. Within an entry, the serial is
    // at +0, the graphic at +4, the amount at +7 and the container at +13. The second entry is
    // item 10, the 7 coins.
    ASSERT_EQ(Be16(pack, 3), 2);
    EXPECT_EQ(Be32(pack, 5), shard::OwnedItemSerial(player, 8));
    EXPECT_EQ(Be32(pack, 5 + 13), backpack);
    EXPECT_EQ(Be16(pack, 5 + 19 + 4), 0x0EED);
    EXPECT_EQ(Be16(pack, 5 + 19 + 7), 7);
    const Bytes& bag = got[8];
    ASSERT_EQ(Be16(bag, 3), 1);
    // Item 9's 35 coins, placed inside bag 8.
    EXPECT_EQ(Be16(bag, 5 + 7), 35);
    EXPECT_EQ(Be32(bag, 5 + 13), shard::OwnedItemSerial(player, 8));
    // Status: full extended form, hits 3 below the maximum, gold carried.
    const Bytes& status = got[9];
    ASSERT_EQ(status.size(), 66u);
    EXPECT_EQ(TextAt(status, 7, 30), "Arden Vale");
    // Hits are 40 (strength) minus the 3 wounds, which gives 37 against a maximum of 40.
    EXPECT_EQ(Be16(status, 37), 37);
    EXPECT_EQ(Be16(status, 39), 40);
    // A flag of 1 marks the full 66-byte form. The guard's 43-byte answer has 0 here.
    EXPECT_EQ(status[42], 1);
    EXPECT_EQ(Be16(status, 50), 29);  // stamina 1 below
    // Gold is the two carried stacks together: 35 + 7 = 42.
    EXPECT_EQ(Be32(status, 58), 42u);
    // Ground: a stack (serial bit 31, amount) and a hued item (y bit 15, hue after z).
    EXPECT_EQ(got[10], Bytes({0x1A, 0, 16, 0xCF, 0, 0, 1, 0x0E, 0xED, 0x01, 0xF4, 0, 130, 0, 132, 0}));
    // Without an amount, bit 31 stays clear. Bit 15 on y (0x80, 130) says that a hue (0x0090)
    // follows z, where 0xFE is z -2.
    EXPECT_EQ(got[11], Bytes({0x1A, 0, 16, 0x4F, 0, 0, 2, 0x0E, 0x76, 0, 126, 0x80, 130, 0xFE, 0, 0x90}));
    // The guard and its two items, the first hued.
    const Bytes& guard = got[13];
    EXPECT_EQ(Be32(guard, 3), 0x100002u);
    EXPECT_EQ(Be16(guard, 7), 400);
    EXPECT_EQ(Be32(guard, 19), 0x4F000101u);
    // Bit 15 on the graphic says that a hue follows the layer. The unhued second item has none, so
    // its fields end at offset 34 and the 4-byte zero terminator brings the size to 39.
    EXPECT_EQ(Be16(guard, 23), 0x8000 | 0x1517);
    EXPECT_EQ(guard[25], 5);
    EXPECT_EQ(Be16(guard, 26), 0x35);
    EXPECT_EQ(Be32(guard, 28), 0x4F000102u);
    EXPECT_EQ(Be16(guard, 32), 0x0F61);
    EXPECT_EQ(Be32(guard, 35), 0u);
    EXPECT_EQ(guard.size(), 39u);
}

TEST_F(World, TicksMoveRegenerateAndChangeTheCast) {
    auto game = Enter();
    ASSERT_TRUE(game);
    ASSERT_TRUE(game->ReadUntil(0xBE));
    // Tick 1: hits and stamina come back, the hound steps east, the stray arrives.
    auto t1 = Tick(*game);
    EXPECT_EQ(Ids(t1), (std::vector<int>{0xA1, 0xA3, 0x77, 0x78}));
    ASSERT_EQ(t1.size(), 4u);
    // Serial 1 with maximum 40 and hits 38: one hit is regained per tick from 37.
    EXPECT_EQ(t1[0], Bytes({0xA1, 0, 0, 0, 1, 0, 40, 0, 38}));
    // The hound steps from (122, 126) east to (123, 126) with direction 2.
    EXPECT_EQ(Be16(t1[2], 7), 123);
    EXPECT_EQ(Be16(t1[2], 9), 126);
    EXPECT_EQ(t1[2][12], 2);
    // The stray, which has arrive=1, appears as a full mobile packet.
    EXPECT_EQ(Be32(t1[3], 3), 0x100004u);
    // Tick 2: hits again, the hound and the stray, Mara leaves, dusk and the new season.
    auto t2 = Tick(*game);
    EXPECT_EQ(Ids(t2), (std::vector<int>{0xA1, 0x77, 0x1D, 0x4F, 0xBC}));
    ASSERT_EQ(t2.size(), 5u);
    EXPECT_EQ(Be16(t2[1], 7), 124);
    // Mara (0x100003, leave=2) is removed on tick 2.
    EXPECT_EQ(t2[2], Bytes({0x1D, 0, 0x10, 0, 3}));
    EXPECT_EQ(t2[3], Bytes({0x4F, 12}));
    EXPECT_EQ(t2[4], Bytes({0xBC, 1, 1}));
    // Tick 3: the hits reach their maximum; tick 4: only the hound walks on.
    EXPECT_EQ(Ids(Tick(*game)), (std::vector<int>{0xA1, 0x77}));
    EXPECT_EQ(Ids(Tick(*game)), (std::vector<int>{0x77}));
}

TEST_F(World, TheNextSkillListEchoesTheLocksTheClientSet) {
    auto game = Enter();
    ASSERT_TRUE(game);
    auto confirm = game->Read();
    ASSERT_TRUE(confirm);
    uint32_t player = Be32(*confirm, 1);
    ASSERT_TRUE(game->ReadUntil(0xBE));
    // Skill 4 (listed as 5) locked, skill 30 (not the character's) set to down, a lock
    // state beyond 2 and a skill beyond 49 kept nowhere.
    game->Send(Req(0x3A, true).U16(4).U8(2).Done());
    game->Send(Req(0x3A, true).U16(30).U8(1).Done());
    game->Send(Req(0x3A, true).U16(7).U8(3).Done());
    game->Send(Req(0x3A, true).U16(50).U8(1).Done());
    // Status request type 5 for the player asks for the skill list.
    game->Send(Req(0x34).U32(0xEDEDEDED).U8(5).U32(player).Done());
    auto skills = game->Read();
    ASSERT_TRUE(skills);
    // 34 bytes: a 4-byte header, four 7-byte entries (5, 8, 13 and 31, the last with value 0 and
    // lock 1), and a 2-byte zero end.
    EXPECT_EQ(*skills, Bytes({0x3A, 0, 34, 0, 0, 5, 1, 44, 1, 44, 2, 0, 8, 0, 200, 0, 200, 0, 0, 13, 0, 100, 0,
                              100, 0, 0, 31, 0, 0, 0, 0, 1, 0, 0}));
}

TEST_F(World, StatusAndSkillRequestsAreAnswered) {
    auto game = Enter();
    ASSERT_TRUE(game);
    auto confirm = game->Read();
    ASSERT_TRUE(confirm);
    uint32_t player = Be32(*confirm, 1);
    ASSERT_TRUE(game->ReadUntil(0xBE));
    game->Send(Req(0x34).U32(0xEDEDEDED).U8(5).U32(player).Done());
    auto skills = game->Read();
    ASSERT_TRUE(skills);
    // Type 0, three entries (1-based number, value and base in tenths, lock), then 0.
    EXPECT_EQ(*skills, Bytes({0x3A, 0, 27, 0, 0, 5, 1, 44, 1, 44, 0, 0, 8, 0, 200, 0, 200, 0, 0, 13, 0, 100, 0,
                              100, 0, 0, 0}));
    // Type 4 asks for the status. The player gets the full 66-byte form.
    game->Send(Req(0x34).U32(0xEDEDEDED).U8(4).U32(player).Done());
    auto status = game->Read();
    ASSERT_TRUE(status);
    EXPECT_EQ((*status)[0], 0x11);
    EXPECT_EQ(status->size(), 66u);
    // A mobile that is not the player gets the short 43-byte form, with flag 0.
    game->Send(Req(0x34).U32(0xEDEDEDED).U8(4).U32(0x100002).Done());
    auto guard = game->Read();
    ASSERT_TRUE(guard);
    EXPECT_EQ(TextAt(*guard, 7, 30), "Guard");
    EXPECT_EQ((*guard)[42], 0);
    EXPECT_EQ(guard->size(), 43u);
    // A serial the world does not hold gets no answer; the connection stays.
    game->Send(Req(0x34).U32(0xEDEDEDED).U8(4).U32(0x777).Done());
    EXPECT_FALSE(game->Read(100));
    EXPECT_FALSE(game->Closed());
}

}  // namespace
}  // namespace shardtest
