// Data readers: a record lookup through the data cache against a direct index into the same
// arrays, and a one-cell step of the map view across a block edge against placing the same
// number of objects into a preallocated array plus copying the raw block bytes.
#include <benchmark/benchmark.h>

#include "BenchData.h"

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <vector>

#include "data/ByteReader.h"
#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "data/MapManager.h"
#include "data/TileData.h"

namespace {

// Thread CPU time: the ratios stay meaningful on a loaded machine.
struct Clock {
    using duration = std::chrono::nanoseconds;
    static std::chrono::nanoseconds now() {
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return std::chrono::nanoseconds(int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec);
    }
};
using bench::Bytes;
using bench::Put16;
using bench::Put32;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr int kRecords = 4096;

void BM_DataRecordLookup(benchmark::State& state) {
    Bytes index, content;
    for (int n = 0; n < kRecords; ++n) {
        int len = 8 + n % 24;
        Put32(index, uint32_t(content.size()));
        Put32(index, uint32_t(len));
        Put32(index, uint32_t(n));
        for (int i = 0; i < len; ++i) content.push_back(uint8_t(n + i));
    }
    std::vector<Bytes> files(DataFile::Count);
    files[DataFile::GumpIdx] = index;
    files[DataFile::GumpArt] = content;
    CDHDCache::Options o;
    CDHDCache::setOptions(o);
    CDHDCache::InitInMemory(files, {});

    Clock::duration cache{}, direct{};
    for (auto _ : state) {
        uint64_t sum = 0;
        auto t0 = Clock::now();
        for (int n = 0; n < kRecords; ++n) {
            int32_t len = 0, extra = 0;
            const uint8_t* p = CDHDCache::GetCacheItem(DataFile::GumpIdx, DataFile::GumpArt, n, &len, &extra);
            sum += uint64_t(len + extra) + p[0];
        }
        auto t1 = Clock::now();
        for (int n = 0; n < kRecords; ++n) {
            const uint8_t* rec = index.data() + 12 * n;
            int32_t off = LoadLE32(rec), len = LoadLE32(rec + 4), extra = LoadLE32(rec + 8);
            const uint8_t* p = content.data() + off;
            sum += uint64_t(len + extra) + p[0];
        }
        auto t2 = Clock::now();
        cache += t1 - t0;
        direct += t2 - t1;
        benchmark::DoNotOptimize(sum);
    }
    std::printf("ratio: data_record_lookup_vs_direct_index %.2f\n", Seconds(cache) / Seconds(direct));
    CDHDCache::shutdown();
}
BENCHMARK(BM_DataRecordLookup)->Iterations(2000);

// The draw-table side of the view: a 64 × 64 grid of "has land" marks that forgets the cells
// that leave the 37 × 37 view, and preallocated arrays that receive the new objects.
struct BenchWorld : MapWorld {
    bool land[64][64] = {};
    int lastX = -9999, lastY = -9999;
    std::vector<LandCell> lands = std::vector<LandCell>(64 * 64);
    std::vector<StaticCell> statics = std::vector<StaticCell>(4096);
    size_t landCount = 0, staticCount = 0;
    void FollowWindow(int cx, int cy) override {
        if (lastX != -9999 && std::abs(cx - lastX) <= 1 && cy == lastY && cx != lastX) {
            int leaving = cx > lastX ? lastX - 18 : lastX + 18;
            for (int y = cy - 18; y <= cy + 18; ++y) land[leaving & 63][y & 63] = false;
        } else if (cx != lastX || cy != lastY) {
            std::memset(land, 0, sizeof land);
        }
        lastX = cx;
        lastY = cy;
    }
    bool HasLand(int x, int y) override { return land[x & 63][y & 63]; }
    void CreateLand(const LandCell& c) override {
        land[c.x & 63][c.y & 63] = true;
        lands[landCount++ & 4095] = c;
    }
    void CreateStatic(const StaticCell& c) override { statics[staticCount++ & 4095] = c; }
};

constexpr int kColumns = 24;  // block columns of the benchmark's map file
constexpr int kStaticsPerBlock = 5;

void BM_DataViewStep(benchmark::State& state) {
    Bytes tiles(TileData::kFileSize, 0);
    tiles[size_t(10 / 32) * TileData::kLandGroup + 4 + (10 % 32) * TileData::kLandRecord + 4] = 1;  // texture
    TileData::Load(tiles.data(), tiles.size());
    const bench::MapFiles data = bench::InstallMapFiles(kColumns, kStaticsPerBlock);
    const Bytes& map = data.map;
    const Bytes& statics = data.statics;
    BenchWorld world;
    MapManager::startup();
    MapManager::setWorld(&world);
    // 105 → 106 moves the first block column of the statics window from 10 to 11.
    MapManager::SetView(105, 100, 0, 0);

    constexpr int kBatch = 64;
    std::vector<LandCell> placedLand(64 * 64);
    std::vector<StaticCell> placedStatics(4096);
    std::vector<uint8_t> copied(16 * 1024);
    Clock::duration steps{}, reference{};
    size_t landPerStep = 0, staticsPerStep = 0;
    int dir = 1;
    for (auto _ : state) {
        size_t land0 = world.landCount, statics0 = world.staticCount;
        auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            MapManager::MoveView(dir, 0, 0);
            dir = -dir;
        }
        auto t1 = Clock::now();
        landPerStep = (world.landCount - land0) / kBatch;
        staticsPerStep = (world.staticCount - statics0) / kBatch;
        // Reference: the same objects written into preallocated arrays, plus the raw bytes
        // of the map blocks under the new column and of the new statics blocks.
        for (int i = 0; i < kBatch; ++i) {
            int x = i & 1 ? 105 - 18 : 106 + 18;
            for (size_t n = 0; n < landPerStep; ++n) {
                LandCell& c = placedLand[n];
                c.x = x;
                c.y = int(n) + 82;
                c.tileId = uint16_t(n);
                c.z = int(n & 3);
                c.corners = {0, 1, 2, 3};
                c.stretched = n & 1;
            }
            for (size_t n = 0; n < staticsPerStep; ++n) {
                StaticCell& c = placedStatics[n];
                c.tileId = uint16_t(n);
                c.x = x;
                c.y = int(n);
                c.z = 0;
                c.hue = 0;
                c.lightId = -1;
                c.block = int(n);
            }
            size_t at = 0;
            int bx = x >> 3, sbx = i & 1 ? 10 : 16;
            for (int by = 82 >> 3; by <= 118 >> 3; ++by, at += 196)
                std::memcpy(copied.data() + at, map.data() + size_t(bx * 512 + by) * 196, 196);
            for (int by = 10; by < 16; ++by, at += 7 * kStaticsPerBlock)
                std::memcpy(copied.data() + at, statics.data() + size_t(sbx * 512 + by) * 7 * kStaticsPerBlock,
                            7 * kStaticsPerBlock);
            benchmark::DoNotOptimize(copied.data());
            benchmark::DoNotOptimize(placedLand.data());
            benchmark::DoNotOptimize(placedStatics.data());
        }
        auto t2 = Clock::now();
        steps += t1 - t0;
        reference += t2 - t1;
    }
    state.counters["land_per_step"] = double(landPerStep);
    state.counters["statics_per_step"] = double(staticsPerStep);
    std::printf("ratio: data_view_step_vs_place_and_copy %.2f\n", Seconds(steps) / Seconds(reference));
    MapManager::setWorld(nullptr);
    MapManager::shutdown();
    CDHDCache::shutdown();
    TileData::Clear();
}
BENCHMARK(BM_DataViewStep)->Iterations(200);

}  // namespace
