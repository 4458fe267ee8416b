// The path search against the standing-height tests it is built on: a search for a goal
// that cannot be met (100 units above the ground) uses up its 500 expansions, each testing
// the eight cells around a node; the reference is 500 × 8 standing-height tests alone, on
// the cells around the start, measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "BenchData.h"
#include "data/CDHDCache.h"
#include "data/MapManager.h"
#include "data/TileData.h"
#include "world/ObjectManager.h"
#include "world/PathFind.h"
#include "world/Walk.h"
#include "world/WorldMap.h"

namespace {

constexpr int kStartX = 120, kStartY = 120;

void BM_PathFindUnreachable(benchmark::State& state) {
    bench::InstallMapFiles(32, 6);
    MapManager::startup();
    CObjectManager::startup();
    bench::Bytes tiles(TileData::kFileSize, 0);
    TileData::Load(tiles.data(), tiles.size());
    WorldMap world;
    MapManager::setWorld(&world);
    CObjectManager::EnterWorld(0x100, 400, kStartX, kStartY, 0, 2);
    PathManager::startup();

    // The cells of the reference: the 500 nearest the start, row by row in a 23 × 23 square.
    std::vector<std::pair<int, int>> cells;
    for (int dy = -11; dy <= 11 && cells.size() < 500; ++dy)
        for (int dx = -11; dx <= 11 && cells.size() < 500; ++dx) cells.push_back({kStartX + dx, kStartY + dy});

    constexpr int kRounds = 7, kCalls = 20;
    double searchBest = 1e9, testsBest = 1e9;
    int expansions = 0;
    long sink = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            double t0 = bench::ThreadSeconds();
            for (int i = 0; i < kCalls; ++i) {
                PathNode* found = PathManager::FindPath(kStartX, kStartY, 0, kStartX + 30, kStartY, 100, 500, 1);
                sink += found != nullptr;
                expansions = PathManager::Expansions();
            }
            double t1 = bench::ThreadSeconds();
            for (int i = 0; i < kCalls; ++i)
                for (const auto& [x, y] : cells)
                    for (int d = 0; d < 8; ++d) {
                        int h = 0;
                        if (Walk::StandingHeight(x + Walk::kDx[d], y + Walk::kDy[d], 0, d, &h)) sink += h;
                    }
            double t2 = bench::ThreadSeconds();
            searchBest = std::min(searchBest, t1 - t0);
            testsBest = std::min(testsBest, t2 - t1);
        }
    }
    benchmark::DoNotOptimize(sink);
    std::printf("count: path_find_unreachable_expansions %d\n", expansions);
    std::printf("ratio: path_find_unreachable_vs_standing_height %.2f\n", searchBest / testsBest);

    PathManager::shutdown();
    CObjectManager::shutdown();
    MapManager::shutdown();
    MapManager::setWorld(nullptr);
    CDHDCache::shutdown();
    TileData::Clear();
}
BENCHMARK(BM_PathFindUnreachable)->Iterations(1);

}  // namespace
