// The readers on the synthetic data set of zn-datagen (skipped when the tool is not built):
// records and patches, tile data, the map check table beside the map, the view at the start
// position, and the damaged variants of the set read without a crash.
#include <cstdlib>

#include "data/AnimData.h"
#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "data/MapManager.h"
#include "data/TileData.h"
#include "DataTestEnv.h"

namespace {

using namespace zntest;

// The generator lives under the build tree; SetUp skips every test of this fixture when this file
// is missing, so nothing below runs without it.
const std::string kDatagen = std::string(ZN_BINARY_DIR) + "/tools/datagen/zn-datagen";

// A world that only counts what the view creates, so a test can check that placing the view
// produced land and statics without keeping the cells.
struct CountingWorld : MapWorld {
    int land = 0, statics = 0;
    void CreateLand(const LandCell&) override { ++land; }
    void CreateStatic(const StaticCell&) override { ++statics; }
};

// The sinks below are lambdas without captures, so what they see is stored in these file-level
// vectors, which each test clears before use.
std::vector<int> hueGroups;
std::vector<Bytes> reports;

class GeneratedSetTest : public CoreEnv {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kDatagen)) GTEST_SKIP() << "zn-datagen is not built";
        CoreEnv::SetUp();
    }
    void TearDown() override {
        // A skipped SetUp returns before CoreEnv::SetUp, and an empty root is taken as that case,
        // with nothing to undo.
        if (root.empty()) return;
        // Resets every static setting the tests change (world, check, sink, table) before shutting
        // the readers down, so the next test, or the next pass of the damaged loop, starts from
        // defaults.
        MapManager::setWorld(nullptr);
        MapManager::EnableMapCheck(false);
        MapManager::SetMapReportSink(nullptr);
        MapManager::LoadMapCheckTable("");
        MapManager::shutdown();
        CDHDCache::SetHuePatchSink(nullptr);
        CDHDCache::shutdown();
        TileData::Clear();
        CoreEnv::TearDown();
    }
    // Writes the set into hd, optionally a damaged variant, then starts the readers in this order:
    // cache options, cache startup and Init, then animation data, version file, tile data, and the
    // map last.
    void generate(const std::string& damage = "") {
        std::string cmd = kDatagen + (damage.empty() ? "" : " --damaged " + damage) + " " + hd + " > /dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        CDHDCache::Options o;
        o.hdPath = hd;
        CDHDCache::setOptions(o);
        CDHDCache::startup();
        CDHDCache::Init();
        AnimData::LoadFile();
        LoadVersionFile();
        TileData::LoadFile();
        MapManager::startup();
    }
};

TEST_F(GeneratedSetTest, RecordsPatchesAndTileData) {
    hueGroups.clear();
    // The sink is installed before generate so hue patches applied while the cache initialises are
    // recorded.
    CDHDCache::SetHuePatchSink([](int block, const uint8_t*, size_t) { hueGroups.push_back(block); });
    generate();
    int32_t len = 0;
    EXPECT_NE(CDHDCache::GetCacheItem(DataFile::ArtIdx, DataFile::Art, 0x4000 + 0x0BD3, &len), nullptr);
    EXPECT_GT(len, 0);
    EXPECT_EQ(CDHDCache::GetCacheItem(DataFile::GumpIdx, DataFile::GumpArt, 9999, &len), nullptr)
        << "hidden by a zero-length patch";
    EXPECT_EQ(AnimData::Get(0x19AB).interval, 2);
    EXPECT_EQ(hueGroups, std::vector<int>{374});
    EXPECT_EQ(TileData::ItemFlags(0x0A05), 0x00800000u);
    EXPECT_EQ(TileData::StaticLightId(0x0A05), 2);
    EXPECT_EQ(TileData::ItemFlags(0x0749), 0x40000600u);
    EXPECT_STREQ(TileData::Item(0x0EED).name, "gold coin");
    EXPECT_EQ(TileData::DisplayName(0x0EED, 5), "gold coin : 5");
}

TEST_F(GeneratedSetTest, TheMapMatchesItsCheckTableAndTheViewFills) {
    generate();
    reports.clear();
    MapManager::SetMapReportSink([](const uint8_t* p, size_t n) { reports.emplace_back(p, p + n); });
    ASSERT_TRUE(MapManager::LoadMapCheckFile());
    MapManager::EnableMapCheck(true);
    // Blocks are 8 by 8 cells, so stepping by 8 over x < 256 and y < 4096 reads each of the 32 ×
    // 512 blocks in that strip exactly once through the check.
    for (int x = 0; x < 256; x += 8)
        for (int y = 0; y < 4096; y += 8) MapManager::GetLandZ(x, y);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(MapManager::GetLandZ(70, 70), -5) << "the pond landmark";

    CountingWorld world;
    MapManager::setWorld(&world);
    MapManager::SetView(128, 132, 0, 0);
    // A view range of 18 on each side of the centre gives 2 × 18 + 1 = 37 cells per row and
    // column.
    EXPECT_EQ(world.land, 37 * 37);
    EXPECT_GT(world.statics, 0);
}

TEST_F(GeneratedSetTest, DamagedSetsAreReadWithoutACrash) {
    for (const char* damage : {"truncated", "badindex", "absurd"}) {
        SCOPED_TRACE(damage);
        generate(damage);
        // Index files and their content files are numbered as consecutive pairs (pair, pair + 1).
        // Index entries are 12 bytes, and two numbers past the last entry are also asked for; a
        // 120-byte index gives n = 0 to 11.
        for (int pair = 1; pair < DataFile::Count; pair += 2) {
            int records = CDHDCache::FileSize(pair) / 12 + 2;
            for (int n = 0; n < records; ++n) {
                int32_t len = 0;
                const uint8_t* p = CDHDCache::GetCacheItem(pair, pair + 1, n, &len);
                if (p && len > 0) {
                    // Touching the first and last byte through a volatile read forces access to
                    // both ends of the length the cache reports.
                    volatile uint8_t touch = p[0] ^ p[len - 1];  // the whole record is readable
                    (void)touch;
                }
            }
        }
        CountingWorld world;
        MapManager::setWorld(&world);
        MapManager::SetView(128, 132, 0, 0);
        MapManager::setWorld(nullptr);
        if (std::string(damage) == "badindex") {
            EXPECT_TRUE(logged("treated as absent"));
        }
        // TearDown and SetUp by hand reset all readers between the three variants, since the loop
        // stays inside one test.
        TearDown();
        SetUp();
    }
}

}  // namespace
