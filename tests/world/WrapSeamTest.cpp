// Walking across the wrap line of the wrapping part of the world, east and back and south and
// back, over map and statics files written here: after every step each cell of the view has
// exactly one land tile, the land and statics of the cell that really lies there (the world
// continues across the line), no static twice, and server items stay where the server put
// them relative to the player.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "WorldTestEnv.h"
#include "core/FileManager.h"
#include "data/CDHDCache.h"
#include "platform/Settings.h"
#include "world/WorldMap.h"

namespace {

using namespace worldtest;

constexpr int W = 5120, H = 4096, kRows = 512;  // the wrapping part of map 0, rows of blocks
constexpr uint16_t kForeignLand = 0x3FF, kForeignStatic = 0x3000;  // the non-wrapping part's

int Mod(int v, int m) { return ((v % m) + m) % m; }

// Land tile of a cell of the map file: a pattern in the wrapping part, one marker tile in the
// non-wrapping part (which must never show in a view of the wrapping part).
uint16_t LandOf(int x, int y) { return x >= W ? kForeignLand : uint16_t(0x100 + (x * 7 + y * 13) % 0x200); }
// The one static of a block: its place in the block and its tile.
int StaticX(int bx, int by) { return (bx + by) % 8; }
int StaticY(int bx, int by) { return (bx * 3 + by) % 8; }
uint16_t StaticOf(int bx, int by) { return bx * 8 >= W ? kForeignStatic : uint16_t(0x1000 + (bx * 5 + by * 3) % 0x800); }

void Put16(std::ofstream& out, uint16_t v) {
    char b[2] = {char(v), char(v >> 8)};
    out.write(b, 2);
}
void Put32(std::ofstream& out, uint32_t v) {
    char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.write(b, 4);
}

class WrapSeamTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        char pattern[] = "/tmp/zn-seam-XXXXXX";
        root_ = mkdtemp(pattern);
        const std::string hd = root_ + "/";
        for (const char* n : {"artidx.mul", "art.mul", "anim.idx", "anim.mul", "soundidx.mul", "sound.mul",
                              "texidx.mul", "texmaps.mul", "gumpidx.mul", "gumpart.mul", "multi.idx", "multi.mul",
                              "skills.idx", "skills.mul"})
            std::ofstream(hd + n, std::ios::binary);
        // Only the blocks around the two walks are written; the files are sparse elsewhere
        // (zero blocks: tile 0 and no statics).
        std::ofstream map(hd + "map0.mul", std::ios::binary), index(hd + "staidx0.mul", std::ios::binary),
            statics(hd + "statics0.mul", std::ios::binary);
        uint32_t staticsAt = 0;
        auto block = [&](int bx, int by) {
            const int n = bx * kRows + by;
            written_.insert({bx, by});
            map.seekp(std::streamoff(n) * 196);
            Put32(map, 0);
            for (int c = 0; c < 64; ++c) {
                Put16(map, LandOf(bx * 8 + c % 8, by * 8 + c / 8));
                map.put(0);
            }
            index.seekp(std::streamoff(n) * 12);
            Put32(index, staticsAt), Put32(index, 7), Put32(index, 0);
            Put16(statics, StaticOf(bx, by));
            statics.put(char(StaticX(bx, by))), statics.put(char(StaticY(bx, by))), statics.put(0), Put16(statics, 0);
            staticsAt += 7;
        };
        for (int bx : {634, 635, 636, 637, 638, 639, 640, 641, 642, 643, 0, 1, 2, 3, 4})
            for (int by = 245; by <= 255; ++by) block(bx, by);
        for (int bx = 245; bx <= 255; ++bx)
            for (int by : {505, 506, 507, 508, 509, 510, 511, 0, 1, 2, 3, 4}) block(bx, by);
        map.close(), index.close(), statics.close();

        settings_.values["ExePath"] = hd + "zn";
        platform::Services s = platform::Current();
        s.settings = &settings_;
        scope_.emplace(s);
        FileManager::startup();
        CDHDCache::Options o;
        o.hdPath = hd;
        CDHDCache::setOptions(o);
        CDHDCache::startup();
        ASSERT_TRUE(CDHDCache::Init());
    }
    void TearDown() override {
        WorldTest::TearDown();
        CDHDCache::shutdown();
        FileManager::shutdown();
        scope_.reset();
        std::filesystem::remove_all(root_);
    }

    // One step of the player and of the view, as the movement code makes it, then the
    // per-frame pass.
    static void Step(int dx, int dy) {
        CPlayerMobile* p = CObjectManager::player;
        p->MoveTo(p->x + dx, p->y + dy, 0);
        MapManager::MoveView(dx, dy, 0);
        CObjectManager::UpdateMovement();
    }

    // Checks the world around the centre against the files.
    void CheckView(const std::string& where) {
        SCOPED_TRACE(where);
        const MapPoint c = MapManager::Centre();
        const CPlayerMobile* p = CObjectManager::player;
        ASSERT_TRUE(c.x >= 0 && c.x < W && c.y >= 0 && c.y < H);
        EXPECT_EQ(p->x, c.x);
        EXPECT_EQ(p->y, c.y);
        // Land: one tile per cell of the table, and each cell of the view has the right one.
        std::map<std::pair<int, int>, std::pair<int, uint16_t>> land;  // (x, y) → (count, tile)
        for (int ty = 0; ty < DrawMapThingie::kCells; ++ty)
            for (int tx = 0; tx < DrawMapThingie::kCells; ++tx)
                for (CDrawItem* n = DrawMapThingie::table[ty][tx]; n; n = n->cellNext)
                    if (n->IsLand()) {
                        auto& e = land[{n->x, n->y}];
                        ++e.first;
                        e.second = static_cast<CLandTile*>(n)->tileId;
                    }
        int wrong = 0;
        for (auto& [at, e] : land) wrong += e.first != 1;
        EXPECT_EQ(wrong, 0) << "cells with more than one land tile";
        wrong = 0;
        for (int y = c.y - 18; y <= c.y + 18; ++y)
            for (int x = c.x - 18; x <= c.x + 18; ++x) {
                auto it = land.find({x, y});
                const uint16_t expected = LandOf(Mod(x, W), Mod(y, H));
                if (it == land.end() || it->second.second != expected) {
                    if (++wrong <= 3)
                        ADD_FAILURE() << "land at " << x << "," << y << ": "
                                      << (it == land.end() ? -1 : it->second.second) << ", expected " << expected;
                }
            }
        // Statics: those of the 6 × 6 blocks of the window, each once, at its place.
        std::multiset<std::tuple<int, int, int>> seen, expected;
        for (CObj* o = CObjectManager::worldList.head; o; o = CObjectManager::worldList.Next(o))
            if (!o->IsTransient()) seen.insert({o->x, o->y, o->graphic});
        const int bx0 = (c.x - 18) >> 3, by0 = (c.y - 18) >> 3;
        for (int bx = bx0; bx < bx0 + 6; ++bx)
            for (int by = by0; by < by0 + 6; ++by) {
                const int rbx = Mod(bx, W / 8), rby = Mod(by, H / 8);
                if (written_.count({rbx, rby}))
                    expected.insert({bx * 8 + StaticX(rbx, rby), by * 8 + StaticY(rbx, rby), StaticOf(rbx, rby)});
            }
        EXPECT_EQ(seen, expected);
    }

    std::string root_;
    std::set<std::pair<int, int>> written_;
    platform::MemorySettings settings_;
    std::optional<platform::ScopedServices> scope_;
};

// Where an item whose real place is (rx, ry) must stand for a view centred at c: on the side
// of the wrap line nearest the centre.
int Near(int real, int centre, int size) { return real - centre > size / 2 ? real - size : centre - real > size / 2 ? real + size : real; }

TEST_F(WrapSeamTest, WalkingEastAcrossTheWrapLineAndBack) {
    CObjectManager::EnterWorld(kPlayer, 400, 5110, 2000, 0, 2);
    // Two items near the line, one on each side of it.
    send(item(0x40000001, kPlain, 2, 2001));
    send(item(0x40000002, kPlain, 5115, 1999));
    CheckView("placed");
    for (int i = 0; i < 30; ++i) {
        Step(i < 15 ? 1 : -1, 0);
        const MapPoint c = MapManager::Centre();
        CheckView("step " + std::to_string(i + 1) + " at " + std::to_string(c.x));
        CDynamicObj* east = find(0x40000001);
        CDynamicObj* west = find(0x40000002);
        ASSERT_TRUE(east && west) << "items in view are kept";
        EXPECT_EQ(east->x, Near(2, c.x, W));
        EXPECT_EQ(west->x, Near(5115, c.x, W));
    }
    EXPECT_EQ(MapManager::Centre().x, 5110);
}

TEST_F(WrapSeamTest, WalkingSouthAcrossTheWrapLineAndBack) {
    CObjectManager::EnterWorld(kPlayer, 400, 2000, 4088, 0, 4);
    send(item(0x40000003, kPlain, 2001, 3));
    CheckView("placed");
    for (int i = 0; i < 30; ++i) {
        Step(0, i < 15 ? 1 : -1);
        const MapPoint c = MapManager::Centre();
        CheckView("step " + std::to_string(i + 1) + " at " + std::to_string(c.y));
        CDynamicObj* south = find(0x40000003);
        ASSERT_NE(south, nullptr);
        EXPECT_EQ(south->y, Near(3, c.y, H));
    }
    EXPECT_EQ(MapManager::Centre().y, 4088);
}

}  // namespace
