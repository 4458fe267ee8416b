// Tile data: both tables from the file, flag and height queries, the light-source rules,
// names of stacks, and the staff group update written back to the file.
#include "data/TileData.h"
#include "DataTestEnv.h"

#include <cstring>
#include <functional>

namespace {

using namespace zntest;

class TileDataTest : public CoreEnv {
protected:
    void SetUp() override {
        CoreEnv::SetUp();
        img.land(5, TileFlag::Impassable | TileFlag::Wet, 7, "water");
        img.item(0x2000, TileFlag::Bridge, 6, "plank");
        img.item(0x2001, TileFlag::Surface, 6, "floor");
        img.item(3, TileFlag::Stackable, 0, "coin");
        img.item(100, TileFlag::LightSource, 0, "torch", 3, 100);
        img.item(101, 0, 0, "lantern", 9, 99);
        img.item(15874, 0, 0, "brazier", 5);
        img.item(14633, 0, 0, "candle", 2);
        img.item(14634, 0, 0, "not a light", 2);
        img.item(16383, TileFlag::Roof, 1, "last");
        writeBytes(hd + "tiledata.mul", img.bytes);
        ASSERT_TRUE(TileData::LoadFile());
    }
    void TearDown() override {
        TileData::Clear();
        TileData::SetGroupChangeHandler(nullptr);
        CoreEnv::TearDown();
    }
    TileDataImage img;
};

TEST_F(TileDataTest, FlagsHeightsAndNamesOfKnownIds) {
    EXPECT_EQ(TileData::LandFlags(5), TileFlag::Impassable | TileFlag::Wet);
    EXPECT_EQ(TileData::Land(5).textureId, 7);
    EXPECT_STREQ(TileData::Land(5).name, "water");
    EXPECT_EQ(TileData::ItemFlags(0x2000), TileFlag::Bridge);
    EXPECT_STREQ(TileData::Item(0x2000).name, "plank");
    EXPECT_EQ(TileData::ItemFlags(16383), TileFlag::Roof);
    EXPECT_EQ(TileData::ItemFlags(16384), 0u);
    EXPECT_EQ(TileData::ItemFlags(-1), 0u);
    EXPECT_EQ(TileData::StandingHeight(0x2000, 10), 13);  // bridge: half its height
    EXPECT_EQ(TileData::StandingHeight(0x2001, 10), 16);
    EXPECT_EQ(TileData::DisplayName(3, 1), "coin");
    EXPECT_EQ(TileData::DisplayName(3, 5), "coin : 5");
    EXPECT_EQ(TileData::DisplayName(0x2000, 5), "plank");
}

// Every field of a land and an item record, from bytes placed by hand at the offsets of the
// file layout: land record n of group g at g × 836 + 4 + n × 26, item record n of group g at
// 428,032 + g × 1188 + 4 + n × 37. Each field holds bytes no other field holds, so a field
// read from the wrong offset or with the wrong width shows.
TEST_F(TileDataTest, EveryFieldOfALandAndAnItemRecordComesFromItsOffset) {
    const uint8_t landRecord[26] = {
        0x80, 0x00, 0x00, 0x40,  // flags 0x40000080
        0xEF, 0xBE,              // texture id 0xBEEF
        'L', 'a', 'n', 'd', ' ', 'n', 'a', 'm', 'e', ' ', 'o', 'f', ' ', '2', '0', ' ', 'c', 'h', 'a', 'r',
    };
    const uint8_t itemRecord[37] = {
        0x04, 0x03, 0x02, 0x81,  // flags 0x81020304
        0x5A,                    // weight 90
        0x17,                    // quality 0x17
        0xD4, 0xC3, 0xB2, 0xA1,  // amount field 0xA1B2C3D4
        0x66, 0x55,              // animation id 0x5566
        0x88, 0x77,              // default hue 0x7788
        0x63, 0x00,              // worn light id 99
        0x2C,                    // height 44
        'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't',
    };
    struct Case {
        int id;
        size_t offset;
    };
    const Case lands[] = {{0, 4}, {37, 1 * 836 + 4 + 5 * 26}, {16383, 428006}};
    const Case items[] = {{0, 428036}, {33, 429261}, {0x2000, 732164}, {16383, 1036251}};
    Bytes file(1036288, 0);  // 512 land groups of 836 bytes, 512 item groups of 1188
    for (const Case& c : lands) std::copy(std::begin(landRecord), std::end(landRecord), file.begin() + long(c.offset));
    for (const Case& c : items) std::copy(std::begin(itemRecord), std::end(itemRecord), file.begin() + long(c.offset));
    writeBytes(hd + "tiledata.mul", file);
    ASSERT_TRUE(TileData::LoadFile());

    for (const Case& c : lands) {
        SCOPED_TRACE(c.id);
        const LandTileData& t = TileData::Land(c.id);
        EXPECT_EQ(t.flags, 0x40000080u);
        EXPECT_EQ(t.textureId, 0xBEEF);
        EXPECT_STREQ(t.name, "Land name of 20 char");
        EXPECT_EQ(TileData::LandFlags(c.id), 0x40000080u);
    }
    for (const Case& c : items) {
        SCOPED_TRACE(c.id);
        const ItemTileData& t = TileData::Item(c.id);
        EXPECT_EQ(t.flags, 0x81020304u);
        EXPECT_EQ(t.weight, 90);
        EXPECT_EQ(t.quality, 0x17);
        EXPECT_EQ(t.quantity, 0xA1B2C3D4u);
        EXPECT_EQ(t.animId, 0x5566);
        EXPECT_EQ(t.hue, 0x7788);
        EXPECT_EQ(t.lightId, 99);
        EXPECT_EQ(t.height, 44);
        EXPECT_STREQ(t.name, "abcdefghijklmnopqrst");
        EXPECT_EQ(TileData::ItemFlags(c.id), 0x81020304u);
        EXPECT_EQ(TileData::ItemHeight(c.id), 44);
        EXPECT_EQ(TileData::WornLightId(c.id), 99);
    }
    // Neighbours of the records stay empty.
    for (int id : {1, 36, 38, 16382}) EXPECT_EQ(TileData::LandFlags(id), 0u) << id;
    for (int id : {1, 32, 34, 0x1FFF, 0x2001, 16382}) EXPECT_EQ(TileData::ItemFlags(id), 0u) << id;
}

TEST_F(TileDataTest, LightSourceRules) {
    struct Case {
        int id, staticLight, wornLight;
    } cases[] = {
        {100, 3, -1},     // flagged: quality is the light id; worn light 100 gives none
        {101, -1, 99},    // not a light source when static; worn light 99 is kept
        {15874, 5, 0},    // light tile ids whatever their flags
        {14633, 2, 0},
        {14634, -1, 0},
        {0x2000, -1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TileData::StaticLightId(c.id), c.staticLight) << c.id;
        EXPECT_EQ(TileData::WornLightId(c.id), c.wornLight) << c.id;
    }
}

TEST_F(TileDataTest, MissingFileLeavesEmptyTables) {
    std::filesystem::remove(hd + "tiledata.mul");
    FileManager::shutdown();
    FileManager::startup();
    EXPECT_FALSE(TileData::LoadFile());
    EXPECT_EQ(TileData::ItemFlags(0x2000), 0u);
    EXPECT_TRUE(logged("CObjectManager::SetItemTileData: cannot open 'tiledata.mul'.\n"));
}

bool rebuilt = false;
int changedImages = 0;

Bytes UpdatePacket(uint32_t group, size_t records, size_t recordSize, const std::function<void(Bytes&, int)>& rec) {
    Bytes p = {0x41, 0, 0};
    putBE32(p, group);
    putBE32(p, 0xABCD0123);
    for (size_t r = 0; r < records; ++r) {
        size_t before = p.size();
        rec(p, int(r));
        p.resize(before + recordSize, 0);
    }
    p[1] = uint8_t(p.size() >> 8);
    p[2] = uint8_t(p.size());
    return p;
}

TEST_F(TileDataTest, ItemGroupUpdateFromTheEditingServerIsWrittenBack) {
    TileData::SetGroupChangeHandler([](bool land, const TileData::GroupChange& c) {
        rebuilt = c.rebuildLists;
        changedImages = c.imagesChangedCount;
    });
    // Item group 256 (ids 0x2000-0x201F): the first record becomes an animated light.
    Bytes p = UpdatePacket(512 + 256, 32, 37, [](Bytes& b, int r) {
        putBE32(b, r == 0 ? TileFlag::LightSource | TileFlag::Animated : 0);
        b.push_back(0);       // weight
        b.push_back(4);       // quality
        putBE32(b, 0);        // quantity
        putBE16(b, 0);        // animation
        putBE16(b, 0);        // hue
        putBE16(b, 0);        // worn light
        b.push_back(r == 0 ? 8 : 0);  // height
        const char* name = r == 0 ? "lamp" : "";
        b.insert(b.end(), name, name + std::strlen(name));
    });
    EXPECT_FALSE(TileData::HandleUpdatePacket(p.data(), p.size(), false));
    EXPECT_EQ(TileData::ItemFlags(0x2000), TileFlag::Bridge);
    ASSERT_TRUE(TileData::HandleUpdatePacket(p.data(), p.size(), true));
    EXPECT_EQ(TileData::StaticLightId(0x2000), 4);
    EXPECT_EQ(TileData::ItemHeight(0x2000), 8);
    EXPECT_STREQ(TileData::Item(0x2000).name, "lamp");
    EXPECT_EQ(TileData::ItemFlags(0x2001), 0u);
    EXPECT_TRUE(rebuilt);
    EXPECT_EQ(changedImages, 2);  // 0x2000 and 0x2001 changed flags

    std::string file = readFile(hd + "tiledata.mul");
    size_t at = img.itemAt(0x2000);
    EXPECT_EQ(uint8_t(file[at - 4]), 0x23);  // group header, little-endian
    EXPECT_EQ(uint8_t(file[at + 3]), 0x01);  // flags 0x01800000 little-endian
    EXPECT_EQ(uint8_t(file[at + 2]), 0x80);
    EXPECT_EQ(file.substr(at + 17, 4), "lamp");
    EXPECT_EQ(file.size(), img.bytes.size());
}

TEST_F(TileDataTest, LandGroupUpdateAndRefusedPackets) {
    Bytes p = UpdatePacket(0, 32, 26, [](Bytes& b, int r) {
        putBE32(b, r == 5 ? TileFlag::Wet : 0);
        putBE16(b, r == 5 ? 9 : 0);
    });
    ASSERT_TRUE(TileData::HandleUpdatePacket(p.data(), p.size(), true));
    EXPECT_EQ(TileData::LandFlags(5), TileFlag::Wet);
    EXPECT_EQ(TileData::Land(5).textureId, 9);
    std::string file = readFile(hd + "tiledata.mul");
    EXPECT_EQ(uint8_t(file[img.landAt(5) + 4]), 9);

    Bytes tooFar = UpdatePacket(1024, 32, 37, [](Bytes&, int) {});
    EXPECT_FALSE(TileData::HandleUpdatePacket(tooFar.data(), tooFar.size(), true));
    Bytes shortOne = UpdatePacket(600, 31, 37, [](Bytes&, int) {});
    EXPECT_FALSE(TileData::HandleUpdatePacket(shortOne.data(), shortOne.size(), true));
    EXPECT_FALSE(TileData::HandleUpdatePacket(p.data(), 5, true));
}

}  // namespace
