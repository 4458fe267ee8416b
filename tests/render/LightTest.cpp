// The light pass over a small frame: the base darkness from the global and personal levels
// (DarkNights, a ghost), a lamp's shape lowering it around the lamp, a higher wall south-east
// of the lamp blocking it, coloured light by graphic, and damaged shape files. Expected
// pixels are worked out by hand: a channel c at level k becomes c * (32 - k) / 32.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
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

// The pass against a plain per-pixel model of it: many sources of every colour and one
// shape of uneven intensities (some above 31) over a frame of varied pixels, a rectangle
// that starts off the tile grid and cuts partial tiles, in 5-5-5 and 5-6-5. Every pixel
// must come out as the model has it: its level lowered by each source covering it (never
// below 0), then each channel scaled by (32 - level) / 32.
struct ModelColour {
    uint16_t graphic;
    int kind;  // 0 white, 1 white (medium), 2 blue, 3 green, 4 yellow (weak), 5 yellow (medium),
               // 6 orange (strong), 7 orange (weak), 8 red, 9 purple
};
constexpr std::array<uint8_t, 32> kModelStrong = {0,  1,  2,  4,  6,  8,  11, 14, 17, 20, 23, 26, 29, 30, 31, 31,
                                                  31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31};
constexpr std::array<uint8_t, 32> kModelMedium = {0, 0, 0, 0, 0,  0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,
                                                  5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 17, 19, 21, 23, 25, 27};
constexpr std::array<uint8_t, 32> kModelWeak = {0, 0, 0, 0, 0, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
                                                1, 2, 3, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28};
constexpr std::array<uint8_t, 32> kModelFaint = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

std::array<int, 3> ModelAmounts(int kind, int v) {
    switch (kind) {
        case 1: return {kModelMedium[v], kModelMedium[v], kModelMedium[v]};
        case 2: return {v / 2, v / 2, v};
        case 3: return {0, kModelWeak[v], 0};
        case 4: return {kModelWeak[v], kModelWeak[v], 0};
        case 5: return {kModelMedium[v], kModelMedium[v], 0};
        case 6: return {kModelStrong[v], kModelStrong[v] / 2, 0};
        case 7: return {kModelWeak[v], kModelWeak[v] / 2, 0};
        case 8: return {v, 0, 0};
        case 9: return {kModelFaint[v], 0, kModelWeak[v]};
        default: return {v, v, v};
    }
}

TEST_F(LightTest, ThePassMatchesAPerPixelModelOfIt) {
    constexpr int sw = 37, sh = 29;
    std::vector<uint8_t> index, bytes;
    for (int i = 0; i < sw * sh; ++i) bytes.push_back(uint8_t((i * 7 + i / sw * 3) % 41));
    Put32(index, 0), Put32(index, sw * sh), Put16(index, sw), Put16(index, sh);
    LightManager::LoadLightShapes(index.data(), index.size(), bytes.data(), bytes.size());
    const ModelColour colours[] = {{1, 0},    {3629, 1}, {3948, 2}, {7885, 3}, {4017, 4}, {5703, 5},
                                   {2555, 6}, {3553, 7}, {6587, 8}, {3676, 9}, {2560, 6}, {8148, 2}};
    struct Source {
        CObj* obj;
        int kind, cellX, cellY;
    };
    std::vector<Source> sources;
    for (int i = 0; i < 12; ++i) {
        const ModelColour& c = colours[i];
        CObj* o = new CObj(c.graphic);
        const int x = kPlayerX - 2 + i % 4, y = kPlayerY - 2 + i / 4 + (i % 3);
        o->SetLocation(x, y, 0);
        CObjectManager::lightList.Push(o);
        o->onLightList = 1;
        sources.push_back({o, c.kind, x, y});
    }
    AimCamera(kPlayerX, kPlayerY, 0, 60, 50);
    const Rect clip{3, 5, 121, 90};
    std::vector<uint16_t> painted(size_t(kW) * kH);
    for (size_t i = 0; i < painted.size(); ++i) painted[i] = uint16_t((i * 40503u) >> 3);
    for (int dark : {31, 17}) {
        for (bool coloured : {false, true}) {
            for (bool use565 : {false, true}) {
                Config::use565 = use565;
                CObjectManager::globalLight = dark;
                frame = painted;
                if (coloured)
                    LightManager::DrawColouredLight(clip, Target());
                else
                    LightManager::DrawLight(clip, Target());
                // The model.
                std::vector<std::array<int, 3>> level(size_t(kW) * kH, {dark, dark, dark});
                for (const Source& s : sources) {
                    const int cx = DrawMapThingie::ColumnKey(s.cellX, s.cellY) * 22 - CameraX();
                    const int cy = DrawMapThingie::DiagonalSum(s.cellX, s.cellY) * 22 - CameraY() + 43;
                    const int left = cx - sw / 2, top = cy - sh / 2 - 22;
                    for (int y = 0; y < sh; ++y)
                        for (int x = 0; x < sw; ++x) {
                            const int px = left + x, py = top + y;
                            if (px < 0 || py < 0 || px >= kW || py >= kH) continue;
                            const int v = std::min<int>(bytes[size_t(y * sw + x)], 31);
                            const auto a = coloured ? ModelAmounts(s.kind, v) : std::array<int, 3>{v, v, v};
                            auto& l = level[size_t(py * kW + px)];
                            for (int c = 0; c < 3; ++c) l[c] = std::max(0, l[c] - a[c]);
                        }
                }
                int wrong = 0;
                for (int y = 0; y < kH; ++y)
                    for (int x = 0; x < kW; ++x) {
                        const size_t i = size_t(y * kW + x);
                        uint16_t want = painted[i];
                        if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom) {
                            const int rs = use565 ? 11 : 10, gs = use565 ? 6 : 5;
                            const int ch[3] = {(want >> rs) & 31, (want >> gs) & 31, want & 31};
                            int out[3];
                            for (int c = 0; c < 3; ++c) out[c] = ch[c] * (32 - level[i][coloured ? c : 0]) / 32;
                            want = uint16_t(out[0] << rs | out[1] << gs | out[2]);
                        }
                        if (frame[i] != want && ++wrong <= 3)
                            ADD_FAILURE() << "pixel (" << x << ", " << y << ") dark " << dark << " coloured " << coloured
                                          << " 565 " << use565 << ": " << frame[i] << " instead of " << want;
                    }
                EXPECT_EQ(wrong, 0);
            }
        }
    }
    for (const Source& s : sources) {
        CObjectManager::lightList.Unlink(s.obj);
        s.obj->onLightList = 0;
        s.obj->Release();
    }
}

}  // namespace
