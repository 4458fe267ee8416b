// The light pass over a 640 x 480 view with 20 light sources, plain and coloured, against a
// memcpy of the frame measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BenchData.h"
#include "core/Config.h"
#include "data/MapManager.h"
#include "render/DrawList.h"
#include "render/Light.h"
#include "world/DrawTable.h"
#include "world/Mobile.h"
#include "world/Obj.h"
#include "world/ObjectManager.h"

namespace {

constexpr int kW = 640, kH = 480, kSources = 20;

// Shape 0: 96 x 96, brightest in the middle.
void InstallShape() {
    // The index entry holds offset 0 and length 96 * 96 = 9216 bytes, then the shape's width and
    // height as 16-bit values; the shape's bytes follow row by row.
    constexpr int side = 96;
    std::vector<uint8_t> index, bytes;
    bench::Put32(index, 0);
    bench::Put32(index, side * side);
    bench::Put16(index, side);
    bench::Put16(index, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Distance is the larger of the two axis offsets from the centre, so equal brightness
            // forms square rings: d = 0 gives 31, d = 24 gives 31 - 744 / 48 = 31 - 15 = 16, and d
            // = 48 at the edge gives 0.
            const int d = std::max(std::abs(x - side / 2), std::abs(y - side / 2));
            bytes.push_back(uint8_t(std::max(0, 31 - d * 31 / (side / 2))));
        }
    LightManager::LoadLightShapes(index.data(), index.size(), bytes.data(), bytes.size());
}

void BM_LightPassVersusMemcpy(benchmark::State& state) {
    MapManager::startup();
    CObjectManager::startup();
    constexpr int px = 1000, py = 1000;
    CObjectManager::EnterWorld(0x100, 400, px, py, 0, 2);
    InstallShape();
    std::vector<CObj*> sources;
    for (int i = 0; i < kSources; ++i) {
        CObj* o = new CObj(uint16_t(i % 2 ? 2555 : 3948));  // orange and blue light
        // Five columns 3 cells apart and four rows 4 cells apart, so the sources span px - 6 to px
        // + 6 and py - 6 to py + 6 around the player.
        o->SetLocation(px - 6 + (i % 5) * 3, py - 6 + (i / 5) * 4, 0);
        // The source is pushed on the light list and flagged together; the teardown below unlinks
        // and clears them in the same pairing.
        CObjectManager::lightList.Push(o);
        o->onLightList = 1;
        sources.push_back(o);
    }
    // Column key and diagonal sum times 22, less half the view, put the player's cell at the
    // centre of the 640 x 480 view.
    SetCamera(DrawMapThingie::ColumnKey(px, py) * 22 - kW / 2, DrawMapThingie::DiagonalSum(px, py) * 22 - kH / 2);
    CObjectManager::globalLight = 24;
    Config::use565 = false;

    std::vector<uint16_t> frame(size_t(kW) * kH), copy(frame.size());
    const Surface target{frame.data(), 0, kW, kW, kH};
    double plainBest = 1e9, colouredBest = 1e9, copyBest = 1e9;
    for (auto _ : state) {
        // Both passes start from the same frame with every 15-bit channel at 31, so neither one
        // sees the other's output.
        std::fill(frame.begin(), frame.end(), uint16_t(0x7FFF));
        double t0 = bench::ThreadSeconds();
        LightManager::DrawLight({0, 0, kW, kH}, target);
        double t1 = bench::ThreadSeconds();
        std::fill(frame.begin(), frame.end(), uint16_t(0x7FFF));
        double t2 = bench::ThreadSeconds();
        LightManager::DrawColouredLight({0, 0, kW, kH}, target);
        double t3 = bench::ThreadSeconds();
        // The copy reads the frame the coloured pass just wrote, the same 640 x 480 pixels the
        // passes cover.
        std::memcpy(copy.data(), frame.data(), frame.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(copy.data());
        double t4 = bench::ThreadSeconds();
        plainBest = std::min(plainBest, t1 - t0);
        colouredBest = std::min(colouredBest, t3 - t2);
        copyBest = std::min(copyBest, t4 - t3);
    }
    // Teardown runs in reverse of the setup: sources off the list and released, shapes replaced
    // with empty data, then the object and map managers shut down.
    for (CObj* o : sources) {
        CObjectManager::lightList.Unlink(o);
        o->onLightList = 0;
        o->Release();
    }
    LightManager::LoadLightShapes(nullptr, 0, nullptr, 0);
    CObjectManager::globalLight = 0;
    CObjectManager::shutdown();
    MapManager::shutdown();
    MapManager::setWorld(nullptr);
    std::printf("ratio: light_pass_vs_memcpy %.3f\n", plainBest / copyBest);
    std::printf("ratio: coloured_light_pass_vs_memcpy %.3f\n", colouredBest / copyBest);
}
BENCHMARK(BM_LightPassVersusMemcpy)->Iterations(50);

}  // namespace
