// Tile data records and the hue table, decoded at the offsets the file layout gives.
#include "DatagenFixture.h"
#include "World.h"

using namespace datagen_test;

namespace {

size_t LandRecord(int id) { return static_cast<size_t>(id / 32) * 836 + 4 + (id % 32) * 26; }
size_t ItemRecord(int id) { return 428032 + static_cast<size_t>(id / 32) * 1188 + 4 + (id % 32) * 37; }

struct ItemCase {
    uint16_t id;
    uint32_t flags;  // bits that must be set
    int quality;     // -1: not checked
    int height;
    const char* name;
};

TEST(DatagenTileData, ItemRecordsCarryTheFlagsThatMatter) {
    using namespace datagen;
    const ItemCase cases[] = {
        {kItemWallSouth, kFlagImpassable, -1, 20, "stone wall"},
        {kItemFloor, kFlagSurface, -1, 0, "wooden floor"},
        {kItemStairs, kFlagSurface | kFlagBridge, -1, 5, "stairs"},
        {kItemRoof, kFlagRoof, -1, 3, "roof"},
        {kItemDoor, kFlagDoor, -1, 20, "wooden door"},
        {kItemFoliage, kFlagFoliage, -1, 20, "leaves"},
        {kItemLampPost, kFlagLight, 1, 20, "lamp post"},
        {kItemWallTorch, kFlagLight, 2, 5, "wall torch"},
        {kItemFire, kFlagAnimated | kFlagLight, 2, 10, "fire"},
        {kItemCoins, kFlagStackable, -1, 1, "gold coin"},
        {kItemBackpack, kFlagContainer | kFlagWearable, 21, 4, "backpack"},
        {kItemShirt, kFlagWearable | kFlagPartialHue, 5, 1, "shirt"},
        {kItemSword, kFlagWearable, 1, 1, "sword"},
        {kItemSpark, 0, 4, 0, "spark"},  // four frames by its quality byte
    };
    const auto& t = File("tiledata.mul");
    for (const ItemCase& c : cases) {
        size_t r = ItemRecord(c.id);
        EXPECT_EQ(U32(t, r) & c.flags, c.flags) << c.name;
        if (c.quality >= 0) {
            EXPECT_EQ(t.at(r + 5), c.quality) << c.name;
        }
        EXPECT_EQ(t.at(r + 16), c.height) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&t.at(r + 17))), c.name);
    }
    // A worn shirt is drawn with its animation body; a held torch gives light shape 2.
    EXPECT_EQ(U16(t, ItemRecord(kItemShirt) + 10), kAnimShirt);
    EXPECT_EQ(U16(t, ItemRecord(kItemTorch) + 14), 2);
    // An unused item id is all zero.
    EXPECT_EQ(U32(t, ItemRecord(0x3000)), 0u);
}

// The record offsets the tests read at, worked out by hand from the file layout (groups of
// 32 records behind a 4-byte header; land groups of 836 bytes, then item groups of 1188).
TEST(DatagenTileData, RecordOffsetsOfTheTestsAreThoseOfTheFileLayout) {
    struct Case {
        int id;
        size_t land, item;
    } cases[] = {
        {0, 4, 428036},          // first record of the first group
        {1, 30, 428073},         // one record on
        {31, 810, 429183},       // last record of the first group
        {32, 840, 429224},       // first record of the second group, behind its header
        {0x2000, 214020, 732164},  // item group 256
        {16383, 428006, 1036251},  // the last records end the sections
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LandRecord(c.id), c.land) << c.id;
        EXPECT_EQ(ItemRecord(c.id), c.item) << c.id;
    }
    EXPECT_EQ(File("tiledata.mul").size(), 1036288u);
}

TEST(DatagenTileData, LandRecordsHaveWaterBitsAndTextures) {
    using namespace datagen;
    const auto& t = File("tiledata.mul");
    EXPECT_EQ(U32(t, LandRecord(kLandWater)), kFlagImpassable | kFlagWet);
    EXPECT_EQ(U16(t, LandRecord(kLandGrass) + 4), 1);
    EXPECT_EQ(U16(t, LandRecord(kLandRoad) + 4), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&t.at(LandRecord(kLandDirt) + 6))), "dirt");
}

uint16_t Ramp(int entry, int level) {
    size_t pos = static_cast<size_t>(entry / 8) * (4 + 8 * 88) + 4 + (entry % 8) * 88 + 2 * level;
    return U16(File("hues.mul"), pos);
}

int Brightness(uint16_t c) { return ((c >> 10) & 31) + ((c >> 5) & 31) + (c & 31); }

TEST(DatagenHues, RampsRiseFromDarkToBrightWithoutTransparentColours) {
    for (int e : {0, 1, 52, 367, 994, 2999}) {
        for (int l = 0; l < 32; ++l) {
            EXPECT_NE(Ramp(e, l), 0) << e << " " << l;
            EXPECT_EQ(Ramp(e, l) & 0x8000, 0);
            if (l) {
                EXPECT_GE(Brightness(Ramp(e, l)), Brightness(Ramp(e, l - 1))) << e << " " << l;
            }
        }
        EXPECT_LT(Brightness(Ramp(e, 0)), Brightness(Ramp(e, 31)));
    }
    // The grey-view entry is a grey ramp.
    uint16_t g = Ramp(994, 20);
    EXPECT_EQ(g >> 5, g & 0x3FF);
    const auto& h = File("hues.mul");
    size_t entry5 = 4 + 5 * 88;
    EXPECT_EQ(U16(h, entry5 + 64), Ramp(5, 0));   // table start
    EXPECT_EQ(U16(h, entry5 + 66), Ramp(5, 31));  // table end
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h[entry5 + 68])), "Hue 6");
}

}  // namespace
