// The light pass over a small frame: the base darkness from the global and personal levels
// (DarkNights, a ghost), a lamp's shape lowering it around the lamp, a higher wall south-east
// of the lamp blocking it, coloured light by graphic, and damaged shape files. Expected
// pixels are worked out by hand: a channel c at level k becomes c * (32 - k) / 32.
#include <gtest/gtest.h>

#include <vector>

#include "core/Config.h"
#include "render/DrawList.h"
#include "render/Light.h"
#include "render/Pixel.h"
#include "world/DrawTable.h"
#include "world/Mobile.h"
#include "world/Obj.h"
#include "world/WorldTestEnv.h"

using namespace worldtest;

namespace {

constexpr int kW = 128, kH = 96;
constexpr uint32_t kLampSerial = 0x40000A15;
constexpr uint16_t kWhite = 0x7FFF;

void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

class LightTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Config::DarkNights = false;
        Config::use565 = false;
        // Shape 0: 4 x 4 of intensity 10; shape 1: 2 x 2 of 40 (above 31); shape 2: a record
        // that claims more bytes than the file has.
        std::vector<uint8_t> index, bytes(16, 10);
        bytes.insert(bytes.end(), 4, 40);
        Put32(index, 0), Put32(index, 16), Put16(index, 4), Put16(index, 4);
        Put32(index, 16), Put32(index, 4), Put16(index, 2), Put16(index, 2);
        Put32(index, 18), Put32(index, 400), Put16(index, 20), Put16(index, 20);
        LightManager::LoadLightShapes(index.data(), index.size(), bytes.data(), bytes.size());
        frame.assign(size_t(kW) * kH, kWhite);
    }
    void TearDown() override {
        LightManager::LoadLightShapes(nullptr, 0, nullptr, 0);
        CObjectManager::globalLight = 0;
        CObjectManager::player->personalLight = 0;
        WorldTest::TearDown();
    }
    // Places the camera so that an item's light centre at (x, y, z) falls on (cx, cy).
    static void AimCamera(int x, int y, int z, int cx, int cy) {
        SetCamera(DrawMapThingie::ColumnKey(x, y) * 22 - cx, DrawMapThingie::DiagonalSum(x, y) * 22 - 4 * z + 43 - cy);
    }
    Surface Target() { return Surface{frame.data(), 0, kW, kW, kH}; }
    uint16_t At(int x, int y) const { return frame[size_t(y) * kW + size_t(x)]; }
    static uint16_t Grey(int level) {
        const int c = 31 * (32 - level) / 32;
        return Pix::Make(c, c, c);
    }

    std::vector<uint16_t> frame;
};

TEST_F(LightTest, TheBaseDarknessFromTheLevels) {
    struct Case {
        int global, personal;
        bool darkNights, ghost;
        int expected;
    };
    const Case cases[] = {
        {0, 0, false, false, 0},   {20, 0, false, false, 20}, {20, 5, false, false, 15}, {5, 20, false, false, 0},
        {40, 0, false, false, 31}, {31, 0, false, true, 0},   {20, 0, true, false, 24},  {14, 10, true, false, 4},
        // More personal light than global: no darkness, with dark nights too.
        {13, 30, true, false, 0},
    };
    for (const Case& c : cases) {
        CObjectManager::globalLight = c.global;
        CObjectManager::player->personalLight = c.personal;
        Config::DarkNights = c.darkNights;
        const uint16_t body = CObjectManager::player->graphic;
        if (c.ghost) CObjectManager::player->graphic = 402;
        EXPECT_EQ(LightManager::BaseDarkness(), c.expected) << c.global << " " << c.personal;
        CObjectManager::player->graphic = body;
    }
}

TEST_F(LightTest, LevelZeroLeavesTheFrameAndALevelDarkensEveryChannel) {
    LightManager::DrawLight({0, 0, kW, kH}, Target());
    EXPECT_EQ(frame, std::vector<uint16_t>(size_t(kW) * kH, kWhite));
    CObjectManager::globalLight = 16;
    LightManager::DrawLight({0, 0, 70, kH}, Target());
    EXPECT_EQ(At(0, 0), Grey(16));
    EXPECT_EQ(At(69, 95), Grey(16));
    EXPECT_EQ(At(70, 0), kWhite);  // outside the rectangle
}

TEST_F(LightTest, ALampLowersTheDarknessUnderItsShape) {
    send(item(kLampSerial, kLamp, kPlayerX + 1, kPlayerY));
    ASSERT_NE(find(kLampSerial), nullptr);
    AimCamera(kPlayerX + 1, kPlayerY, 0, 50, 60);
    CObjectManager::globalLight = 20;
    LightManager::DrawLight({0, 0, kW, kH}, Target());
    // The shape's top-left at (50 - 2, 60 - 2 - 22).
    EXPECT_EQ(At(48, 36), Grey(10));
    EXPECT_EQ(At(51, 39), Grey(10));
    EXPECT_EQ(At(47, 36), Grey(20));
    EXPECT_EQ(At(52, 39), Grey(20));
    EXPECT_EQ(At(48, 40), Grey(20));
}

TEST_F(LightTest, AHigherWallSouthEastOfTheLampBlocksItsLight) {
    send(item(kLampSerial, kLamp, kPlayerX + 1, kPlayerY));
    send(item(0x40000001, kWall, kPlayerX + 2, kPlayerY + 1, 10));
    AimCamera(kPlayerX + 1, kPlayerY, 0, 50, 60);
    CObjectManager::globalLight = 20;
    LightManager::DrawLight({0, 0, kW, kH}, Target());
    EXPECT_EQ(At(48, 36), Grey(20));
    // Not higher than 4 above the lamp: the light passes.
    frame.assign(size_t(kW) * kH, kWhite);
    send(item(0x40000001, kWall, kPlayerX + 2, kPlayerY + 1, 4));
    LightManager::DrawLight({0, 0, kW, kH}, Target());
    EXPECT_EQ(At(48, 36), Grey(10));
}

TEST_F(LightTest, ColouredLightLowersEachChannelByTheSourcesColour) {
    // Graphic 2555 gives orange (strong): red lowered by strong[10] = 23, green by 11, blue
    // not at all.
    CObj* torch = new CObj(2555);
    torch->SetLocation(kPlayerX + 1, kPlayerY, 0);
    CObjectManager::lightList.Push(torch);
    torch->onLightList = 1;
    AimCamera(kPlayerX + 1, kPlayerY, 0, 50, 60);
    CObjectManager::globalLight = 30;
    LightManager::DrawColouredLight({0, 0, kW, kH}, Target());
    const int r = 31 * (32 - 7) / 32, g = 31 * (32 - 19) / 32, b = 31 * (32 - 30) / 32;
    EXPECT_EQ(At(49, 37), Pix::Make(r, g, b));
    EXPECT_EQ(At(40, 37), Grey(30));
    torch->Release();
}

TEST_F(LightTest, ShapeBytesAboveThirtyOneAreClampedAndAShapeOutsideTheFileIsAbsent) {
    int w = 0, h = 0;
    EXPECT_NE(LightManager::Shape(1, &w, &h), nullptr);
    EXPECT_EQ(LightManager::Shape(2, &w, &h), nullptr);
    EXPECT_EQ(LightManager::Shape(100, &w, &h), nullptr);
    // A lamp of shape 1 (intensity 40, taken as 31) under darkness 31: full light.
    Packet p(0x1A);
    p.u32(kLampSerial).u16(kLamp).u16(uint16_t((kPlayerX + 1) | 0x8000)).u16(uint16_t(kPlayerY)).u8(1).u8(0);
    send(p);
    ASSERT_NE(find(kLampSerial), nullptr);
    EXPECT_EQ(find(kLampSerial)->lightId, 1);
    AimCamera(kPlayerX + 1, kPlayerY, 0, 50, 60);
    CObjectManager::globalLight = 31;
    LightManager::DrawLight({0, 0, kW, kH}, Target());
    EXPECT_EQ(At(49, 37), kWhite);
    EXPECT_EQ(At(50, 38), kWhite);
    EXPECT_EQ(At(51, 38), Grey(31));
}

}  // namespace
