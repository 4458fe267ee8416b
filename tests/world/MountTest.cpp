// Mounts through a mobile's arrival (0x78): a mobile worn as another's mount is let go when
// it arrives without a mount of its own, and the player's mounted flag follows its mount
// layer.
#include "WorldTestEnv.h"
#include "world/Mobile.h"

namespace {

using namespace worldtest;
using MountTest = WorldTest;

constexpr uint32_t kRider = 0x00000300, kHorse = 0x00000301, kSaddle = 0x40000900, kOther = 0x00000302;
constexpr int X = kPlayerX, Y = kPlayerY;

bool InWorldList(const CObj* o) {
    for (CObj* n = CObjectManager::worldList.head; n; n = CObjectManager::worldList.Next(n))
        if (n == o) return true;
    return false;
}

bool InCell(const CDrawItem* node) {
    for (CDrawItem* n = DrawMapThingie::Head(node->x, node->y); n; n = n->cellNext)
        if (n == node) return true;
    return false;
}

TEST_F(MountTest, AMountArrivingWithoutAMountOfItsOwnLeavesItsRider) {
    struct Case {
        const char* name;
        bool ownMount;  // the arrival lists a mount on the mount's own layer 25
        bool released;
    } cases[] = {
        {"no mount of its own: the rider got off", false, true},
        {"a mount of its own: still held", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        send(mobile(0x78, kRider, 400, X + 2, Y).u32(0));
        send(mobile(0x78, kHorse, 200, X + 4, Y + 1).u32(0));
        auto* rider = static_cast<CMobile*>(find(kRider));
        auto* horse = static_cast<CMobile*>(find(kHorse));
        ASSERT_NE(rider, nullptr);
        ASSERT_NE(horse, nullptr);
        // The rider holds the horse itself on its mount layer.
        Equip(horse, rider, CMobile::kLayerMount);
        ASSERT_EQ(rider->mounted, 1);
        ASSERT_FALSE(InWorldList(horse));

        Packet arrival = mobile(0x78, kHorse, 200, X + 4, Y + 1);
        if (c.ownMount) arrival.u32(kSaddle).u16(0x3EA0).u8(CMobile::kLayerMount);
        send(arrival.u32(0));

        if (c.released) {
            EXPECT_EQ(rider->equipment[CMobile::kLayerMount], nullptr);
            EXPECT_EQ(rider->mounted, 0);
            EXPECT_EQ(horse->owner, nullptr);
            EXPECT_FALSE(horse->unplaced);
            EXPECT_EQ(horse->x, X + 4);
            EXPECT_EQ(horse->y, Y + 1);
            EXPECT_TRUE(InWorldList(horse));
            EXPECT_TRUE(horse->inDrawTable);
            EXPECT_TRUE(InCell(horse));
        } else {
            EXPECT_EQ(rider->equipment[CMobile::kLayerMount], horse);
            EXPECT_EQ(rider->mounted, 1);
            EXPECT_EQ(horse->owner, rider);
            EXPECT_FALSE(InWorldList(horse));
        }
        CObjectManager::ReleaseObject(rider);
        if (find(kHorse)) CObjectManager::ReleaseObject(horse);
    }
}

TEST_F(MountTest, ThePlayersMountedFlagClearsWhenItsMountLayerIsEmpty) {
    CPlayerMobile* player = CObjectManager::player;
    // A stale flag with nothing on the mount layer is cleared by any arrival.
    player->mounted = 1;
    send(mobile(0x78, kOther, 400, X + 1, Y).u32(0));
    EXPECT_EQ(player->mounted, 0);

    // A worn mount keeps it.
    send(mobile(0x78, kPlayer, 400, X, Y).u32(kSaddle).u16(0x3EA0).u8(CMobile::kLayerMount).u32(0));
    ASSERT_NE(player->equipment[CMobile::kLayerMount], nullptr);
    EXPECT_EQ(player->mounted, 1);
    send(mobile(0x78, kOther, 400, X + 1, Y).u32(0));
    EXPECT_EQ(player->mounted, 1);
}

}  // namespace
