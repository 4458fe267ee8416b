// The client's world model fed by the test shard: the login session runs in-process on
// real sockets against the zn-shard process, with the object manager started on the
// synthetic data set (tile data, map), and the shard plays a small scenario. The test
// reads the object manager: the player's clothes and backpack, the ground, the mobiles and
// their steps, arrivals and departures, the status values, light and season.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "../login/LoginTestEnv.h"
#include "support/ShardProcess.h"
#include "data/CDHDCache.h"
#include "data/MapManager.h"
#include "world/ObjectManager.h"

namespace {

using zntest::ShardProcess;

// Serials, places and ticks of the scenario below.
constexpr uint32_t kCoins = 0x4F000001, kGroundBag = 0x4F000002;
constexpr uint32_t kHound = 0x100001, kToad = 0x100002, kGuard = 0x100003, kMara = 0x100004, kStray = 0x100005;
constexpr int kTickMs = 150;

constexpr const char* kScenario =
    "wounds 6 4 2\n"
    "wear 7 0x0F61 1\n"
    "wear 8 0x1F03 22 hue=0x0480\n"
    "carry 9 0x0EED 40 60 amount=120\n"
    "carry 10 0x0E76 70 80\n"
    "carry 11 0x0EED 30 40 amount=35 in=10\n"
    "carry 12 0x0F61 50 50 hue=0x0021 in=10\n"
    "ground 0x4F000001 0x0EED 130 132 0 amount=500\n"
    "ground 0x4F000002 0x0E76 126 130 0 hue=0x0090\n"
    "mobile 0x100001 1 122 126 0 Grey_Hound walk=3 notoriety=3\n"
    "mobile 0x100002 1 134 136 0 Marsh_Toad walk=2 hue=0x0044\n"
    "mobile 0x100003 400 125 134 0 Guard direction=2\n"
    "equip 0x100003 0x4F000101 0x1517 5 hue=0x0035\n"
    "equip 0x100003 0x4F000102 0x152E 4\n"
    "equip 0x100003 0x4F000103 0x0F61 1\n"
    "mobile 0x100004 401 131 129 0 Mara leave=4\n"
    "mobile 0x100005 1 133 128 0 Stray arrive=3\n"
    "light 5\n"
    "light 9 at=2\n"
    "season 1 at=5\n";

class WorldArrives : public zntest::LoginEnv {
protected:
    void SetUp() override {
        LoginEnv::SetUp();
        // The data set goes into the install folder; the file manager sees it from a restart.
        FileManager::shutdown();
        ASSERT_TRUE(zntest::MakeDataSet(hd));
        FileManager::startup();
        CDHDCache::Options o;
        o.hdPath = hd;
        CDHDCache::setOptions(o);
        CDHDCache::startup();
        ASSERT_TRUE(CDHDCache::Init());
        MapManager::startup();
        CObjectManager::startup();
        CObjectManager::RegisterPackets();
        session->placePlayer = CObjectManager::PlacePlayer;
        session->resetWorld = [] {
            CObjectManager::ClearWorld();
            MapManager::Reset();
        };
        ASSERT_TRUE(ShardProcess::CreateAccount(root, "alice", "wonder"));
        zntest::WriteText(root + "/world.txt", kScenario);
        shard = std::make_unique<ShardProcess>(
            root, std::vector<std::string>{"--world", root + "/world.txt", "--world-tick-ms", std::to_string(kTickMs)});
        ASSERT_NE(shard->loginPort, 0) << zntest::ReadWhole(root + "/shard.out");
        ServerAddress a;
        a.set = a.numeric = true;
        a.address = 0x7F000001;
        a.port = shard->loginPort;
        Config::LoginServer = {a};
        Config::currentLoginServ = 0;
        session->OpenLoginWindow();
    }
    void TearDown() override {
        shard.reset();
        CObjectManager::shutdown();
        CObjectManager::season = 0;
        CObjectManager::globalLight = 0;
        MapManager::SetSeason(0);
        MapManager::shutdown();
        CDHDCache::shutdown();
        LoginEnv::TearDown();
    }
    // Socket passes and world frames until the condition holds (at most ms).
    bool Pump(const std::function<bool()>& done, int ms = 4000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            session->SocketPass();
            CObjectManager::UpdateMovement();
            if (done()) return true;
            session->SocketWait(2);
        }
        return done();
    }
    // From the login to the world as a new character (str 30, dex 30, int 20).
    void EnterWorld() {
        session->Login("alice", "wonder", false);
        ASSERT_TRUE(Pump([&] { return windows.serverListOpen; })) << windows.LastMessage();
        int row = -1;
        for (auto& r : windows.rows)
            if (r.name == "Test Shard") row = r.number;
        session->SelectServer(row);
        ASSERT_TRUE(Pump([&] { return windows.creationOpen; })) << windows.LastMessage();
        CharacterChoices c;
        c.name = "Alicia";
        c.strength = 30, c.dexterity = 30, c.intelligence = 20;
        c.skills[0] = 1, c.skills[1] = 2, c.skills[2] = 3;
        c.skillValues[0] = 40, c.skillValues[1] = 30, c.skillValues[2] = 30;
        c.hairStyle = 0x203B;
        session->CreateCharacter(c);
        // The guard is among the last objects sent before the completion.
        ASSERT_TRUE(Pump([&] { return session->LoginCompleted() && CObjectManager::FindObject(kGuard); }))
            << windows.LastMessage() << shard->Log();
    }
    static std::vector<CDynamicObj*> Contents(const CDynamicObj* container) {
        std::vector<CDynamicObj*> out;
        if (!container || !container->IsContainer()) return out;
        auto* c = static_cast<const CContainerObj*>(container);
        for (CObj* o = c->contents.head; o; o = c->contents.Next(o)) out.push_back(static_cast<CDynamicObj*>(o));
        return out;
    }
    static CDynamicObj* WithGraphic(const std::vector<CDynamicObj*>& items, uint16_t graphic) {
        for (CDynamicObj* d : items)
            if (d->graphic == graphic) return d;
        return nullptr;
    }

    std::unique_ptr<ShardProcess> shard;
};

TEST_F(WorldArrives, TheScenarioReachesTheObjectManager) {
    EnterWorld();
    if (HasFatalFailure()) return;
    CPlayerMobile* player = CObjectManager::player;
    ASSERT_TRUE(player);
    EXPECT_EQ(player->x, 128);
    EXPECT_EQ(player->y, 132);

    // Worn, by layer: the shard's starting clothes and the scenario's sword and robe.
    struct Worn {
        int layer;
        uint16_t graphic, hue;
    } worn[] = {{1, 0x0F61, 0}, {3, 0x170F, 0}, {4, 0x152E, 0}, {5, 0x1517, 0}, {11, 0x203B, 0},
                {21, 0x0E75, 0}, {22, 0x1F03, 0x0480}};
    for (const Worn& w : worn) {
        CDynamicObj* item = player->equipment[w.layer];
        ASSERT_TRUE(item) << "layer " << w.layer;
        EXPECT_EQ(item->graphic, w.graphic) << "layer " << w.layer;
        EXPECT_EQ(item->owner, player) << "layer " << w.layer;
        if (w.hue) {
            EXPECT_EQ(item->hue, w.hue) << "layer " << w.layer;
        }
    }

    // The backpack holds coins and a bag; the bag holds coins and a hued sword.
    CDynamicObj* backpack = player->equipment[21];
    ASSERT_TRUE(backpack && backpack->IsContainer());
    auto pack = Contents(backpack);
    ASSERT_EQ(pack.size(), 2u);
    CDynamicObj* coins = WithGraphic(pack, 0x0EED);
    ASSERT_TRUE(coins);
    EXPECT_EQ(coins->amount, 120);
    EXPECT_EQ(coins->x, 40);
    EXPECT_EQ(coins->y, 60);
    CDynamicObj* bag = WithGraphic(pack, 0x0E76);
    ASSERT_TRUE(bag);
    EXPECT_TRUE(bag->IsContainer());
    EXPECT_EQ(bag->owner, backpack);
    auto inBag = Contents(bag);
    ASSERT_EQ(inBag.size(), 2u);
    ASSERT_TRUE(WithGraphic(inBag, 0x0EED));
    EXPECT_EQ(WithGraphic(inBag, 0x0EED)->amount, 35);
    ASSERT_TRUE(WithGraphic(inBag, 0x0F61));
    EXPECT_EQ(WithGraphic(inBag, 0x0F61)->hue, 0x0021);

    // The ground: a stack of 500 and a hued bag, where the scenario put them.
    CDynamicObj* pile = CObjectManager::FindObject(kCoins);
    ASSERT_TRUE(pile);
    EXPECT_FALSE(pile->owner);
    EXPECT_EQ(pile->amount, 500);
    EXPECT_EQ(pile->x, 130);
    EXPECT_EQ(pile->y, 132);
    CDynamicObj* groundBag = CObjectManager::FindObject(kGroundBag);
    ASSERT_TRUE(groundBag);
    EXPECT_EQ(groundBag->hue, 0x0090);
    EXPECT_EQ(groundBag->y, 130);

    // The guard and its equipment.
    CMobile* guard = CObjectManager::FindMobile(kGuard);
    ASSERT_TRUE(guard);
    EXPECT_EQ(guard->Body(), 400);
    EXPECT_EQ(guard->Direction(), 2);
    ASSERT_TRUE(guard->equipment[5]);
    EXPECT_EQ(guard->equipment[5]->graphic, 0x1517);
    EXPECT_EQ(guard->equipment[5]->hue, 0x0035);
    ASSERT_TRUE(guard->equipment[4]);
    EXPECT_EQ(guard->equipment[4]->graphic, 0x152E);
    ASSERT_TRUE(guard->equipment[1]);
    EXPECT_EQ(guard->equipment[1]->graphic, 0x0F61);

    // The status of the entry: maxima from the stats, hits 6 below, the gold carried.
    EXPECT_EQ(player->name, "Alicia");
    EXPECT_EQ(player->maxHits, 30);
    EXPECT_EQ(player->maxMana, 20);
    EXPECT_EQ(player->maxStamina, 30);
    EXPECT_GE(player->hits, 24);
    EXPECT_EQ(player->strength, 30);
    EXPECT_EQ(player->dexterity, 30);
    EXPECT_EQ(player->intelligence, 20);
    EXPECT_EQ(player->gold, 155);
    EXPECT_EQ(CObjectManager::globalLight, 5);

    // Both creatures are there; Mara is, the stray is not yet.
    CMobile* hound = CObjectManager::FindMobile(kHound);
    ASSERT_TRUE(hound);
    ASSERT_TRUE(CObjectManager::FindMobile(kToad));
    EXPECT_TRUE(CObjectManager::FindMobile(kMara));
    EXPECT_FALSE(CObjectManager::FindObject(kStray));
    EXPECT_EQ(hound->Body(), 1);
    EXPECT_EQ(hound->notoriety, 3);

    // The creatures walk (0x77), inside their squares.
    const int houndX = hound->x, houndY = hound->y;
    const int toadX = CObjectManager::FindMobile(kToad)->x, toadY = CObjectManager::FindMobile(kToad)->y;
    ASSERT_TRUE(Pump([&] {
        CMobile* h = CObjectManager::FindMobile(kHound);
        CMobile* t = CObjectManager::FindMobile(kToad);
        return h && t && (h->x != houndX || h->y != houndY) && (t->x != toadX || t->y != toadY);
    })) << shard->Log();
    hound = CObjectManager::FindMobile(kHound);
    EXPECT_GE(hound->x, 122);
    EXPECT_LE(hound->x, 125);
    EXPECT_GE(hound->y, 126);
    EXPECT_LE(hound->y, 129);

    // The stray arrives at tick 3, Mara leaves at tick 4 (0x1D).
    ASSERT_TRUE(Pump([&] { return CObjectManager::FindMobile(kStray) && !CObjectManager::FindObject(kMara); }))
        << shard->Log();
    EXPECT_EQ(CObjectManager::FindMobile(kStray)->Body(), 1);
    EXPECT_EQ(CObjectManager::FindMobile(kStray)->x, 133);
    // Hits came back point by point (0xA1) and the dusk light of tick 2 (0x4F) came.
    EXPECT_GE(player->hits, 27);
    EXPECT_LE(player->hits, 30);
    EXPECT_EQ(CObjectManager::globalLight, 9);

    // Tick 5 turns the season (0xBC); the player stays where it was.
    ASSERT_TRUE(Pump([&] { return CObjectManager::season == 1; })) << shard->Log();
    EXPECT_EQ(CObjectManager::player->x, 128);
    EXPECT_EQ(CObjectManager::player->y, 132);
    EXPECT_TRUE(CObjectManager::FindObject(kCoins));
    ASSERT_TRUE(Pump([&] { return player->hits == 30 && player->stamina == 30 && player->mana == 20; }))
        << shard->Log();

    // The skills request after the confirmation was answered with the skill list.
    EXPECT_TRUE(shard->WaitForLog("send 0x3A")) << shard->Log();
    // Every packet was read without a complaint (the per-character "zn.cfg" that does not
    // exist yet and the CD folder that is not set are the file manager's own lines).
    for (const std::string& line : dialogs.trace)
        if (line.find("FileManager::") == std::string::npos) {
            EXPECT_TRUE(line.find("warning") == std::string::npos && line.find("error") == std::string::npos) << line;
        }
}

}  // namespace
