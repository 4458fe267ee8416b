// The weather's cost per world step: 70 snowflakes drifting, recycled and redrawn from their
// art, against a naive loop that moves 70 points and writes 9 pixels for each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "BenchData.h"
#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "render/GraphicManager.h"
#include "ui/GumpManager.h"
#include "ui/WeatherManager.h"

namespace {

using bench::Bytes;
using bench::Put32;

// Gump art 6000 and 6001: small solid images in the row-run form (offsets in 4-byte units,
// then (colour, count) words), enough for flakes to be made and redrawn.
void InstallSnowArt() {
    // The index holds 12 bytes per art number (offset, length, size word); entries below 6000 all
    // get the same empty record, so that 6000 and 6001 sit at their own places.
    Bytes index, content;
    for (int n = 0; n <= 6001; ++n) {
        if (n < 6000) {
            Put32(index, 0xFFFFFFFFu), Put32(index, 0), Put32(index, 0);
            continue;
        }
        // 6000 is 3 by 3 and 6001 is 5 by 5.
        const int side = n == 6000 ? 3 : 5;
        Bytes rec;
        // Row y starts at word side + y, just after the offset table, because each row is a single
        // word; for side 3 the rows start at 3, 4 and 5.
        for (int y = 0; y < side; ++y) Put32(rec, uint32_t(side + y));
        // Each row has one run: colour in the low half and count = side in the high half, covering
        // the whole row.
        for (int y = 0; y < side; ++y) Put32(rec, 0x7FFFu | uint32_t(side) << 16);
        Put32(index, uint32_t(content.size())), Put32(index, uint32_t(rec.size()));
        // The side is packed into both halves of the size word.
        Put32(index, uint32_t(side) << 16 | uint32_t(side));
        content.insert(content.end(), rec.begin(), rec.end());
    }
    std::vector<Bytes> files(DataFile::Count);
    files[DataFile::GumpIdx] = index;
    files[DataFile::GumpArt] = content;
    CDHDCache::Options o;
    CDHDCache::setOptions(o);
    CDHDCache::InitInMemory(files, {});
}

void BM_WeatherStepVersusNaive(benchmark::State& state) {
    SetScreenSize(640, 480);
    SetGamePlayWindowSize(640, 480);
    RecreateFrameBuffer();
    InstallSnowArt();
    CGumpManager::startup();
    WeatherManager::startup();
    WeatherManager::SetWeather(2, 70, 0);
    // The timed steps start from flakes that already exist.
    for (int i = 0; i < 100; ++i) WeatherManager::WeatherStep();
    const int flakes = WeatherManager::ParticleCount();

    struct Point {
        int x, y, dx, dy;
    };
    std::vector<Point> points(70);
    // The starting points are spread over the screen; each point moves 3 left and 4 down per step,
    // wrapping at the edges.
    for (size_t i = 0; i < points.size(); ++i) points[i] = {int(i * 9 % 640), int(i * 7 % 480), 3, 4};
    std::vector<uint16_t> frame(640 * 480);

    double stepBest = 1e9, naiveBest = 1e9;
    constexpr int kSteps = 200;
    for (auto _ : state) {
        double t0 = bench::ThreadSeconds();
        for (int i = 0; i < kSteps; ++i) WeatherManager::WeatherStep();
        double t1 = bench::ThreadSeconds();
        for (int i = 0; i < kSteps; ++i)
            for (Point& p : points) {
                // Adding 640 keeps the operand non-negative, because % of a negative number is
                // negative in C++; for example x = 1 gives (1 - 3 + 640) % 640 = 638.
                p.x = (p.x - p.dx + 640) % 640;
                p.y = (p.y + p.dy) % 480;
                for (int yy = 0; yy < 3; ++yy)
                    for (int xx = 0; xx < 3; ++xx)
                        frame[size_t(std::min(p.y + yy, 479)) * 640 + size_t(std::min(p.x + xx, 639))] = uint16_t(i + xx);
            }
        benchmark::DoNotOptimize(frame.data());
        double t2 = bench::ThreadSeconds();
        // Each side keeps its best iteration rather than a sum.
        stepBest = std::min(stepBest, t1 - t0);
        naiveBest = std::min(naiveBest, t2 - t1);
    }
    // Shutdown runs in the reverse order of startup.
    WeatherManager::shutdown();
    CGumpManager::shutdown();
    CDHDCache::shutdown();
    state.counters["flakes"] = flakes;
    std::printf("ratio: weather_step_vs_naive %.3f\n", stepBest / naiveBest);
}
BENCHMARK(BM_WeatherStepVersusNaive)->Iterations(20);

}  // namespace
