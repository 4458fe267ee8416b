// The draw table: order inside a cell (keys, land first among equals, insertion order),
// removal with the head repair, the window following the player, the visible cell order
// and picking from the top.
#include <algorithm>

#include "WorldTestEnv.h"
#include "world/WorldMap.h"

namespace {

using namespace worldtest;

std::vector<CDrawItem*> cellOrder(int x, int y) {
    std::vector<CDrawItem*> out;
    for (CDrawItem* n = DrawMapThingie::Head(x, y); n; n = n->cellNext) out.push_back(n);
    return out;
}

bool sortedAndLinked(int x, int y) {
    CDrawItem* prev = nullptr;
    for (CDrawItem* n = DrawMapThingie::Head(x, y); n; prev = n, n = n->cellNext) {
        if (n->cellPrev != prev) return false;
        if (prev && prev->sortZ > n->sortZ) return false;
    }
    return true;
}

bool tableHolds(const CDrawItem* node) {
    for (auto& row : DrawMapThingie::table)
        for (CDrawItem* n : row)
            for (; n; n = n->cellNext)
                if (n == node) return true;
    return false;
}

CObj* placeStatic(uint16_t tile, int x, int y, int z) {
    WorldMap::Instance().CreateStatic(StaticCell{tile, x, y, z, 0, -1, 0});
    return static_cast<CObj*>(CObjectManager::worldList.tail);
}

CDynamicObj* placeItem(uint32_t serial, uint16_t tile, int x, int y, int z) {
    CDynamicObj* o = CObjectManager::CreateObject(serial, tile, 0);
    o->SetLocation(x, y, z);
    return o;
}

using DrawTableTest = WorldTest;

TEST_F(DrawTableTest, OneCellIsOrderedByKeyWithLandFirstAndInsertionOrderAmongEquals) {
    const int x = kPlayerX + 3, y = kPlayerY + 3;
    ASSERT_EQ(cellOrder(x, y).size(), 1u);  // the land tile of the view
    CDrawItem* land = cellOrder(x, y)[0];
    CObj* tall = placeStatic(kTall, x, y, 0);        // key 1 (has height)
    CObj* plain = placeStatic(kPlain, x, y, 0);      // key 0
    CObj* back = placeStatic(kBackground, x, y, 0);  // key -1, after land of the same key
    CDynamicObj* first = placeItem(0x40000001, kPlain, x, y, 0);   // key 0, after the static
    send(mobile(0x78, 0x00000200, 300, x, y, 0).u32(0));           // mobile: key 1, after the tall static
    CDrawItem* mob = find(0x200);
    ASSERT_NE(mob, nullptr);
    std::vector<CDrawItem*> expected = {land, back, plain, first, tall, mob};
    EXPECT_EQ(cellOrder(x, y), expected);
    EXPECT_EQ(land->sortZ, -1);
    EXPECT_EQ(back->sortZ, -1);
    EXPECT_TRUE(sortedAndLinked(x, y));

    // Removing from the middle and re-inserting keeps the order.
    plain->RemoveFromDrawList();
    EXPECT_TRUE(sortedAndLinked(x, y));
    EXPECT_FALSE(plain->inDrawTable);
    plain->AddToDrawList();
    expected = {land, back, first, plain, tall, mob};  // equal keys: in insertion order
    EXPECT_EQ(cellOrder(x, y), expected);
    EXPECT_TRUE(sortedAndLinked(x, y));
}

TEST_F(DrawTableTest, ObjectsAcrossCellsLandInTheirOwnCells) {
    CObj* a = placeStatic(kPlain, kPlayerX + 1, kPlayerY, 5);
    CObj* b = placeStatic(kPlain, kPlayerX, kPlayerY + 1, 7);
    EXPECT_EQ(cellOrder(kPlayerX + 1, kPlayerY).back(), a);
    EXPECT_EQ(cellOrder(kPlayerX, kPlayerY + 1).back(), b);
    EXPECT_EQ(a->columnKey, kPlayerX + 1 - kPlayerY + MapManager::mapWidth());
    EXPECT_EQ(b->diagonalSum, kPlayerX + kPlayerY + 1);
    // Insertion dirtied both rectangles through the host.
    EXPECT_GE(host_.dirty.size(), 2u);
}

TEST_F(DrawTableTest, RemovalWithAStaleCellRepairsEveryHead) {
    const int x = kPlayerX + 25, y = kPlayerY;  // beyond the land of the view: the static is the head
    CObj* o = placeStatic(kPlain, x, y, 0);
    ASSERT_EQ(DrawMapThingie::Head(x, y), o);
    o->x = int16_t(x + 1);  // moved without leaving the table first
    o->RemoveFromDrawList();
    EXPECT_TRUE(logged("code would have asserted because 'DrawMapThingie::table[locY][locX] == this'"));
    EXPECT_FALSE(tableHolds(o));
    EXPECT_EQ(DrawMapThingie::Head(x, y), nullptr);
    o->x = int16_t(x);
    o->Release();
}

TEST_F(DrawTableTest, WindowMovedOneColumnEmptiesExactlyThatColumn) {
    WorldMap& map = WorldMap::Instance();
    const int leaving = kPlayerX - 32, staying = kPlayerX - 31;
    map.CreateLand(LandCell{3, leaving, kPlayerY, 0, {}, false});
    map.CreateLand(LandCell{3, staying, kPlayerY, 0, {}, false});
    CObj* st = placeStatic(kPlain, leaving, kPlayerY + 1, 0);
    CDynamicObj* item = placeItem(0x40000005, kPlain, leaving, kPlayerY + 2, 0);
    (void)item;
    DrawMapThingie::FollowWindow(kPlayerX + 1, kPlayerY);
    EXPECT_FALSE(map.HasLand(leaving, kPlayerY));
    EXPECT_TRUE(map.HasLand(staying, kPlayerY));
    EXPECT_EQ(find(0x40000005), nullptr);  // transient: deleted
    EXPECT_TRUE(st->inDrawTable);          // statics stay for the map side
    EXPECT_EQ(DrawMapThingie::cornerX, kPlayerX + 1 - 32);
}

// Emptying a cell takes every land tile and server object out wherever they stand among the
// statics (the search goes on after land, and starts again after a server object), frees the
// land and keeps the statics in order.
TEST_F(DrawTableTest, EmptyingACellTakesLandAndServerObjectsFromAnyPlace) {
    WorldMap& map = WorldMap::Instance();
    const int x = kPlayerX - 32, y = kPlayerY;  // outside the view: nothing else in the cell
    const int8_t slope[4] = {4, 6, 8, 6};
    int landBefore = CLandTile::pool.InUse(), stretchedBefore = CStretchedLandTile::pool.InUse();
    map.CreateLand(LandCell{3, x, y, 0, {}, false});                      // key -1
    CObj* low = placeStatic(kPlain, x, y, 0);                             // key 0
    map.CreateLand(LandCell{3, x + 64, y, 6, {slope[0], slope[1], slope[2], slope[3]}, true});  // same table cell
    placeItem(0x40000007, kPlain, x, y, 5);                               // key 5
    map.CreateLand(LandCell{3, x, y + 64, 7, {}, false});                 // key 6
    CObj* high = placeStatic(kPlain, x, y, 10);                           // key 10
    ASSERT_EQ(cellOrder(x, y).size(), 6u);
    ASSERT_TRUE(sortedAndLinked(x, y));

    DrawMapThingie::EmptyCell(x & DrawMapThingie::kMask, y & DrawMapThingie::kMask);
    EXPECT_EQ(cellOrder(x, y), (std::vector<CDrawItem*>{low, high}));
    EXPECT_TRUE(sortedAndLinked(x, y));
    EXPECT_EQ(find(0x40000007), nullptr);
    EXPECT_EQ(CLandTile::pool.InUse(), landBefore);
    EXPECT_EQ(CStretchedLandTile::pool.InUse(), stretchedBefore);
}

TEST_F(DrawTableTest, WindowMovedSixtyFourCellsEmptiesEverythingButThePlayer) {
    DrawMapThingie::FollowWindow(kPlayerX + 64, kPlayerY);
    int land = 0;
    for (auto& row : DrawMapThingie::table)
        for (CDrawItem* n : row)
            for (; n; n = n->cellNext) land += n->IsLand();
    EXPECT_EQ(land, 0);
    EXPECT_TRUE(CObjectManager::player->inDrawTable);
    EXPECT_GT(host_.redraws, 0);
}

TEST_F(DrawTableTest, VisibleCellsAreTheDiamondInDiagonalOrder) {
    const DrawMapThingie::WindowCell* cells = DrawMapThingie::VisibleCells();
    int prevSum = -1, prevU = -1;
    for (int i = 0; i < DrawMapThingie::kVisibleCells; ++i) {
        int u = cells[i].u, v = cells[i].v, sum = u + v;
        ASSERT_LT(std::abs(u - v), 30);
        ASSERT_TRUE(sum > 30 && sum < 98);
        ASSERT_TRUE(sum > prevSum || (sum == prevSum && u > prevU)) << i;
        prevSum = sum;
        prevU = u;
    }
    EXPECT_EQ(cells[0].u + cells[0].v, 31);
}

TEST_F(DrawTableTest, PickingFindsTheFrontMostNode) {
    const int x = kPlayerX + 2, y = kPlayerY + 2;
    CDynamicObj* it = placeItem(0x40000009, kPlain, x, y, 0);
    int cx = (it->bounds.left + it->bounds.right) / 2, cy = (it->bounds.top + it->bounds.bottom) / 2;
    EXPECT_EQ(DrawMapThingie::HitTest(cx, cy, false), it);
    EXPECT_EQ(CObjectManager::GetObjAtScreenLoc(cx, cy), it);  // null host camera at (0, 0)
    it->RemoveFromWorld();
    CDrawItem* land = DrawMapThingie::HitTest(cx, cy, false);
    ASSERT_NE(land, nullptr);
    EXPECT_TRUE(land->IsLand());
    EXPECT_EQ(DrawMapThingie::HitTest(cx, cy, true), nullptr);
    it->SetLocation(x, y, 0);
}

TEST_F(DrawTableTest, ALargeMobileIsShiftedAndCutIntoBandsBelowItsFoot) {
    host_.hasFrame = true;
    host_.frame = {-22, -60, 100, 100};  // 122 pixels right of the foot's left edge, 100 below it
    const int x = kPlayerX + 2, y = kPlayerY + 2;
    send(mobile(0x78, 0x00000200, 300, x, y).u32(0));
    auto* m = static_cast<CMobile*>(find(0x200));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->cellOffset, 2);
    EXPECT_EQ(cellOrder(x + 2, y - 2).back(), m);
    std::vector<std::pair<int, int>> bands;
    for (CBigMobComponent* p = m->bigMobPieces; p; p = p->next) {
        EXPECT_TRUE(p->inDrawTable);
        EXPECT_EQ(p->sortZ, m->sortZ);
        bands.push_back({p->clipTop - m->anchorY, p->clipBottom - m->anchorY});
        EXPECT_EQ(cellOrder(p->x, p->y).back(), p);
    }
    EXPECT_EQ(bands, (std::vector<std::pair<int, int>>{{0, 44}, {44, 88}, {88, 100}}));
    // A person's body (400 and above) is not cut; removal takes the pieces out first.
    m->RemoveFromDrawList();
    EXPECT_EQ(m->bigMobPieces, nullptr);
    EXPECT_FALSE(logged("code would have asserted"));
    m->graphic = 400;
    m->AddToDrawList();
    EXPECT_EQ(m->bigMobPieces, nullptr);
}

TEST_F(DrawTableTest, MobileStandingOnTopOfATallStaticIsHiddenUnderACeiling) {
    placeStatic(kTall, kPlayerX, kPlayerY, 0);
    EXPECT_FALSE(CObjectManager::player->IsHidden());
    DrawMapThingie::ceiling = 0;
    EXPECT_TRUE(CObjectManager::player->IsHidden());
}

}  // namespace

namespace {

using namespace worldtest;

// The top height of a stretched tile halves the sum of its split diagonal by an arithmetic
// shift, so odd negative sums round down; its key is one below, and an item of that key in
// the cell draws after the land, not under it.
TEST_F(DrawTableTest, StretchedLandTopHeightRoundsDownAndItsItemsDrawAfterIt) {
    struct Case {
        int8_t corners[4];
        int top;
    } cases[] = {
        {{-1, -4, 0, 0}, -1},   // split 0-2, sum -1
        {{-6, -1, 0, 0}, -1},   // split 1-3, sum -1
        {{-5, -9, -2, 0}, -4},  // split 0-2, sum -7
        {{-3, 0, 0, 0}, 0},     // split 1-3, sum 0
        {{2, -3, 1, 0}, 1},     // split 0-2, sum 3
    };
    const int x = kPlayerX + 6, y = kPlayerY + 6;
    for (const Case& c : cases) {
        auto* land = new CStretchedLandTile(1, x, y, c.corners);
        land->AddToDrawList();
        EXPECT_EQ(land->GetTopZ(), c.top);
        EXPECT_EQ(land->sortZ, c.top - 1);
        CObj* item = new CObj(kPlain);
        item->SetLocation(x, y, c.top - 1);
        std::vector<CDrawItem*> order;
        for (CDrawItem* n = DrawMapThingie::Head(x, y); n; n = n->cellNext)
            if (n == land || n == item) order.push_back(n);
        EXPECT_EQ(order, (std::vector<CDrawItem*>{land, item})) << "top " << c.top;
        item->Release();
        land->Release();
    }
}

}  // namespace
