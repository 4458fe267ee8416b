// The map, the statics and the map-block check table, decoded from the bytes.
#include "DatagenFixture.h"
#include "Md5.h"
#include "World.h"

#include <sstream>

using namespace datagen_test;

namespace {

struct CellValue {
    uint16_t land;
    int z;
};

CellValue CellAt(int x, int y) {
    const auto& map = File("map0.mul");
    // Blocks are 8 by 8 cells, numbered column by column with 512 blocks per column; the cell (70,
    // 180), for example, lies in block 8 * 512 + 22 = 4118.
    size_t block = static_cast<size_t>((x >> 3) * 512 + (y >> 3));
    // A block is a 4-byte header followed by 64 cells of 3 bytes (16-bit land id, signed 8-bit z),
    // row by row; for (70, 180) the cell is 4 * 8 + 6 = 38, at 4118 * 196 + 4 + 114.
    size_t pos = block * 196 + 4 + 3 * ((y & 7) * 8 + (x & 7));
    // The int8_t cast makes bytes above 127 read as negative heights.
    return {U16(map, pos), static_cast<int8_t>(map.at(pos + 2))};
}

struct StaticValue {
    uint16_t id;
    int x, y, z;
    uint16_t hue;
};

std::vector<StaticValue> StaticsAt(int x, int y) {
    size_t block = static_cast<size_t>((x >> 3) * 512 + (y >> 3));
    // Statics share the map's block numbering, with one index record per block; an absent block
    // gives an empty record.
    std::vector<uint8_t> rec = Record("staidx0.mul", "statics0.mul", block);
    EXPECT_EQ(rec.size() % 7, 0u);
    std::vector<StaticValue> out;
    for (size_t p = 0; p + 7 <= rec.size(); p += 7) {
        // A static is 7 bytes: a 16-bit id, x and y offsets within the block, a signed z and a
        // 16-bit hue; x & ~7 gives the block's western column.
        StaticValue s{U16(rec, p), (x & ~7) + rec[p + 2], (y & ~7) + rec[p + 3], static_cast<int8_t>(rec[p + 4]),
                      U16(rec, p + 5)};
        // Only statics on the requested cell are kept.
        if (s.x == x && s.y == y) out.push_back(s);
    }
    return out;
}

bool Has(const std::vector<StaticValue>& v, uint16_t id, int z) {
    for (const auto& s : v)
        if (s.id == id && s.z == z) return true;
    return false;
}

TEST(DatagenMap, TerrainKindsSitWhereTheWorldPutsThem) {
    EXPECT_EQ(CellAt(0, 0).land, datagen::kLandWater);
    EXPECT_EQ(CellAt(255, 4095).land, datagen::kLandWater);
    EXPECT_EQ(CellAt(70, 70).land, datagen::kLandWater);
    EXPECT_EQ(CellAt(60, 128).land, datagen::kLandRoad);
    EXPECT_EQ(CellAt(datagen::kStartX, datagen::kStartY).z, datagen::kStartZ);
    CellValue peak = CellAt(80, 180);
    EXPECT_EQ(peak.land, datagen::kLandRock);
    EXPECT_EQ(peak.z, 40);
}

TEST(DatagenMap, HillSlopeIsNotFlatSoItIsDrawnStretched) {
    // Corners (x, y), (x+1, y), (x+1, y+1), (x, y+1) of a slope cell differ.
    int x = 70, y = 180;
    CellValue a = CellAt(x, y), b = CellAt(x + 1, y), c = CellAt(x + 1, y + 1), d = CellAt(x, y + 1);
    // At least one corner must differ in height from the others.
    EXPECT_FALSE(a.z == b.z && b.z == c.z && c.z == d.z);
    EXPECT_EQ(a.land, datagen::kLandGrass);  // grass has a texture
}

TEST(DatagenMap, EveryDryCellKeepsItsViewInsideTheFile) {
    // Land is created 18 cells around the player; the statics window spans 6 blocks from
    // (x - 18) >> 3. Both must stay inside the 256 columns of the file and away from x, y < 0.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // Water cells are exempt from the bounds below.
            if (CellAt(x, y).land == datagen::kLandWater) continue;
            ASSERT_GE(x - 18, 0) << x << "," << y;
            ASSERT_GE(y - 18, 0) << x << "," << y;
            ASSERT_LT(x + 18, 256) << x << "," << y;
            // The statics window covers 6 blocks starting at (x - 18) >> 3, and the file has 32
            // block columns; x = 233 gives 26 + 5 = 31 and passes, while x = 234 gives 27 + 5 = 32
            // and fails.
            ASSERT_LT(((x - 18) >> 3) + 5, 32) << x << "," << y;
        }
}

TEST(DatagenMap, StartViewStaysInsideTheFile) {
    // The land around the player (18 cells) and the 6 x 6 statics window are in the file.
    const auto& map = File("map0.mul");
    // The extra 8 adds one block of margin beyond the 18-cell view.
    int maxX = datagen::kStartX + 18 + 8, maxY = datagen::kStartY + 18 + 8;
    // The byte end of the block holding (maxX, maxY) must come before the end of the file.
    EXPECT_LT(static_cast<size_t>((maxX >> 3) * 512 + (maxY >> 3)) * 196 + 196, map.size());
    EXPECT_GE(datagen::kStartX - 18 - 8, 0);
}

TEST(DatagenMap, HouseStaticsHaveDoorStairsRoofAndFloor) {
    EXPECT_TRUE(Has(StaticsAt(114, 119), datagen::kItemDoorOpen, 0));
    EXPECT_TRUE(Has(StaticsAt(112, 111), datagen::kItemStairs, 0));
    EXPECT_TRUE(Has(StaticsAt(115, 111), datagen::kItemStairs, 15));
    EXPECT_TRUE(Has(StaticsAt(115, 115), datagen::kItemRoof, 20));
    EXPECT_TRUE(Has(StaticsAt(115, 115), datagen::kItemFloor, 0));
    EXPECT_TRUE(Has(StaticsAt(110, 115), datagen::kItemWallEast, 0));
    EXPECT_TRUE(Has(StaticsAt(126, 130), datagen::kItemLampPost, 0));
    EXPECT_TRUE(Has(StaticsAt(132, 134), datagen::kItemFire, 0));
    EXPECT_TRUE(Has(StaticsAt(123, 136), datagen::kItemFoliage, 0));
    EXPECT_TRUE(Has(StaticsAt(130, 138), datagen::kItemWallSouth, 0));
    auto bag = StaticsAt(135, 134);
    // The bag's cell holds exactly one static, whose hue is 0x21.
    ASSERT_EQ(bag.size(), 1u);
    EXPECT_EQ(bag[0].hue, 0x21);
}

TEST(DatagenMap, ThePathCasesAreAnEnclosureAPinchAndARise) {
    using namespace datagen;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy) EXPECT_TRUE(Has(StaticsAt(kPathEnclosure.x + dx, kPathEnclosure.y + dy), kItemWallPost, 0)) << dx << dy;
    EXPECT_TRUE(StaticsAt(kPathEnclosure.x, kPathEnclosure.y).empty());
    EXPECT_TRUE(Has(StaticsAt(kPathPinch.x + 1, kPathPinch.y), kItemWallPost, 0));
    EXPECT_TRUE(Has(StaticsAt(kPathPinch.x, kPathPinch.y + 1), kItemWallPost, 0));
    // The pinch has posts on two sides, while the diagonal cell between them and the cell itself
    // are empty.
    EXPECT_TRUE(StaticsAt(kPathPinch.x + 1, kPathPinch.y + 1).empty());
    EXPECT_TRUE(StaticsAt(kPathPinch.x, kPathPinch.y).empty());
    EXPECT_EQ(CellAt(kPathRise.x, kPathRise.y).land, kLandCliff);
    EXPECT_TRUE(Has(StaticsAt(kPathRise.x, kPathRise.y), kItemFloor, kPathRiseZ));
    EXPECT_GT(kPathRiseZ, 8);
}

TEST(DatagenMap, TheWalkingYardHasACellForEachWalkingCase) {
    using namespace datagen;
    // Both yard cells use void land; one carries a floor at z 0 and the other has no statics.
    EXPECT_EQ(CellAt(kYardSkipped.x, kYardSkipped.y).land, kLandVoid);
    EXPECT_TRUE(Has(StaticsAt(kYardSkipped.x, kYardSkipped.y), kItemFloor, 0));
    EXPECT_EQ(CellAt(kYardSkippedBare.x, kYardSkippedBare.y).land, kLandVoid);
    EXPECT_TRUE(StaticsAt(kYardSkippedBare.x, kYardSkippedBare.y).empty());
    EXPECT_EQ(CellAt(kYardCliff.x, kYardCliff.y).land, kLandCliff);
    EXPECT_TRUE(FindLand(kLandCliff)->flags & kFlagImpassable);
    EXPECT_TRUE(Has(StaticsAt(kYardCorner.x + 1, kYardCorner.y), kItemWallPost, 0));
    EXPECT_TRUE(Has(StaticsAt(kYardCorner.x, kYardCorner.y - 1), kItemWallPost, 0));
    EXPECT_TRUE(StaticsAt(kYardCorner.x + 1, kYardCorner.y - 1).empty());
    EXPECT_TRUE(Has(StaticsAt(kYardDoorX, kYardWallY), kItemDoor, 0));
    EXPECT_TRUE(Has(StaticsAt(kYardDoorX - 1, kYardWallY), kItemWallSouth, 0));
    EXPECT_TRUE(Has(StaticsAt(kYardDoorX + 1, kYardWallY), kItemWallSouth, 0));
    EXPECT_TRUE(StaticsAt(kYardDoorX, kYardWallY + 1).empty());
    for (int y = kYardWaterY0; y <= kYardWaterY1; ++y) {
        EXPECT_EQ(CellAt(kYardBridgeX, y).land, kLandWater);
        EXPECT_TRUE(FindLand(kLandWater)->flags & kFlagWet);
        EXPECT_TRUE(Has(StaticsAt(kYardBridgeX, y), kItemFloor, 0));
        EXPECT_EQ(CellAt(kYardBridgeX - 1, y).land, kLandWater);
    }
    // Each flight of ramps ends 5 below its platform, each ramp's top (half its height above
    // its z) within 2 of the next one's z; east of the platform is the ground.
    EXPECT_EQ(FindItem(kItemRamp)->height, 10);
    EXPECT_TRUE(FindItem(kItemRamp)->flags & kFlagBridge);
    // A ramp at z 15 tops out at 15 + 10 / 2 = 20, the height of the platform next to it.
    EXPECT_TRUE(Has(StaticsAt(kYardStairsEndX, kYardLedge20Y), kItemRamp, 15));
    EXPECT_TRUE(Has(StaticsAt(kYardPlatformX1, kYardLedge20Y), kItemFloor, 20));
    EXPECT_TRUE(Has(StaticsAt(kYardStairsEndX, kYardLedge30Y), kItemRamp, 25));
    // The flight to the 30 ledge runs from z 0, five cells west of its end, up to z 25 at the end.
    EXPECT_TRUE(Has(StaticsAt(kYardStairsEndX - 5, kYardLedge30Y), kItemRamp, 0));
    EXPECT_TRUE(Has(StaticsAt(kYardPlatformX1, kYardLedge30Y), kItemFloor, 30));
    EXPECT_EQ(CellAt(kYardPlatformX0, kYardLedge20Y).land, kLandCliff);
    EXPECT_EQ(CellAt(kYardPlatformX1, kYardLedge30Y).land, kLandCliff);
    EXPECT_EQ(CellAt(kYardBridgeX, kYardWaterY0).z, 0);
    for (int y : {kYardLedge20Y, kYardLedge30Y}) {
        // The cells at the drop column beside both ledges are bare ground at z 0.
        EXPECT_TRUE(StaticsAt(kYardDropX, y).empty());
        EXPECT_EQ(CellAt(kYardDropX, y).z, 0);
    }
    // A walk of five cells east of the start meets nothing.
    for (int x = kStartX + 1; x <= kStartX + 5; ++x) {
        EXPECT_TRUE(StaticsAt(x, kStartY).empty()) << x;
        EXPECT_EQ(CellAt(x, kStartY).z, kStartZ) << x;
        EXPECT_FALSE(FindLand(CellAt(x, kStartY).land)->flags & kFlagImpassable) << x;
    }
}

TEST(DatagenMap, BlocksWithoutStaticsHaveAbsentIndexRecords) {
    // Block 0 holds the cell (0, 0), which is water, and it has no statics, so its index offset is
    // negative.
    EXPECT_LT(Index(File("staidx0.mul"), 0).offset, 0);
}

TEST(DatagenMap, Md5MatchesTheStandardTestVectors) {
    EXPECT_EQ(datagen::Md5Hex(nullptr, 0), "d41d8cd98f00b204e9800998ecf8427e");
    const std::string abc = "abc";
    EXPECT_EQ(datagen::Md5Hex(reinterpret_cast<const uint8_t*>(abc.data()), 3), "900150983cd24fb0d6963f7d28e17f72");
    const std::string longer = "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
    EXPECT_EQ(datagen::Md5Hex(reinterpret_cast<const uint8_t*>(longer.data()), longer.size()),
              "57edf4a22be3c955ac49da2e2107b67a");
}

TEST(DatagenMap, CheckTableListsEveryBlockWithItsDigest) {
    EXPECT_EQ(Manifest("map_check_table"), "mapcheck.txt");
    const auto& table = File("mapcheck.txt");
    std::istringstream in(std::string(table.begin(), table.end()));
    const auto& map = File("map0.mul");
    std::string line;
    size_t lines = 0;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with '#' are skipped.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        size_t block;
        std::string hex;
        s >> block >> hex;
        // Block numbers must run 0, 1, 2 and so on without gaps.
        ASSERT_EQ(block, lines);
        // Only blocks 0, 997, 1994 and so on are hashed again; the other lines are checked only
        // for their numbering.
        if (block % 997 == 0) {
            EXPECT_EQ(hex, datagen::Md5Hex(map.data() + block * 196, 196)) << block;
        }
        ++lines;
    }
    // There must be one line per 196-byte block of the map.
    EXPECT_EQ(lines, map.size() / 196);
}

}  // namespace

namespace {

// The ground shapes of the terrain drawing, read back from the map, the texture index and
// art.def.
TEST(DatagenMap, TerrainShapesNorthWestOfTheStart) {
    // The knoll: a drop of 11 from the peak to the points around it.
    EXPECT_EQ(CellAt(datagen::kKnollX, datagen::kKnollY).z, 20);
    // All eight neighbours of the peak must be at z 9.
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i)
            if (i || j) EXPECT_EQ(CellAt(datagen::kKnollX + i, datagen::kKnollY + j).z, 9) << i << "," << j;
    EXPECT_EQ(CellAt(datagen::kKnollX - 2, datagen::kKnollY - 2).land, datagen::kLandRock);
    const IndexRecord rock = Index(File("texidx.mul"), 3);
    EXPECT_EQ(rock.extra, 1u) << "the knoll's texture has side 128";
    // The needle cell: corners (0, 0, 0, 25).
    EXPECT_EQ(CellAt(datagen::kNeedleX, datagen::kNeedleY).z, 0);
    EXPECT_EQ(CellAt(datagen::kNeedleX + 1, datagen::kNeedleY).z, 0);
    EXPECT_EQ(CellAt(datagen::kNeedleX + 1, datagen::kNeedleY + 1).z, 0);
    EXPECT_EQ(CellAt(datagen::kNeedleX, datagen::kNeedleY + 1).z, 25);
    // The cobblestones slope and have no texture.
    EXPECT_EQ(CellAt(datagen::kRoadSlopeX, datagen::kRoadSlopeY).land, datagen::kLandRoad);
    // The road slope cell and its eastern neighbour differ in height.
    EXPECT_NE(CellAt(datagen::kRoadSlopeX, datagen::kRoadSlopeY).z, CellAt(datagen::kRoadSlopeX + 1, datagen::kRoadSlopeY).z);
    // The moss names a texture record that is absent.
    EXPECT_EQ(CellAt(datagen::kNoTextureX, datagen::kNoTextureY).land, datagen::kLandNoTexture);
    // The texture index record that the moss refers to must be absent, marked by a negative
    // offset.
    EXPECT_LT(Index(File("texidx.mul"), datagen::kTextureMissing).offset, 0);
    // The glade is remapped to land 2.
    EXPECT_EQ(CellAt(datagen::kGladeX, datagen::kGladeY).land, datagen::kLandGlade);
    const auto& def = File("art.def");
    // The newlines on both sides make "6 {2} 0" match only as a whole line of art.def.
    EXPECT_NE(std::string(def.begin(), def.end()).find("\n6 {2} 0\n"), std::string::npos);
}

}  // namespace
