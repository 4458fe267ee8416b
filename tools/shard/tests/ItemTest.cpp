// Mouse actions on objects: pick up, drop and equip with their refusals, look, use, pop-up
// help, attack and the target response, each answered (or logged) as the layouts say.
#include "ShardTestSupport.h"

#include <gtest/gtest.h>

namespace shardtest {
namespace {

// The player enters at 128,132: the gold is two cells east, the bag two cells north-west,
// the sword seven cells east (out of reach).
constexpr const char* kItemWorld =
    "wear 7 0x0F61 1\n"
    "carry 8 0x0E76 10 20\n"
    "carry 9 0x0EED 30 40 amount=35 in=8\n"
    "carry 10 0x0EED 50 60 amount=7\n"
    "ground 0x4F000001 0x0EED 130 132 0 amount=500\n"
    "ground 0x4F000002 0x0E76 126 130 0\n"
    "ground 0x4F000003 0x0F61 135 132 0\n"
    "mobile 0x100002 400 125 134 0 Guard\n"
    "equip 0x100002 0x4F000101 0x1517 5\n"
    "target at=0 type=0 id=0x55 flags=1\n";

class Items : public ShardFixture {
protected:
    std::unique_ptr<TestClient> Enter() {
        AddCharacter("alice", 0, "Arden Vale");
        StartShard();
        shard::Scenario s;
        std::string error;
        EXPECT_TRUE(shard::ParseScenario(kItemWorld, s, error)) << error;
        shard->SetScenario(s);
        auto game = ReachCharacterList("alice", "wonderland");
        if (!game) return nullptr;
        game->Send(PlayCharacter("Arden Vale", 0));
        while (auto p = game->Read()) {
            if ((*p)[0] == 0x1B) player = Be32(*p, 1);
            if ((*p)[0] == 0x2E && (*p)[8] == 21) backpack = Be32(*p, 1);
            if ((*p)[0] == 0xBE) break;
        }
        while (game->Read(50)) {}  // the target request at 0 ms
        return game;
    }
    std::vector<Bytes> Answers(TestClient& game, const Bytes& request) {
        game.Send(request);
        std::vector<Bytes> got;
        while (auto p = game.Read(100)) got.push_back(*p);
        return got;
    }
    static Bytes PickUp(uint32_t serial, uint16_t amount = 1) { return Req(0x07).U32(serial).U16(amount).Done(); }
    static Bytes Drop(uint32_t serial, uint16_t x, uint16_t y, uint8_t z, uint32_t container) {
        return Req(0x08).U32(serial).U16(x).U16(y).U8(z).U32(container).Done();
    }
    static Bytes Equip(uint32_t serial, uint8_t layer, uint32_t mobile) {
        return Req(0x13).U32(serial).U8(layer).U32(mobile).Done();
    }
    static Bytes Serial(uint8_t id, uint32_t serial) { return Req(id).U32(serial).Done(); }
    static Bytes Be(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
    bool Logged(const std::string& text) const { return logText.find(text) != std::string::npos; }

    uint32_t player = 0, backpack = 0;
};

using Packets = std::vector<Bytes>;

TEST_F(Items, PickUpsOutOfReachForeignOrSecondAreRefusedWithTheirReason) {
    auto game = Enter();
    ASSERT_TRUE(game);
    EXPECT_EQ(Answers(*game, PickUp(0x4F000003)), (Packets{{0x27, 1}}));
    EXPECT_EQ(Answers(*game, PickUp(0x4F000101)), (Packets{{0x27, 3}}));
    EXPECT_EQ(Answers(*game, PickUp(0x4F00FFFF)), (Packets{{0x27, 0}}));
    EXPECT_EQ(Answers(*game, PickUp(backpack)), (Packets{{0x27, 0}}));
    EXPECT_TRUE(Answers(*game, PickUp(0x4F000001, 500)).empty());
    EXPECT_TRUE(Logged("decoded 0x07 serial=0x4F000001 amount=500"));
    EXPECT_EQ(Answers(*game, PickUp(0x4F000002)), (Packets{{0x27, 4}}));
}

TEST_F(Items, ADropOnTheGroundMovesTheItemThere) {
    auto game = Enter();
    ASSERT_TRUE(game);
    Answers(*game, PickUp(0x4F000001));
    auto got = Answers(*game, Drop(0x4F000001, 129, 134, 0xFE, 0xFFFFFFFF));
    // Delete, then the stack at its new cell: serial with bit 31, graphic, amount, x, y, z;
    // then the drop's approval.
    EXPECT_EQ(got, (Packets{{0x1D, 0x4F, 0, 0, 1},
                            {0x1A, 0, 16, 0xCF, 0, 0, 1, 0x0E, 0xED, 0x01, 0xF4, 0, 129, 0, 134, 0xFE},
                            {0x29}}));
    EXPECT_TRUE(Logged("decoded 0x08 serial=0x4F000001 x=129 y=134 z=-2 container=0xFFFFFFFF"));
    // Too far: refused, and the item is shown where the shard still has it.
    Answers(*game, PickUp(0x4F000001));
    got = Answers(*game, Drop(0x4F000001, 140, 134, 0, 0xFFFFFFFF));
    EXPECT_EQ(got, (Packets{{0x27, 1}, {0x1A, 0, 16, 0xCF, 0, 0, 1, 0x0E, 0xED, 0x01, 0xF4, 0, 129, 0, 134, 0xFE}}));
    // Nothing held: refused.
    EXPECT_EQ(Answers(*game, Drop(0x4F000001, 129, 133, 0, 0xFFFFFFFF))[0], (Bytes{0x27, 0}));
}

TEST_F(Items, DropsIntoContainersOntoStacksAndOntoThePlayer) {
    auto game = Enter();
    ASSERT_TRUE(game);
    const uint32_t coins = shard::OwnedItemSerial(player, 10), bag = shard::OwnedItemSerial(player, 8);
    auto deleted = [](uint32_t serial) { return Bytes{0x1D, uint8_t(serial >> 24), uint8_t(serial >> 16), uint8_t(serial >> 8), uint8_t(serial)}; };
    // Into the bag on the ground, with no place given: 0x25 at the default place.
    // Serial, graphic, increment, amount, x, y, container, hue.
    Answers(*game, PickUp(coins));
    Bytes add = {0x25};
    for (uint8_t b : Be(coins)) add.push_back(b);
    for (uint8_t b : Bytes{0x0E, 0xED, 0, 0, 7, 0, 50, 0, 50, 0x4F, 0, 0, 2, 0, 0}) add.push_back(b);
    EXPECT_EQ(Answers(*game, Drop(coins, 0xFFFF, 0xFFFF, 0, 0x4F000002)), (Packets{deleted(coins), add, {0x29}}));
    // Onto the gold on the ground: the stacks join, the coins are gone.
    Answers(*game, PickUp(coins));
    EXPECT_EQ(Answers(*game, Drop(coins, 0xFFFF, 0xFFFF, 0, 0x4F000001)),
              (Packets{deleted(coins), {0x1A, 0, 16, 0xCF, 0, 0, 1, 0x0E, 0xED, 0x01, 0xFB, 0, 130, 0, 132, 0}, {0x29}}));
    EXPECT_TRUE(Logged("joins the stack 0x4F000001, now 507"));
    // The carried bag onto the player: into the backpack at the given place.
    Answers(*game, PickUp(bag));
    auto got = Answers(*game, Drop(bag, 20, 30, 0, player));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1][0], 0x25);
    EXPECT_EQ(got[2], (Bytes{0x29}));
    EXPECT_EQ(Be16(got[1], 10), 20);
    EXPECT_EQ(Be16(got[1], 12), 30);
    EXPECT_EQ(Be32(got[1], 14), backpack);
    // A bag into itself is refused, and stays in the backpack.
    Answers(*game, PickUp(bag));
    got = Answers(*game, Drop(bag, 20, 30, 0, bag));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], (Bytes{0x27, 0}));
    EXPECT_EQ(Be32(got[1], 14), backpack);
    // A mobile takes nothing.
    Answers(*game, PickUp(bag));
    EXPECT_EQ(Answers(*game, Drop(bag, 0xFFFF, 0xFFFF, 0, 0x100002))[0], (Bytes{0x27, 0}));
}

TEST_F(Items, EquipPutsTheHeldItemOnAFreeLayerOfThePlayer) {
    auto game = Enter();
    ASSERT_TRUE(game);
    const uint32_t sword = shard::OwnedItemSerial(player, 7);
    Answers(*game, PickUp(sword));
    EXPECT_EQ(Answers(*game, Equip(sword, 5, player))[0], (Bytes{0x27, 0}));  // the shirt's layer
    Answers(*game, PickUp(sword));
    EXPECT_EQ(Answers(*game, Equip(sword, 2, 0x100002))[0], (Bytes{0x27, 3}));
    Answers(*game, PickUp(sword));
    auto got = Answers(*game, Equip(sword, 2, player));
    Bytes worn = {0x2E};
    for (uint8_t b : Be(sword)) worn.push_back(b);
    worn.insert(worn.end(), {0x0F, 0x61, 0, 2});
    for (uint8_t b : Be(player)) worn.push_back(b);
    worn.insert(worn.end(), {0, 0});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0][0], 0x1D);
    EXPECT_EQ(got[1], worn);
    EXPECT_TRUE(Logged("decoded 0x13 serial=0x"));
}

TEST_F(Items, ALookIsAnsweredWithALabel) {
    auto game = Enter();
    ASSERT_TRUE(game);
    auto got = Answers(*game, Serial(0x09, 0x100002));
    ASSERT_EQ(got.size(), 1u);
    // Serial, graphic (body), type 6, hue, font, 30-byte name, text with its zero.
    Bytes label = {0x1C, 0, 50, 0, 0x10, 0, 2, 0x01, 0x90, 6, 0x03, 0xB2, 0, 3};
    Bytes name = {'G', 'u', 'a', 'r', 'd'};
    label.insert(label.end(), name.begin(), name.end());
    label.insert(label.end(), 25, 0);
    label.insert(label.end(), name.begin(), name.end());
    label.push_back(0);
    EXPECT_EQ(got[0], label);
    got = Answers(*game, Serial(0x09, 0x4F000001));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(TextAt(got[0], 44, got[0].size() - 44), "500 gold coins");
    got = Answers(*game, Serial(0x09, player));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(TextAt(got[0], 14, 30), "Arden Vale");
    EXPECT_TRUE(Answers(*game, Serial(0x09, 0x777)).empty());
    EXPECT_TRUE(Logged("decoded 0x09 serial=0x00000777"));
}

TEST_F(Items, UseOpensPaperdollsAndContainers) {
    auto game = Enter();
    ASSERT_TRUE(game);
    auto got = Answers(*game, Serial(0x06, player | 0x80000000u));
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].size(), 66u);
    EXPECT_EQ(Be32(got[0], 1), player);
    EXPECT_EQ(TextAt(got[0], 5, 60), "Arden Vale");
    EXPECT_EQ(got[0][65], 0);
    got = Answers(*game, Serial(0x06, 0x100002));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(TextAt(got[0], 5, 60), "Guard");
    // The backpack: 0x24 with gump 0x3C, then its contents (the bag and the coins).
    got = Answers(*game, Serial(0x06, backpack));
    ASSERT_EQ(got.size(), 2u);
    Bytes open = {0x24};
    for (uint8_t b : Be(backpack)) open.push_back(b);
    open.insert(open.end(), {0, 0x3C});
    EXPECT_EQ(got[0], open);
    EXPECT_EQ(got[1][0], 0x3C);
    EXPECT_EQ(Be16(got[1], 3), 2);
    // The empty bag on the ground: gump 0x3D and no contents.
    EXPECT_EQ(Answers(*game, Serial(0x06, 0x4F000002)), (Packets{{0x24, 0x4F, 0, 0, 2, 0, 0x3D}}));
    EXPECT_TRUE(Answers(*game, Serial(0x06, 0x4F000003)).empty());
    EXPECT_TRUE(Logged("decoded 0x06 serial=0x4F000003"));
}

TEST_F(Items, HelpAttackAndTargetResponsesAreDecoded) {
    auto game = Enter();
    ASSERT_TRUE(game);
    auto got = Answers(*game, Req(0xB6).U32(0x100002).U8(0).Text("ENU", 3).Done());
    EXPECT_EQ(got, (Packets{{0xB7, 0, 17, 0, 0x10, 0, 2, 0, 'G', 0, 'u', 0, 'a', 0, 'r', 0, 'd'}}));
    EXPECT_TRUE(Logged("decoded 0xB6 serial=0x00100002 lang=ENU"));
    EXPECT_TRUE(Answers(*game, Serial(0x05, 0x100002)).empty());
    EXPECT_TRUE(Logged("decoded 0x05 serial=0x00100002"));
    EXPECT_TRUE(Logged("target request type=0 cursor=0x00000055 flags=1"));
    game->Send(Req(0x6C).U8(1).U32(0x55).U8(1).U32(0).U16(130).U16(131).U16(0xFFFB).U16(0x0519).Done());
    EXPECT_FALSE(game->Read(100));
    EXPECT_TRUE(Logged("decoded 0x6C type=1 cursor=0x00000055 flags=1 serial=0x00000000 x=130 y=131 z=-5 graphic=0x0519"));
    EXPECT_FALSE(game->Closed());
}

}  // namespace
}  // namespace shardtest

namespace shardtest {
namespace {

// A trade offered by the guard: two bags put in the player and the guard, coins in the
// guard's, then 0x6F action 0 with the guard's name; the client's 0x6F answers are logged.
TEST_F(ShardFixture, ATradeLineOffersATradeAndTheAnswersAreLogged) {
    AddCharacter("alice", 0, "Arden Vale");
    StartShard();
    shard::Scenario s;
    std::string error;
    ASSERT_TRUE(shard::ParseScenario("mobile 0x100002 400 125 134 0 Guard\ntrade 0x100002 at=0\n", s, error)) << error;
    shard->SetScenario(s);
    auto game = ReachCharacterList("alice", "wonderland");
    ASSERT_TRUE(game);
    game->Send(PlayCharacter("Arden Vale", 0));
    uint32_t player = 0;
    std::vector<Bytes> adds;
    Bytes offer;
    while (auto p = game->Read(300)) {
        if ((*p)[0] == 0x1B) player = Be32(*p, 1);
        if ((*p)[0] == 0x25) adds.push_back(*p);
        if ((*p)[0] == 0x6F) offer = *p;
    }
    const uint32_t mine = 0x7E000000u | 0x100002u << 2, theirs = mine + 1;
    ASSERT_EQ(adds.size(), 3u);
    EXPECT_EQ(Be32(adds[0], 1), mine);
    EXPECT_EQ(Be32(adds[0], 14), player);
    EXPECT_EQ(Be32(adds[1], 1), theirs);
    EXPECT_EQ(Be32(adds[1], 14), 0x100002u);
    EXPECT_EQ(Be32(adds[2], 14), theirs);
    // Id, length, action 0, partner, the two containers, a name flag and the name.
    Bytes expected{0x6F, 0, 23, 0, 0x00, 0x10, 0x00, 0x02};
    for (uint32_t v : {mine, theirs})
        for (int shift : {24, 16, 8, 0}) expected.push_back(uint8_t(v >> shift));
    for (uint8_t b : Bytes{1, 'G', 'u', 'a', 'r', 'd', 0}) expected.push_back(b);
    EXPECT_EQ(offer, expected);
    game->Send(Req(0x6F, true).U8(1).U32(mine).U32(0).U32(0).U8(0).Done());
    while (game->Read(200)) {}
    EXPECT_NE(logText.find("decoded 0x6F action=1 container=0x7E400008 value=0"), std::string::npos) << logText;
    EXPECT_NE(logText.find("trade offered by 0x00100002"), std::string::npos) << logText;
}

}  // namespace
}  // namespace shardtest
