// Benchmark of the world's hot path when the player walks: making pooled static objects and
// linking them into their sorted draw-table cells, then taking them out and releasing them,
// against a reference measured in the same run: allocating and freeing the same number of
// objects of the same size from the ordinary heap, with no table at all.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "data/MapManager.h"
#include "world/DrawTable.h"
#include "world/ObjectManager.h"
#include "world/WorldMap.h"

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

struct Spot {
    int x, y, z;
    uint16_t tile;
};

// A view's worth of statics: several per cell at mixed heights, over the 37 × 37 cells.
std::vector<Spot> Spots() {
    std::mt19937 rng(7);
    std::vector<Spot> spots;
    for (int y = 0; y < 37; ++y)
        for (int x = 0; x < 37; ++x)
            for (int k = 0; k < 4; ++k)
                spots.push_back({1000 + x, 1000 + y, int(rng() % 40) - 10, uint16_t(0x100 + rng() % 64)});
    return spots;
}

struct HeapStandIn {
    unsigned char bytes[sizeof(CObj)];
};

void BM_WorldPlaceStaticsVersusHeap(benchmark::State& state) {
    MapManager::startup();
    CObjectManager::startup();
    std::vector<Spot> spots = Spots();
    std::vector<CObj*> placed;
    std::vector<HeapStandIn*> heap;
    placed.reserve(spots.size());
    heap.reserve(spots.size());
    double worldBest = 1e9, heapBest = 1e9;
    for (auto _ : state) {
        // Alternate the two and keep the best of each, so both see the same machine.
        Clock::time_point t0 = Clock::now();
        for (const Spot& s : spots) {
            CObj* o = CObj::NewStaticObj(s.tile);
            o->SetLocation(s.x, s.y, s.z);
            placed.push_back(o);
        }
        for (CObj* o : placed) o->Release();
        placed.clear();
        Clock::time_point t1 = Clock::now();
        for (size_t i = 0; i < spots.size(); ++i) {
            heap.push_back(new HeapStandIn);
            benchmark::DoNotOptimize(heap.back());
        }
        for (HeapStandIn* h : heap) delete h;
        heap.clear();
        Clock::time_point t2 = Clock::now();
        worldBest = std::min(worldBest, seconds(t0, t1));
        heapBest = std::min(heapBest, seconds(t1, t2));
    }
    state.counters["objects"] = double(spots.size());
    std::printf("ratio: world_place_statics_vs_heap %.3f\n", worldBest / heapBest);
    CObjectManager::shutdown();
    MapManager::shutdown();
    MapManager::setWorld(nullptr);
}
BENCHMARK(BM_WorldPlaceStaticsVersusHeap)->Iterations(200);

}  // namespace
