// World objects: hue sanitising, pools, container orders, amount art, wearing and the body
// class table.
#include "WorldTestEnv.h"
#include "data/AnimData.h"
#include "world/ObjectPool.h"
#include "world/WorldMap.h"

namespace {

using namespace worldtest;

// The table shows how flags and index interact: 0x8000 with index 0 is kept, 0x4000 with index 0
// becomes 0, and index 0x0BB8 is clamped to 1 while 0x0BB7 passes. So 0xCBB8 keeps its flags
// 0xC000, has its index 0x0BB8 clamped to 1, and gives 0xC001; 0xFFFF gives the same.
TEST(HueTest, SanitisingKeepsFlagsAndClampsTheIndex) {
    struct Case {
        uint16_t in, out;
    } cases[] = {{0x8000, 0x8000}, {0x4000, 0}, {0x0BB8, 1}, {0xCBB8, 0xC001}, {0x0001, 1}, {0x8BB7, 0x8BB7},
                 {0xFFFF, 0xC001}};
    for (const Case& c : cases) EXPECT_EQ(SanitizeHue(c.in), c.out) << std::hex << c.in;
}

// Four allocations fill the first block. Freeing the third and allocating again must return that
// same slot. Only the next allocation, with no free slot left, opens a second block, which brings
// the made count to 8.
TEST(PoolTest, ReleasedObjectsAreReusedAndBlocksGrowOnlyWhenEmpty) {
    ObjectPool pool("test", 40, 4);
    std::vector<void*> taken;
    for (int i = 0; i < 4; ++i) taken.push_back(pool.Allocate());
    EXPECT_EQ(pool.Blocks(), 1);
    EXPECT_EQ(pool.InUse(), 4);
    pool.Free(taken[2]);
    EXPECT_EQ(pool.Allocate(), taken[2]);
    pool.Allocate();
    EXPECT_EQ(pool.Blocks(), 2);
    EXPECT_EQ(pool.Made(), 8);
}

// Bodies in the table map to classes 0 to 3. Every other number, including 0, negatives and values
// past the table such as 2000 and 65535, falls to class 4.
TEST(BodyClassTest, ListedBodiesAndOutOfRangeNumbers) {
    struct Case {
        int body, cls;
    } cases[] = {{1, 0}, {574, 0}, {144, 1}, {5, 2}, {292, 2}, {400, 3}, {994, 3}, {500, 4}, {0, 4}, {-1, 4}, {2000, 4},
                 {65535, 4}};
    for (const Case& c : cases) EXPECT_EQ(BodyClass::Of(c.body), c.cls) << c.body;
}

using ObjectTest = WorldTest;

// The count is compared with the value before the packet rather than with a fixed number, because
// the fixture may already hold pooled objects. Deleting the item must hand its slot back.
TEST_F(ObjectTest, PooledKindsComeFromTheirPools) {
    int before = CDynamicObj::pool.InUse();
    send(item(0x40000010, kPlain, kPlayerX, kPlayerY));
    EXPECT_EQ(CDynamicObj::pool.InUse(), before + 1);
    send(Packet(0x1D).u32(0x40000010));
    EXPECT_EQ(CDynamicObj::pool.InUse(), before);
    EXPECT_GT(CLandTile::pool.InUse(), 37 * 37 - 1);  // the land of the view
}

// Items go in at x 30, 10, 20 but must read back 10, 20, 30. Containers of this graphic therefore
// insert by x instead of appending.
TEST_F(ObjectTest, ContainerOfGraphic11000KeepsAscendingX) {
    CContainerObj* box = static_cast<CContainerObj*>(CObjectManager::CreateObject(0x40000020, 11000, 0));
    box->SetLocation(kPlayerX, kPlayerY, 0);
    for (int x : {30, 10, 20}) {
        CDynamicObj* it = CObjectManager::CreateObject(0x40000100 + uint32_t(x), kPlain, 0);
        PutInContainer(it, box, x, 5);
    }
    std::vector<int> xs;
    for (CObj* o = box->contents.head; o; o = box->contents.Next(o)) xs.push_back(o->x);
    EXPECT_EQ(xs, (std::vector<int>{10, 20, 30}));
    box->Release();
}

// Amounts 1, 3 and 7 pick three different art ids offset from 0x4000, and coins are never drawn as
// a pile. The stack tile with amount 2 is drawn as a pile.
TEST_F(ObjectTest, CoinPileArtFollowsTheAmount) {
    CDynamicObj* coins = CObjectManager::CreateObject(0x40000030, kCoins, 0);
    struct Case {
        uint16_t amount;
        int art;
    } cases[] = {{1, 0x4000 + 0x0EED}, {3, 0x4000 + 0x0EEE}, {7, 0x4000 + 0x0EEF}};
    for (const Case& c : cases) {
        coins->amount = c.amount;
        EXPECT_EQ(coins->GetArt(), c.art);
        EXPECT_FALSE(coins->IsDrawnAsPile());
    }
    CDynamicObj* stack = CObjectManager::CreateObject(0x40000031, kStack, 0);
    stack->amount = 2;
    EXPECT_TRUE(stack->IsDrawnAsPile());
    coins->Release();
    stack->Release();
}

// RemoveFromWorld must empty the mount slot and clear the mounted flag. It does not free the
// object, so Release is still needed.
TEST_F(ObjectTest, WearingTheMountSetsMountedAndRemovalClearsTheSlot) {
    CPlayerMobile* p = CObjectManager::player;
    CDynamicObj* mount = CObjectManager::CreateObject(0x40000040, kPlain, 0);
    Equip(mount, p, CMobile::kLayerMount);
    EXPECT_TRUE(p->mounted);
    EXPECT_TRUE(mount->IsWorn());
    mount->RemoveFromWorld();
    EXPECT_EQ(p->equipment[CMobile::kLayerMount], nullptr);
    EXPECT_FALSE(p->mounted);
    mount->Release();
}

// A serial below 0x40000000 makes a mobile, which also counts as a container. For item serials the
// kind comes from the graphic's tile data. A graphic with none of these flags is a plain item.
// Every object made by CreateObject here is transient.
TEST_F(ObjectTest, KindsFollowSerialAndTileFlags) {
    struct Case {
        uint32_t serial;
        uint16_t graphic;
        bool mobile, container, corpse, map;
    } cases[] = {
        {0x00000300, 400, true, true, false, false},   {0x40000300, 0x2006, false, true, true, false},
        {0x40000301, kMap, false, false, false, true}, {0x40000302, kBox, false, true, false, false},
        {0x40000303, kPlain, false, false, false, false}, {0x40000304, 0x7FFF, false, false, false, false},
    };
    for (const Case& c : cases) {
        CDynamicObj* o = CObjectManager::CreateObject(c.serial, c.graphic, 0);
        EXPECT_EQ(o->IsMobile(), c.mobile) << std::hex << c.serial;
        EXPECT_EQ(o->IsContainer(), c.container) << std::hex << c.serial;
        EXPECT_EQ(o->IsCorpse(), c.corpse) << std::hex << c.serial;
        EXPECT_EQ(o->IsMapObj(), c.map) << std::hex << c.serial;
        EXPECT_TRUE(o->IsTransient());
        o->Release();
    }
}

// Deleting the lamp must also take it off the light list. An empty light list afterwards shows
// that removal unlinks it.
TEST_F(ObjectTest, LightSourcesAndFoliageJoinTheirLists) {
    send(item(0x40000050, kLamp, kPlayerX + 1, kPlayerY));
    send(item(0x40000051, kTree, kPlayerX + 2, kPlayerY));
    CDynamicObj* lamp = find(0x40000050);
    CDynamicObj* tree = find(0x40000051);
    ASSERT_TRUE(lamp && tree);
    EXPECT_TRUE(lamp->onLightList);
    EXPECT_EQ(CObjectManager::foliageList.head, tree);
    send(Packet(0x1D).u32(0x40000050));
    EXPECT_EQ(CObjectManager::lightList.head, nullptr);
}

}  // namespace

namespace {

using namespace worldtest;

using ObjectDrawTest = WorldTest;

// The image is laid out as groups of eight entries. Each group is a 4-byte header and eight
// 68-byte entries, so an id's entry begins at (id / 8) * 548 + 4 + (id % 8) * 68. Byte 0 onward
// holds the frame offsets.
TEST_F(ObjectDrawTest, AnimatedGraphicsStepTheirFramesEveryInterval) {
    // One entry for the animated tile: frames 0, +1, +2; a step every second pass.
    const int id = kAnimated;
    std::vector<uint8_t> image(size_t(id / 8 + 1) * (4 + 8 * 68), 0);
    size_t at = size_t(id / 8) * (4 + 8 * 68) + 4 + size_t(id % 8) * 68;
    image[at + 0] = 0;
    image[at + 1] = 1;
    image[at + 2] = 2;
    image[at + 65] = 3;  // frame count
    image[at + 66] = 2;  // interval
    AnimData::Load(image.data(), image.size());
    WorldMap::Instance().CreateStatic(StaticCell{kAnimated, kPlayerX + 1, kPlayerY, 0, 0, -1, 0});
    auto* o = static_cast<CObj*>(CObjectManager::worldList.tail);
    ASSERT_EQ(CObjectManager::animationList.head, o);
    std::vector<int> offsets;
    // With interval 2, each frame holds for two passes. The first pass still shows offset 0, and
    // the sequence wraps to 0 after frame +2.
    for (int pass = 0; pass < 6; ++pass) {
        CObjectManager::UpdateMovement();
        offsets.push_back(o->animOffset);
    }
    // Values like these rely on AnimData state starting fresh. The Load(nullptr, 0) below resets
    // it for later tests.
    EXPECT_EQ(offsets, (std::vector<int>{0, 1, 1, 2, 2, 0}));
    AnimData::Load(nullptr, 0);
}

// Both statics share the one AnimData counter, so they must show the same offset on every pass.
TEST_F(ObjectDrawTest, AnAnimatedGraphicStepsOncePerPassAndItsObjectsTakeTheFramesBox) {
    // Frames 0, +1, +2, a step every pass; frame +1 is a taller, narrower picture of a tile
    // with height, which sorts one higher.
    const int id = kAnimated;
    std::vector<uint8_t> image(size_t(id / 8 + 1) * (4 + 8 * 68), 0);
    size_t at = size_t(id / 8) * (4 + 8 * 68) + 4 + size_t(id % 8) * 68;
    image[at + 1] = 1;
    image[at + 2] = 2;
    image[at + 65] = 3;  // frame count
    image[at + 66] = 1;  // interval
    AnimData::Load(image.data(), image.size());
    // The hook reports a 20x80 picture for the second frame and 44x44 for all others. Each
    // object's bounds must therefore follow the frame currently shown.
    host_.artSize = [](uint16_t g, int* w, int* h) {
        *w = g == kAnimated + 1 ? 20 : 44;
        *h = g == kAnimated + 1 ? 80 : 44;
        return true;
    };
    std::vector<CObj*> objects;
    for (int dx : {1, 3}) {
        WorldMap::Instance().CreateStatic(StaticCell{kAnimated, kPlayerX + dx, kPlayerY, 0, 0, -1, 0});
        objects.push_back(static_cast<CObj*>(CObjectManager::worldList.tail));
    }
    struct Pass {
        int offset, width, height, sortZ;
    } passes[] = {{1, 20, 80, 1}, {2, 44, 44, 0}, {0, 44, 44, 0}, {1, 20, 80, 1}};
    for (const Pass& p : passes) {
        CObjectManager::UpdateMovement();
        EXPECT_EQ(AnimData::Get(id).frameCounter, p.offset);
        for (CObj* o : objects) {
            EXPECT_EQ(o->animOffset, p.offset);
            EXPECT_EQ(o->bounds.right - o->bounds.left, p.width);
            EXPECT_EQ(o->bounds.bottom - o->bounds.top, p.height);
            EXPECT_EQ(o->sortZ, p.sortZ);
        }
    }
    // Both global hooks are put back so later tests see the plain art size and no animation data.
    host_.artSize = nullptr;
    AnimData::Load(nullptr, 0);
}

// A ceiling of 127 acts as none. An object hides once its z reaches the ceiling (40 hides, 39 does
// not). With the terrain cut on, z equal to the cut height hides.
TEST_F(ObjectDrawTest, HidingRulesOfStaticsAndItems) {
    struct Case {
        const char* name;
        uint16_t tile;
        int z, ceiling;
        bool cut;
        int cutHeight;
        bool hidden;
    } cases[] = {
        {"plain", kPlain, 0, 127, false, 0, false},
        {"internal", kInternal, 0, 127, false, 0, true},
        {"roof under a ceiling", kRoof, 0, 40, false, 0, true},
        {"roof without ceiling", kRoof, 0, 127, false, 0, false},
        {"at the ceiling", kPlain, 40, 40, false, 0, true},
        {"below the ceiling", kPlain, 39, 40, false, 0, false},
        {"at the cut height", kPlain, 16, 127, true, 16, true},
        {"land before it at the cut", kTall, -1, 127, true, 0, true},  // the land of z 0 sorts first
        {"land before it below the cut", kTall, -1, 127, true, 1, false},
        {"below the cut over low land", kPlain, 5, 127, true, 16, false},
    };
    // Each case sets the global draw state before creating its static. The object is released at
    // once so the next case sees only its own static.
    for (const Case& c : cases) {
        DrawMapThingie::ceiling = c.ceiling;
        DrawMapThingie::terrainCut = c.cut;
        DrawMapThingie::cutHeight = c.cutHeight;
        WorldMap::Instance().CreateStatic(StaticCell{c.tile, kPlayerX + 2, kPlayerY + 2, c.z, 0, -1, 0});
        auto* o = static_cast<CObj*>(CObjectManager::worldList.tail);
        EXPECT_EQ(o->IsHidden(), c.hidden) << c.name;
        o->Release();
    }
}

}  // namespace
