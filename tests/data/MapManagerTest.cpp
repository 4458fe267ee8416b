// The map: geometries and block numbering, land and statics of known cells, heights and
// stretched land, wrapping of the view and of distances, seasons, the map-block check.
#include <openssl/evp.h>

#include <cstdio>
#include <map>
#include <set>

#include "data/CDHDCache.h"
#include "data/MapManager.h"
#include "data/TileData.h"
#include "DataTestEnv.h"

namespace {

using namespace zntest;

// With 7 block columns the map file covers x < 56 only; cells east of that are past the end of the
// file.
constexpr int kColumns = 7;  // block columns in the test's map file (a short map)

// A sparse terrain where any cell not set reads as tile 3 at height 0.
struct Terrain {
    std::map<std::pair<int, int>, std::pair<uint16_t, int8_t>> cells;  // (x, y) → (tile, z)
    std::pair<uint16_t, int8_t> at(int x, int y) const {
        auto it = cells.find({x, y});
        return it == cells.end() ? std::make_pair(uint16_t(3), int8_t(0)) : it->second;
    }
    // Blocks are written column by column, 512 per column, each a zero 4-byte header and 64 cells
    // of tile (16 bits) and height (signed byte): 196 bytes per block. Cell (9, 17) falls in block
    // 1 × 512 + 2 = 514, cell 1 + 2 × 8 = 17 of it.
    Bytes mapFile() const {
        Bytes b;
        for (int bx = 0; bx < kColumns; ++bx)
            for (int by = 0; by < 512; ++by) {
                put32(b, 0);
                for (int c = 0; c < 64; ++c) {
                    auto cell = at(bx * 8 + c % 8, by * 8 + c / 8);
                    put16(b, cell.first);
                    b.push_back(uint8_t(cell.second));
                }
            }
        return b;
    }
};

// A world that records each land cell and static it is given, the total shift applied, how often
// it was cleared, and one cell that blocks a line.
struct RecordingWorld : MapWorld {
    std::set<std::pair<int, int>> land;
    std::map<std::pair<int, int>, LandCell> landCells;
    std::vector<StaticCell> statics;
    int created = 0, shiftX = 0, shiftY = 0, clears = 0, blockedX = -1000, blockedY = -1000;
    // Drops land that is more than 32 cells from the centre along either axis.
    void FollowWindow(int cx, int cy) override {
        for (auto it = land.begin(); it != land.end();)
            it = std::abs(it->first - cx) > 32 || std::abs(it->second - cy) > 32 ? land.erase(it) : std::next(it);
    }
    bool HasLand(int x, int y) override { return land.count({x, y}) != 0; }
    void CreateLand(const LandCell& c) override {
        land.insert({c.x, c.y});
        landCells[{c.x, c.y}] = c;
        ++created;
    }
    void CreateStatic(const StaticCell& c) override { statics.push_back(c); }
    // Moves the recorded land by the shift and adds up the totals, so a step across the wrap line
    // shows as a shift of the wrap width.
    void ShiftObjects(int dx, int dy) override {
        shiftX += dx;
        shiftY += dy;
        std::set<std::pair<int, int>> moved;
        for (auto& p : land) moved.insert({p.first + dx, p.second + dy});
        land = moved;
    }
    void ClearLandAndTransient() override {
        land.clear();
        ++clears;
    }
    // Blocks only at the one chosen cell, and only when the mask asks for Impassable.
    bool BlocksLine(int x, int y, int z, uint32_t mask) override {
        return x == blockedX && y == blockedY && (mask & TileFlag::Impassable);
    }
};

class MapTest : public CoreEnv {
protected:
    void SetUp() override {
        CoreEnv::SetUp();
        writeEmptyDataFiles(hd);
        // Landmarks: (9, 17) is tile 0x00C4 at height 7, a 9 × 9 patch of tile 10 at height 5 has
        // one raised cell at (42, 40), and (23, 0) sits below zero.
        terrain.cells[{9, 17}] = {0x00C4, 7};
        for (int x = 36; x <= 44; ++x)
            for (int y = 36; y <= 44; ++y) terrain.cells[{x, y}] = {10, 5};
        terrain.cells[{42, 40}] = {10, 6};
        terrain.cells[{23, 0}] = {3, -4};
        mapBytes = terrain.mapFile();
        writeBytes(hd + "map0.mul", mapBytes);

        IndexedFiles statics;
        // The statics index has entries 0 to 514, and only blocks 0 and 514 have records. Each
        // entry is 7 bytes: tile (16 bits), x, y, z, hue (16 bits).
        for (int n = 0; n <= 514; ++n) {
            Bytes rec;
            if (n == 0) {
                // Block 0 holds three full entries and three stray bytes; the first tile is
                // expected to read back as 1 and the second as 0x0C84.
                put16(rec, 0x4001), rec.push_back(1), rec.push_back(2), rec.push_back(3), put16(rec, 0x21);
                put16(rec, 0x0CA7), rec.push_back(2), rec.push_back(2), rec.push_back(0), put16(rec, 0);
                put16(rec, 100), rec.push_back(7), rec.push_back(7), rec.push_back(uint8_t(-5)), put16(rec, 0);
                rec.push_back(0xEE), rec.push_back(0xEE), rec.push_back(0xEE);  // partial entry
            } else if (n == 514) {
                // Block 514 covers cells 8 to 15 by 16 to 23, so this entry at (1, 1) lies on the
                // landmark cell (9, 17).
                put16(rec, 0x0456), rec.push_back(1), rec.push_back(1), rec.push_back(9), put16(rec, 0);
            }
            if (rec.empty()) statics.addAbsent();
            else statics.add(rec, 0);
        }
        writeBytes(hd + "staidx0.mul", statics.index);
        writeBytes(hd + "statics0.mul", statics.content);

        TileDataImage tiles;
        // Land tile 10 gets a texture; tile 3 stays all zero, so it has none. Item 100 is a light
        // source with quality 3.
        tiles.land(10, 0, 1, "grass");
        tiles.item(100, TileFlag::LightSource, 0, "torch", 3);
        writeBytes(hd + "tiledata.mul", tiles.bytes);
        TileData::LoadFile();

        CDHDCache::Options o;
        o.hdPath = hd;
        CDHDCache::setOptions(o);
        CDHDCache::startup();
        CDHDCache::Init();
        // The season is set before startup, so the map starts in season 1.
        MapManager::SetSeason(1);
        MapManager::startup();
        MapManager::setWorld(&world);
    }
    void TearDown() override {
        MapManager::setWorld(nullptr);
        MapManager::EnableMapCheck(false);
        MapManager::SetMapReportSink(nullptr);
        MapManager::LoadMapCheckTable("");
        MapManager::SetSeason(0);
        MapManager::shutdown();
        CDHDCache::shutdown();
        TileData::Clear();
        CoreEnv::TearDown();
    }
    Terrain terrain;
    Bytes mapBytes;
    RecordingWorld world;
};

TEST_F(MapTest, GeometryOfEachMapNumberAndBlockNumbering) {
    struct Case {
        int map, width, height, wrapW, wrapH;
    } cases[] = {{0, 6144, 4096, 5120, 4096}, {1, 6144, 4096, 5120, 4096}, {2, 2304, 1600, 2304, 1600},
                 {3, 6144, 4096, 5120, 4096}, {-1, 6144, 4096, 5120, 4096}};
    for (const auto& c : cases) {
        MapManager::SetMap(c.map);
        EXPECT_EQ(MapManager::mapWidth(), c.width) << c.map;
        EXPECT_EQ(MapManager::mapHeight(), c.height) << c.map;
        EXPECT_EQ(MapManager::wrapWidth(), c.wrapW) << c.map;
        EXPECT_EQ(MapManager::wrapHeight(), c.wrapH) << c.map;
        EXPECT_EQ(MapManager::BlockNumber(9, 17), 1 * (c.height / 8) + 2) << c.map;
    }
    MapManager::SetMap(0);
    EXPECT_GT(world.clears, 0) << "a change of map empties the draw table";
}

TEST_F(MapTest, LandTilesHeightsAndCornersOfKnownCells) {
    EXPECT_EQ(MapManager::GetLandTile(9, 17), 0x00C4);
    EXPECT_EQ(MapManager::GetLandZ(9, 17), 7);
    EXPECT_EQ(MapManager::GetLandZ(23, 0), -4);
    // Coordinates wrap by the full map size: 9 + 6144 reads x = 9, and 17 - 4096 reads y = 17.
    EXPECT_EQ(MapManager::GetLandZ(9 + 6144, 17 - 4096), 7) << "wrapped by the map size";
    // Corner order is the cell, its east, its south-east and its south neighbour: for (8, 16) the
    // 7 of (9, 17) is third, and for (41, 40) the 6 of (42, 40) is second.
    EXPECT_EQ(MapManager::GetCornerZ(8, 16), (std::array<int8_t, 4>{0, 0, 7, 0}));
    EXPECT_EQ(MapManager::GetCornerZ(41, 40), (std::array<int8_t, 4>{5, 6, 5, 5}));
    // Past the end of the short map file, and outside both parts of the map.
    EXPECT_EQ(MapManager::GetLandTile(100, 300), MapManager::kOutsideTile);
    EXPECT_EQ(MapManager::GetLandZ(100, 300), 0);
    EXPECT_EQ(MapManager::GetLandTile(6144, 5), MapManager::kOutsideTile);
    EXPECT_EQ(MapManager::GetCornerZ(6144, 5), (std::array<int8_t, 4>{0, 0, 0, 0}));
    // Season 3 swaps the landmark's land tile.
    MapManager::SetSeason(3);
    EXPECT_EQ(MapManager::GetLandTile(9, 17), 0x011A);
}

TEST_F(MapTest, StaticsOfABlockWithTheHighIdRuleSeasonAndLight) {
    MapManager::SetSeason(0);
    std::vector<StaticCell> cells;
    int n = MapManager::ReadStatics(
        0, [](void* v, const StaticCell& c) { static_cast<std::vector<StaticCell>*>(v)->push_back(c); }, &cells);
    // The 24 bytes of block 0 hold three 7-byte entries; the 3 left over are not an entry. The
    // count returned matches the callbacks made.
    ASSERT_EQ(n, 3) << "the trailing partial entry is ignored";
    EXPECT_EQ(cells[0].tileId, 1);
    EXPECT_EQ(cells[0].x, 1);
    EXPECT_EQ(cells[0].y, 2);
    EXPECT_EQ(cells[0].z, 3);
    EXPECT_EQ(cells[0].hue, 0x21);
    EXPECT_EQ(cells[0].lightId, -1);
    EXPECT_EQ(cells[1].tileId, 0x0C84);
    EXPECT_EQ(cells[2].lightId, 3);
    EXPECT_EQ(cells[2].z, -5);
    cells.clear();
    MapManager::ReadStatics(
        514, [](void* v, const StaticCell& c) { static_cast<std::vector<StaticCell>*>(v)->push_back(c); }, &cells);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].x, 9);
    EXPECT_EQ(cells[0].y, 17);
    // An absent block yields no entries, so a null callback is never called.
    EXPECT_EQ(MapManager::ReadStatics(1, nullptr, nullptr), 0);
}

TEST_F(MapTest, ViewWindowLoadsStaticsBlocksAndLand) {
    MapManager::SetView(18, 18, 0, 0);
    std::set<int> loaded;
    for (int b : MapManager::LoadedStatics())
        if (b >= 0) loaded.insert(b);
    std::set<int> expected;
    for (int bx = 0; bx < 6; ++bx)
        for (int by = 0; by < 6; ++by) expected.insert(bx * 512 + by);
    EXPECT_EQ(loaded, expected);
    EXPECT_EQ(world.created, 37 * 37);
    // Only blocks 0 and 514 lie in the window and have statics: 3 + 1 entries.
    EXPECT_EQ(world.statics.size(), 4u);  // blocks 0 and 514

    MapManager::Reset();
    world.statics.clear();
    MapManager::SetView(10, 10, 0, 0);
    int used = 0;
    for (int b : MapManager::LoadedStatics()) used += b >= 0;
    EXPECT_EQ(used, 36) << "the window starts at block -1, which the wrapping part reads wrapped";

    // One step east: one new column of land; moving within the block window loads nothing.
    world.created = 0;
    // One step east makes only the new column x = 11 + 18 = 29, 37 cells, and no block enters, so
    // the statics stay at 4.
    MapManager::MoveView(1, 0, 0);
    EXPECT_EQ(world.created, 37);
    EXPECT_EQ(world.statics.size(), 4u);
}

TEST_F(MapTest, StretchedLandWhereTheAreaIsNotFlat) {
    // The centre and height are passed; (40, 40) lies in the patch near the raised cell, while
    // (38, 38) has only height-5 neighbours.
    MapManager::SetView(40, 40, 5, 0);
    const LandCell& c = world.landCells.at({40, 40});
    EXPECT_TRUE(c.stretched);
    EXPECT_EQ(c.z, 5);
    EXPECT_EQ(c.tileId, 10);
    const LandCell& flat = world.landCells.at({38, 38});
    EXPECT_FALSE(flat.stretched);
    EXPECT_EQ(flat.z, 5);
    const LandCell& untextured = world.landCells.at({30, 40});
    EXPECT_FALSE(untextured.stretched) << "tile 3 has no texture";
    const LandCell& past = world.landCells.at({40, 30});
    EXPECT_EQ(past.tileId, 3);
}

TEST_F(MapTest, StepsWrapOnlyInTheWrappingPart) {
    // x = 5119 is the last column of the wrapping part, which is 5120 wide: a step east lands on 0
    // and shifts the world by -5120; the step back undoes both.
    MapManager::SetView(5119, 100, 0, 0);
    MapManager::MoveView(1, 0, 0);
    EXPECT_EQ(MapManager::Centre().x, 0);
    EXPECT_EQ(world.shiftX, -5120);
    MapManager::MoveView(-1, 0, 0);
    EXPECT_EQ(MapManager::Centre().x, 5119);
    EXPECT_EQ(world.shiftX, 0);
    // From x = 5120, in the part that does not wrap, a step east is plain: no shift.
    MapManager::SetView(5120, 100, 0, 0);
    MapManager::MoveView(1, 0, 0);
    EXPECT_EQ(MapManager::Centre().x, 5121);
    EXPECT_EQ(world.shiftX, 0);
    // 5121 + 18 is the east edge of the view; the outside tile is stored with its top bit cleared.
    EXPECT_EQ(world.landCells.at({5121 + 18, 100}).tileId, MapManager::kOutsideTile & 0x7FFF)
        << "cells past the short map file are outside";
    MapManager::SetView(6140, 100, 0, 0);
    // The view at 6140 reaches x = 6144, one past the map width, which gets its own outside tile.
    EXPECT_EQ(world.landCells.at({6144, 100}).tileId, MapManager::kOutsideLandObjectTile);
}

// A step of the view makes land only for the cells that enter it, reading the map around
// them alone; what it makes must be exactly what placing the view there from nothing makes,
// at the edges of the map and across the wrap lines too, and afterwards every cell of the
// view has its land.
TEST_F(MapTest, StepsMakeTheSameLandAsAFreshView) {
    struct Walk {
        int x, y, dx, dy, steps;
        const char* what;
    } walks[] = {
        {20, 40, 1, 0, 45, "across the sloped patch and past the end of the short map file"},
        {45, 30, 0, -1, 40, "north across y = 0: the rows wrap to the bottom of the map"},
        {40, 5, -1, 1, 30, "south-west across x = 0: the columns wrap to the far side"},
        {5100, 100, 1, 0, 19, "up to the wrap line: the view reaches into the non-wrapping part"},
        {5140, 10, 1, -1, 15, "in the non-wrapping part across y = 0, which does not wrap there"},
        {6120, 200, 1, 1, 20, "towards the far edge of the map"},
        {40, 40, 1, 1, 6, "diagonal steps: a column and a row enter at once"},
    };
    // Compares every field that placement produces; the fresh and stepped cells must agree on all
    // of them.
    auto same = [](const LandCell& a, const LandCell& b) {
        return a.tileId == b.tileId && a.x == b.x && a.y == b.y && a.z == b.z && a.corners == b.corners &&
               a.stretched == b.stretched;
    };
    // Keeps the cells made by the latest step alone, while the base class keeps the whole land
    // set.
    struct StepWorld : RecordingWorld {
        std::vector<LandCell> made;
        void CreateLand(const LandCell& c) override {
            made.push_back(c);
            RecordingWorld::CreateLand(c);
        }
    };
    for (const Walk& w : walks) {
        SCOPED_TRACE(w.what);
        StepWorld walking;
        MapManager::setWorld(&walking);
        MapManager::Reset();
        MapManager::SetView(w.x, w.y, 0, 0);
        for (int step = 1; step <= w.steps; ++step) {
            walking.made.clear();
            MapManager::MoveView(w.dx, w.dy, 0);
            MapPoint c = MapManager::Centre();
            // Each step must move the centre by exactly one step along x, with no wrap, on all
            // these walks.
            ASSERT_EQ(c.x, w.x + step * w.dx);

            // A fresh world and a reset manager are placed at the same centre to get the reference
            // cells; the walking world is restored before the next step.
            RecordingWorld fresh;
            MapManager::setWorld(&fresh);
            MapManager::Reset();
            MapManager::SetView(c.x, c.y, 0, 0);
            MapManager::setWorld(&walking);

            for (const LandCell& made : walking.made) {
                auto it = fresh.landCells.find({made.x, made.y});
                ASSERT_NE(it, fresh.landCells.end()) << made.x << "," << made.y;
                EXPECT_TRUE(same(made, it->second)) << "step " << step << " cell " << made.x << "," << made.y;
            }
            // Every cell within kViewRange of the centre, in both axes, must be held by the
            // walking world after the step.
            int r = MapManager::kViewRange, lacking = 0;
            for (int y = c.y - r; y <= c.y + r; ++y)
                for (int x = c.x - r; x <= c.x + r; ++x) lacking += !walking.HasLand(x, y);
            EXPECT_EQ(lacking, 0) << "step " << step;
        }
    }
    MapManager::setWorld(&world);
}

TEST_F(MapTest, DistancesAcrossTheWrapEdge) {
    struct Case {
        MapPoint a;
        int x, y, expected;
    } cases[] = {
        {{5119, 10, 0}, 0, 10, 1},      {{5119, 10, 0}, 5120, 10, 9999}, {{10, 4095, 0}, 10, 0, 1},
        {{5200, 10, 0}, 5300, 20, 100}, {{0, 0, 0}, 3, -7, 7},
    };
    for (const auto& c : cases) EXPECT_EQ(MapManager::DistanceTo(c.a, c.x, c.y), c.expected) << c.a.x;
}

TEST_F(MapTest, LineOfSightIsBlockedOnlyStrictlyBetweenThePoints) {
    world.blockedX = 5;
    world.blockedY = 5;
    // (5, 5) lies on the diagonal from (0, 0) to (10, 10). A result of 0 means blocked, 1 clear;
    // the Wet mask does not match the blocker.
    EXPECT_EQ(MapManager::IsLineClear({0, 0, 0}, {10, 10, 0}, TileFlag::Impassable), 0);
    EXPECT_EQ(MapManager::IsLineClear({0, 0, 0}, {10, 10, 0}, TileFlag::Wet), 1);
    EXPECT_EQ(MapManager::IsLineClear({0, 0, 0}, {5, 5, 0}, TileFlag::Impassable), 1) << "end point not tested";
    // A line from a point to itself is clear.
    EXPECT_EQ(MapManager::IsLineClear({3, 3, 0}, {3, 3, 0}, TileFlag::Impassable), 1);
}

std::vector<Bytes> reports;

// MD5 of the bytes through OpenSSL's EVP interface, as lowercase hex, two digits per byte.
std::string Md5Hex(const uint8_t* data, size_t n) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    EVP_Digest(data, n, d, &len, EVP_md5(), nullptr);
    std::string hex;
    char two[3];
    for (unsigned i = 0; i < len; ++i) std::snprintf(two, sizeof two, "%02x", d[i]), hex += two;
    return hex;
}

TEST_F(MapTest, MapCheckAcceptsTheMapAndReportsAChangedBlockOnce) {
    reports.clear();
    MapManager::SetMapReportSink([](const uint8_t* p, size_t n) { reports.emplace_back(p, p + n); });
    // The table has a comment line, then "block md5" lines. Block 514's first hex digit is changed
    // so it mismatches, and a trailing malformed line must not stop the load.
    std::string table = "# block md5\n";
    for (int block : {0, 514}) {
        // Blocks are 196 bytes, so block n starts at n × 196 in the file.
        std::string hex = Md5Hex(mapBytes.data() + block * 196, 196);
        if (block == 514) hex[0] = hex[0] == 'f' ? '0' : 'f';  // the shipped block differs
        table += std::to_string(block) + " " + hex + "\n";
    }
    writeFile(hd + "mapcheck.txt", table + "not a line\n");
    ASSERT_TRUE(MapManager::LoadMapCheckFile());
    MapManager::EnableMapCheck(true);
    ASSERT_TRUE(MapManager::MapCheckOn());
    // Block 0 matches its entry, so no report. Cells (9, 17) and (10, 18) both lie in block 514:
    // two reads, one report.
    MapManager::GetLandZ(0, 0);
    EXPECT_TRUE(reports.empty());
    MapManager::GetLandZ(9, 17);
    MapManager::GetLandZ(10, 18);
    ASSERT_EQ(reports.size(), 1u);
    const Bytes& p = reports[0];
    // 203 bytes: 1 leading byte, 6 header bytes, then the 196 bytes of the block as read from the
    // file.
    ASSERT_EQ(p.size(), 203u);
    EXPECT_EQ(p[0], 0xC5);
    // Bytes 1 to 4 are 514 = 0x0202 in big-endian order, followed by two zero bytes.
    EXPECT_EQ(Bytes(p.begin() + 1, p.begin() + 7), (Bytes{0, 0, 0x02, 0x02, 0, 0}));
    EXPECT_EQ(Bytes(p.begin() + 7, p.end()), Bytes(mapBytes.begin() + 514 * 196, mapBytes.begin() + 515 * 196));
}

TEST_F(MapTest, MapCheckWithoutATableStaysOff) {
    // No mapcheck.txt is written here, so loading fails and enabling the check later has no
    // effect.
    EXPECT_FALSE(MapManager::LoadMapCheckFile());
    EXPECT_TRUE(logged("the map-block check is off"));
    MapManager::EnableMapCheck(true);
    EXPECT_FALSE(MapManager::MapCheckOn());
}

}  // namespace

namespace {

using namespace zntest;

// Statics read from the CD through a one-megabyte cache, while making each static reads a
// record as large as the whole cache (making a static reads its art): every entry of the
// block must still come from the block's own bytes.
class MapStaticsSmallCacheTest : public CoreEnv {
protected:
    // Only the map and the cache are started in this fixture, so only they are shut down.
    void TearDown() override {
        MapManager::shutdown();
        CDHDCache::shutdown();
        CoreEnv::TearDown();
    }
};

// State for the sink, passed through its void pointer: the cells seen, and how many big reads
// succeeded.
struct Evicting {
    std::vector<StaticCell> cells;
    int bigRecordsRead = 0;
};

TEST_F(MapStaticsSmallCacheTest, EveryStaticComesFromItsOwnBlockWhileTheSinkEvictsIt) {
    // The data sits in the CD folder with no maximum install, and the cache is size 1 (one
    // megabyte), so every record goes through it.
    const std::string folder = cd + "client/";
    writeEmptyDataFiles(folder);
    constexpr int kStatics = 50;
    IndexedFiles statics;
    Bytes block0;
    // 50 entries of 7 bytes, each with its own tile, position, height and hue taken from i, so an
    // entry read from the wrong bytes shows up.
    for (int i = 0; i < kStatics; ++i) {
        put16(block0, uint16_t(0x100 + i));
        block0.push_back(uint8_t(i % 8));
        block0.push_back(uint8_t(i / 8));
        block0.push_back(uint8_t(i));
        put16(block0, uint16_t(0x200 + i));
    }
    statics.add(block0, 0);
    writeBytes(folder + "staidx0.mul", statics.index);
    writeBytes(folder + "statics0.mul", statics.content);
    IndexedFiles gumps;  // one record that fills the data area of a one-megabyte cache
    gumps.add(Bytes(903976, 0xA5), 0);
    writeBytes(folder + "gumpidx.mul", gumps.index);
    writeBytes(folder + "gumpart.mul", gumps.content);

    CDHDCache::Options o;
    o.hdPath = hd;
    o.cdPath = folder;
    o.cacheSize = 1;
    o.maxInstall = false;
    CDHDCache::setOptions(o);
    CDHDCache::startup();
    ASSERT_TRUE(CDHDCache::Init());
    MapManager::SetSeason(1);  // no substitution of static tiles
    MapManager::startup();

    Evicting seen;
    int n = MapManager::ReadStatics(
        0,
        [](void* v, const StaticCell& c) {
            auto* e = static_cast<Evicting*>(v);
            e->cells.push_back(c);
            int32_t length = 0;
            // Each callback reads the large record, which is meant to push the statics block out
            // of the cache while its entries are still being read.
            if (CDHDCache::GetCacheItem(DataFile::GumpIdx, DataFile::GumpArt, 0, &length) && length == 903976)
                ++e->bigRecordsRead;
        },
        &seen);
    ASSERT_EQ(n, kStatics);
    ASSERT_EQ(seen.cells.size(), size_t(kStatics));
    EXPECT_EQ(seen.bigRecordsRead, kStatics);
    // At least one eviction confirms that the block really left the cache during the read.
    EXPECT_GT(CDHDCache::heapStats().evictions, 0) << "the statics block was evicted";
    int wrong = 0;
    for (int i = 0; i < kStatics; ++i) {
        const StaticCell& c = seen.cells[size_t(i)];
        // Each cell must carry the values written for its own index and belong to block 0.
        bool right = c.tileId == 0x100 + i && c.x == i % 8 && c.y == i / 8 && c.z == i && c.hue == 0x200 + i &&
                     c.block == 0;
        EXPECT_TRUE(right) << "static " << i << ": tile " << c.tileId << " at " << c.x << "," << c.y << "," << c.z
                           << " hue " << c.hue;
        wrong += !right;
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
