// The map side of the world: statics of the view window, shifts across the wrap line, the
// height questions, the terrain cut and a change of season.
#include "WorldTestEnv.h"
#include "world/WorldMap.h"

namespace {

using namespace worldtest;

using WorldMapTest = WorldTest;

// Takes the tail of the world list; each call follows a CreateStatic, so it reaches the object
// that call just added.
CObj* lastPlaced() { return static_cast<CObj*>(CObjectManager::worldList.tail); }

TEST_F(WorldMapTest, StaticsTakeHueAndLightAndLeaveWithTheirBlock) {
    WorldMap& map = WorldMap::Instance();
    // kLamp has the LightSource flag in the fixture's tile image, so the static is expected on the
    // light list and not transient.
    map.CreateStatic(StaticCell{kLamp, kPlayerX + 1, kPlayerY, 0, 0x0BB8, 7, 0});
    CObj* lamp = lastPlaced();
    EXPECT_EQ(lamp->hue, 1);
    EXPECT_EQ(lamp->lightId, 7);
    EXPECT_TRUE(lamp->onLightList);
    EXPECT_FALSE(lamp->IsTransient());
    map.CreateStatic(StaticCell{kPlain, kPlayerX + 16, kPlayerY, 0, 0, -1, 0});
    CObj* far = lastPlaced();
    map.CreateStatic(StaticCell{kPlain, kPlayerX + 17, kPlayerY, 0, 0, -1, 0});
    CObj* piece = lastPlaced();
    piece->SetMultiComponent(true);
    // Block of the window's north-west corner, 18 cells from the player: (1000 - 18) >> 3 = 122;
    // far (1016) and the piece (1017) lie in block 127, the lamp (1001) in block 125.
    int bx0 = (kPlayerX - 18) >> 3, by0 = (kPlayerY - 18) >> 3;
    ASSERT_GE(far->x >> 3, bx0 + 5);  // the window moves one block east: far's block stays
    // After this call only the piece, marked as a multi component, is expected to remain among the
    // statics, still in the draw table.
    map.DeleteStaticsOutside(bx0 + 6, by0);
    EXPECT_EQ(CObjectManager::lightList.head, nullptr);  // the lamp went with its block
    int statics = 0;
    for (CObj* o = CObjectManager::worldList.head; o; o = CObjectManager::worldList.Next(o))
        statics += !o->IsTransient();
    EXPECT_EQ(statics, 1);  // only the multi piece is left
    EXPECT_TRUE(piece->inDrawTable);
    piece->Release();
}

TEST_F(WorldMapTest, ShiftAcrossTheWrapLineKeepsEveryCell) {
    send(Packet(0x1A).u32(0x40000001).u16(kPlain).u16(uint16_t(kPlayerX + 1)).u16(uint16_t(kPlayerY)).u8(0));
    CDynamicObj* item = find(0x40000001);
    ASSERT_NE(item, nullptr);
    // Taken before the shift so it can be compared with the head at the shifted place.
    CDrawItem* head = DrawMapThingie::Head(item->x, item->y);
    const int W = MapManager::wrapWidth();
    WorldMap::Instance().ShiftObjects(W, 0);
    EXPECT_EQ(item->x, kPlayerX + 1 + W);
    EXPECT_TRUE(item->inDrawTable);
    EXPECT_EQ(DrawMapThingie::Head(item->x, item->y), head);  // same table cell, same order
    EXPECT_EQ(CObjectManager::player->x, kPlayerX + W);
}

TEST_F(WorldMapTest, HeightQuestionsAndTheTerrainCut) {
    WorldMap& map = WorldMap::Instance();
    int z = -1;
    EXPECT_TRUE(map.LandZ(kPlayerX, kPlayerY, &z));
    EXPECT_EQ(z, 0);
    // Thirty cells east is past the 18 cells either side of the player, so no land height is
    // expected there.
    EXPECT_FALSE(map.LandZ(kPlayerX + 30, kPlayerY, &z));
    // A wall of height 20 standing at z 5 spans heights 5 to 24 in the cases below.
    map.CreateStatic(StaticCell{kWall, kPlayerX + 2, kPlayerY, 5, 0, -1, 0});
    // z 5 and 24 lie inside the wall's span and are blocked; 25 is above it and 4 below; the
    // Surface mask misses the wall's Impassable flag, so z 10 passes.
    struct Case {
        int z;
        uint32_t mask;
        bool blocked;
    } cases[] = {{5, TileFlag::Impassable, true},   {24, TileFlag::Impassable, true}, {25, TileFlag::Impassable, false},
                 {4, TileFlag::Impassable, false},  {10, TileFlag::Surface, false}};
    for (const Case& c : cases)
        EXPECT_EQ(map.BlocksLine(kPlayerX + 2, kPlayerY, c.z, c.mask), c.blocked) << c.z;
    EXPECT_FALSE(map.BlocksLine(kPlayerX + 3, kPlayerY, 10, TileFlag::Impassable));
    int before = host_.redraws;
    map.UpdateTerrainCut(0, 20);
    EXPECT_TRUE(DrawMapThingie::terrainCut);
    EXPECT_EQ(DrawMapThingie::cutHeight, 16);
    CDrawItem* land = DrawMapThingie::Head(kPlayerX + 1, kPlayerY);
    ASSERT_TRUE(land && land->IsLand());
    EXPECT_FALSE(land->IsHidden());  // z 0 is below the cut
    map.UpdateTerrainCut(0, 0);
    EXPECT_FALSE(DrawMapThingie::terrainCut);
    // Each of the two UpdateTerrainCut calls is expected to ask the host for one full redraw.
    EXPECT_EQ(host_.redraws, before + 2);
}

TEST_F(WorldMapTest, SeasonChangeRebuildsStaticsAndLandButKeepsServerObjects) {
    WorldMap::Instance().CreateStatic(StaticCell{kPlain, kPlayerX + 1, kPlayerY, 0, 0, -1, 0});
    send(Packet(0x1A).u32(0x40000002).u16(kPlain).u16(uint16_t(kPlayerX + 2)).u16(uint16_t(kPlayerY)).u8(0));
    send(Packet(0xBC).u8(3).u8(1));
    EXPECT_EQ(CObjectManager::season, 3);
    EXPECT_EQ(MapManager::Season(), 3);
    int statics = 0;
    for (CObj* o = CObjectManager::worldList.head; o; o = CObjectManager::worldList.Next(o))
        statics += !o->IsTransient();
    // The static placed at kPlayerX + 1 is gone, while the server item, the land and the player
    // remain.
    EXPECT_EQ(statics, 0);
    ASSERT_NE(find(0x40000002), nullptr);
    EXPECT_TRUE(find(0x40000002)->inDrawTable);
    EXPECT_TRUE(WorldMap::Instance().HasLand(kPlayerX, kPlayerY));
    EXPECT_TRUE(CObjectManager::player->inDrawTable);
}

TEST_F(WorldMapTest, OnlyAChangeOfGeometryIsAChangeOfMap) {
    // Every map number but 2 is map 0.
    struct Case {
        int map;
        bool change;
    } cases[] = {{1, false}, {3, false}, {0, false}, {2, true}, {2, false}, {1, true}, {0, false}, {255, false}};
    // From map 0 the cases go to 1, 3 and 0 with no change, to 2 with one, stay on 2, back to 1
    // with one, then 0 and 255 without.
    for (const Case& c : cases) {
        MapManager::SetView(kPlayerX, kPlayerY, 0, 0);
        ASSERT_TRUE(WorldMap::Instance().HasLand(kPlayerX, kPlayerY));
        const int resets = hooks_.walkResets;
        send(Packet(0xBF).u16(8).u8(uint8_t(c.map)));
        EXPECT_EQ(MapManager::wrapWidth(), c.map == 2 ? 2304 : 5120) << c.map;
        EXPECT_EQ(hooks_.walkResets - resets, c.change ? 1 : 0) << c.map;
        EXPECT_EQ(WorldMap::Instance().HasLand(kPlayerX, kPlayerY), !c.change) << c.map;
    }
}

TEST_F(WorldMapTest, SeasonFourNeedsTheOptionAndStaysUntilTheSecondByteAsks) {
    // With the option off, season 4 is ignored and the season stays 0.
    Config::Desolation = false;
    send(Packet(0xBC).u8(4).u8(1));
    EXPECT_EQ(CObjectManager::season, 0);
    Config::Desolation = true;
    send(Packet(0xBC).u8(4).u8(1));
    EXPECT_EQ(CObjectManager::season, 4);
    // A second byte of 0 leaves season 4 in place; the next packet, with 1, replaces it.
    send(Packet(0xBC).u8(1).u8(0));
    EXPECT_EQ(CObjectManager::season, 4);
    send(Packet(0xBC).u8(1).u8(1));
    EXPECT_EQ(CObjectManager::season, 1);
}

}  // namespace
