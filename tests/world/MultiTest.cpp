// Multis: records laid out by hand (12-byte entries: tile, x, y, z offsets, flags), expanded
// into components by the object packet, moved together, kept in range by their radius,
// released with their object, and the placement preview. Also the mends: lengths that are
// not whole entries, components off the map, a missing record.
#include <gtest/gtest.h>

#include <vector>

#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "world/MultiManager.h"
#include "world/Obj.h"
#include "world/WorldTestEnv.h"

using namespace worldtest;

namespace {

constexpr uint32_t kHouse = 0x40000100;

struct E {
    uint16_t tile;
    int16_t x, y, z;
    uint32_t flags;
};

void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, uint16_t(v));
    Put16(b, uint16_t(v >> 16));
}

class MultiTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // 0: a house: the object (kTall), three shown pieces, one hidden sign, a piece 9 steps
        // east. 1: a single entry. 2: one entry and a stray byte. 3: absent. 4: a piece far
        // west of the object (off the map near x 0).
        Record({{kTall, 0, 0, 0, 1},
                {kPlain, 1, 0, 0, 1},
                {kPlain, 0, 1, 0, 1},
                {kPlain, -2, -2, 20, 1},
                {kLamp, 0, 3, 0, 0},
                {kWall, 9, 0, 0, 1}});
        Record({{kBag, 0, 0, 0, 1}});
        Record({{kBox, 0, 0, 0, 1}}, 1);
        Absent();
        Record({{kTall, 0, 0, 0, 1}, {kPlain, -5, 0, 0, 1}, {kPlain, 2, 0, 0, 1}});
        std::vector<std::vector<uint8_t>> files(DataFile::Count);
        files[DataFile::MultiIdx] = index_;
        files[DataFile::Multi] = content_;
        CDHDCache::Options o;
        CDHDCache::setOptions(o);
        CDHDCache::InitInMemory(files, {});
    }
    void TearDown() override {
        CDHDCache::shutdown();
        WorldTest::TearDown();
    }
    void Record(const std::vector<E>& entries, int strayBytes = 0) {
        std::vector<uint8_t> rec;
        for (const E& e : entries) {
            Put16(rec, e.tile);
            Put16(rec, uint16_t(e.x));
            Put16(rec, uint16_t(e.y));
            Put16(rec, uint16_t(e.z));
            Put32(rec, e.flags);
        }
        rec.insert(rec.end(), size_t(strayBytes), 0xEE);
        Put32(index_, uint32_t(content_.size()));
        Put32(index_, uint32_t(rec.size()));
        Put32(index_, 0);
        content_.insert(content_.end(), rec.begin(), rec.end());
    }
    void Absent() {
        Put32(index_, 0xFFFFFFFFu);
        Put32(index_, 0xFFFFFFFFu);
        Put32(index_, 0);
    }
    CDynamicObj* Place(uint32_t serial, int id, int x, int y, int z = 0) {
        send(item(serial, uint16_t(0x4000 + id), x, y, z));
        return find(serial);
    }
    // The shown pieces in the world list, as (tile, x, y, z).
    static std::vector<std::vector<int>> ShownPieces() {
        std::vector<std::vector<int>> out;
        for (CObj* o = CObjectManager::worldList.head; o; o = CObjectManager::worldList.Next(o))
            if (o->IsMultiComponent()) out.push_back({o->graphic, o->x, o->y, o->z});
        return out;
    }

    std::vector<uint8_t> index_, content_;
};

TEST_F(MultiTest, AHouseBecomesItsObjectAndItsShownPieces) {
    CDynamicObj* house = Place(kHouse, 0, kPlayerX + 2, kPlayerY + 2, 5);
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(house->graphic, kTall);
    EXPECT_EQ(house->drawHue, 0);
    ASSERT_NE(house->multiData, nullptr);
    EXPECT_EQ(house->multiData->components.size(), 4u);  // the sign (flags 0) is not one
    EXPECT_EQ(house->multiData->radius, 9);
    const int x = kPlayerX + 2, y = kPlayerY + 2;
    EXPECT_EQ(ShownPieces(), (std::vector<std::vector<int>>{
                                 {kPlain, x + 1, y, 5}, {kPlain, x, y + 1, 5}, {kPlain, x - 2, y - 2, 25}, {kWall, x + 9, y, 5}}));
}

TEST_F(MultiTest, MovingTheMultiOneCellMovesEveryPiece) {
    Place(kHouse, 0, kPlayerX, kPlayerY);
    const auto before = ShownPieces();
    CDynamicObj* ship = Place(kHouse, 0, kPlayerX + 1, kPlayerY);
    EXPECT_EQ(ship->x, kPlayerX + 1);
    const auto after = ShownPieces();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i][1], before[i][1] + 1);
        EXPECT_EQ(after[i][2], before[i][2]);
    }
    // Placed again at the same place: nothing is rebuilt.
    const CObj* first = ship->multiData->components[0].obj;
    Place(kHouse, 0, kPlayerX + 1, kPlayerY);
    EXPECT_EQ(ship->multiData->components[0].obj, first);
}

TEST_F(MultiTest, TheRadiusKeepsAFarHouseInRangeAndPiecesComeAndGoWithTheView) {
    const int range = CObjectManager::player->viewRange;
    // The object 5 cells beyond the view range; its far piece (9 east) is in view the other way.
    CDynamicObj* house = Place(kHouse, 0, kPlayerX - range - 5, kPlayerY);
    ASSERT_NE(house, nullptr) << "released at once although its radius is 9";
    CObjectManager::UpdateMovement();
    ASSERT_EQ(find(kHouse), house);
    // The pieces near the object are out of view, the far one is shown.
    EXPECT_EQ(ShownPieces(), (std::vector<std::vector<int>>{{kWall, kPlayerX - range + 4, kPlayerY, 0}}));
    // 10 cells beyond the range the house goes, its pieces with it.
    Place(kHouse, 0, kPlayerX - range - 10, kPlayerY);
    CObjectManager::UpdateMovement();
    EXPECT_EQ(find(kHouse), nullptr);
    EXPECT_TRUE(ShownPieces().empty());
}

TEST_F(MultiTest, ASingleEntryATrimmedRecordAndAMissingOne) {
    CDynamicObj* bag = Place(kHouse, 1, kPlayerX, kPlayerY);
    EXPECT_EQ(bag->graphic, kBag);
    EXPECT_TRUE(bag->multiData->components.empty());
    // One entry and a stray byte: the entry counts, the byte is dropped.
    CDynamicObj* box = Place(kHouse + 1, 2, kPlayerX, kPlayerY + 1);
    EXPECT_EQ(box->graphic, kBox);
    // No record: the object stays item 1, without multi data.
    CDynamicObj* missing = Place(kHouse + 2, 3, kPlayerX, kPlayerY + 2);
    EXPECT_EQ(missing->graphic, 1);
    EXPECT_EQ(missing->multiData, nullptr);
    EXPECT_EQ(missing->x, kPlayerX);
}

TEST_F(MultiTest, PiecesOffTheMapAreNotPlacedNorCounted) {
    // The player stands near the map's west edge; a piece 5 west of x 3 would be at -2.
    CObjectManager::EnterWorld(kPlayer, 400, 4, 100, 0, 2);
    CDynamicObj* tent = Place(kHouse, 4, 3, 100);
    ASSERT_NE(tent, nullptr);
    EXPECT_EQ(tent->multiData->radius, 2);
    EXPECT_EQ(ShownPieces(), (std::vector<std::vector<int>>{{kPlain, 5, 100, 0}}));
}

TEST_F(MultiTest, DeletingTheMultiOrClearingTheWorldTakesEveryPiece) {
    Place(kHouse, 0, kPlayerX, kPlayerY);
    Place(kHouse + 1, 0, kPlayerX + 3, kPlayerY);
    ASSERT_EQ(ShownPieces().size(), 8u);
    send(std::move(Packet(0x1D).u32(kHouse)));
    EXPECT_EQ(find(kHouse), nullptr);
    EXPECT_EQ(ShownPieces().size(), 4u);
    EXPECT_EQ(MultiManager::Multis().size(), 1u);
    CObjectManager::ClearWorld();
    EXPECT_TRUE(ShownPieces().empty());
    EXPECT_TRUE(MultiManager::Multis().empty());
}

TEST_F(MultiTest, ThePreviewShowsEveryEntryAtTheCursorCell) {
    ASSERT_TRUE(MultiManager::BuildPreview(0, 1, 0, 7));
    // Every entry, the hidden sign too, offsets less the packet's x offset.
    ASSERT_EQ(MultiManager::Preview().size(), 6u);
    EXPECT_EQ(MultiManager::Preview()[4].dx, -1);
    EXPECT_EQ(MultiManager::Preview()[4].dy, 3);
    MultiManager::ShowPreview(kPlayerX, kPlayerY, 10);
    EXPECT_EQ(CObjectManager::previewList.count, 6);
    // Ground 10 + the packet's z offset 7 (once) + the entry's 20.
    int highest = 0;
    for (CObj* o = CObjectManager::previewList.head; o; o = CObjectManager::previewList.Next(o))
        highest = std::max(highest, int(o->z));
    EXPECT_EQ(highest, 37);
    MultiManager::ShowPreview(kPlayerX + 1, kPlayerY, 10);
    EXPECT_EQ(CObjectManager::previewList.count, 6);
    MultiManager::HidePreview();
    EXPECT_EQ(CObjectManager::previewList.count, 0);
    EXPECT_FALSE(MultiManager::BuildPreview(3, 0, 0, 0));
    EXPECT_TRUE(MultiManager::Preview().empty());
}

TEST_F(MultiTest, ABadPointerIsRefused) {
    EXPECT_FALSE(MultiManager::AddMultiComp(nullptr));
    EXPECT_TRUE(logged("AddMultiComp: either pointer 'pObj' is not valid"));
}

}  // namespace
