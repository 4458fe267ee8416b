// Stretched land: a 640 x 480 view filled with textured, shaded tiles of rolling ground,
// against a memcpy of the frame and against drawing the same cells as flat land art,
// measured alternately in the same run (best of each).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchData.h"
#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "data/TileData.h"
#include "render/ArtDecode.h"
#include "render/DefFiles.h"
#include "render/Spans.h"
#include "render/Terrain.h"
#include "world/DrawItem.h"
#include "world/DrawTable.h"

namespace {

using BenchClock = std::chrono::steady_clock;
// Elapsed time between two steady-clock points, in seconds as a double.
double Seconds(BenchClock::time_point a, BenchClock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

constexpr int kW = 640, kH = 480;
constexpr uint16_t kLand = 3;

// The hash is masked to 15 bits, so every texture and land pixel has its top bit clear.
uint16_t Noise(int x, int y) { return uint16_t(((x * 131 + y * 37) * 2654435761u >> 17) & 0x7FFF); }

// One record per index entry (offset, length, extra), every other entry absent.
void AddRecord(std::vector<std::vector<uint8_t>>& files, int idx, int mul, int number, const std::vector<uint16_t>& px,
               int extra) {
    // Writes `number` absent entries first, so the record lands at index `number`: with kLand = 3,
    // entries 0 to 2 are absent and entry 3 is the land record.
    for (int n = 0; n < number; ++n) bench::Put32(files[size_t(idx)], 0xFFFFFFFFu), bench::Put32(files[size_t(idx)], 0),
                                      bench::Put32(files[size_t(idx)], 0);
    // The offset is the content file's current size, so records added to the same file follow each
    // other; the length is in bytes, 64 * 64 * 2 = 8192 for the texture and 1012 * 2 = 2024 for
    // the land art.
    bench::Put32(files[size_t(idx)], uint32_t(files[size_t(mul)].size()));
    bench::Put32(files[size_t(idx)], uint32_t(px.size() * 2));
    bench::Put32(files[size_t(idx)], uint32_t(extra));
    for (uint16_t p : px) bench::Put16(files[size_t(mul)], p);
}

// Screen left, screen base and the first corner's height of one map cell, with the stretched and
// the flat tile for that same cell.
struct Cell {
    int left, base, z;
    std::unique_ptr<CStretchedLandTile> stretched;
    std::unique_ptr<CLandTile> flat;
};

struct TerrainView {
    std::vector<Cell> cells;
    // frame is declared before surface, and members initialise in declaration order, so surface
    // takes the data pointer of the already built frame.
    std::vector<uint16_t> frame = std::vector<uint16_t>(size_t(kW) * kH, 0);
    Surface surface{frame.data(), 0, kW, kW, kH};

    TerrainView() {
        SetFrame565(false);
        std::vector<uint8_t> tiles(TileData::kFileSize, 0);
        // Group kLand / 32 = 0, past its 4-byte header, record kLand % 32 = 3, then 4 bytes into
        // that record; that byte is set to 1 and all else stays zero.
        const size_t at = size_t(kLand / 32) * TileData::kLandGroup + 4 + size_t(kLand % 32) * TileData::kLandRecord + 4;
        tiles[at] = 1;
        TileData::Load(tiles.data(), tiles.size());
        std::vector<std::vector<uint8_t>> files(DataFile::Count);
        std::vector<uint16_t> texture(64 * 64), land(1012);
        for (int i = 0; i < 64 * 64; ++i) texture[size_t(i)] = Noise(i % 64, i / 64);
        for (int i = 0; i < 1012; ++i) land[size_t(i)] = Noise(i, 7);
        AddRecord(files, DataFile::TexIdx, DataFile::TexMaps, 1, texture, 0);
        AddRecord(files, DataFile::ArtIdx, DataFile::Art, kLand, land, 0);
        CDHDCache::InitInMemory(files, {});
        GetDefMap(DefFile::Art).clear();
        DrawMapThingie::terrainCut = false;

        // Rolling ground, heights 0-6: every cell whose box touches the view.
        auto height = [](int x, int y) { return (x * 3 + y * 5) % 7; };
        for (int y = -20; y < 40; ++y)
            for (int x = -20; x < 40; ++x) {
                // Each map step moves 22 pixels on screen: x = 10, y = 5 gives left 22 * 5 + 300 =
                // 410 and base 22 * 15 - 200 = 130.
                const int left = 22 * (x - y) + 300, base = 22 * (x + y) - 200;
                // A cell is dropped only when its box, 46 wide and from 40 above to 60 below the
                // base, lies wholly outside the view.
                if (left + 46 < 0 || left > kW || base + 60 < 0 || base - 40 > kH) continue;
                // Corner heights go round the cell: (x, y), (x + 1, y), (x + 1, y + 1), (x, y +
                // 1); for instance height(1, 0) = 3 and height(0, 1) = 5.
                const int8_t c[4] = {int8_t(height(x, y)), int8_t(height(x + 1, y)), int8_t(height(x + 1, y + 1)),
                                     int8_t(height(x, y + 1))};
                // Map coordinates are shifted by 100, so the loop's -20 becomes 80 and every cell
                // number stays positive.
                Cell cell{left, base, c[0], std::make_unique<CStretchedLandTile>(kLand, x + 100, y + 100, c),
                          std::make_unique<CLandTile>(kLand, x + 100, y + 100, c[0])};
                cells.push_back(std::move(cell));
            }
    }
    void DrawStretched() {
        const Rect clip{0, 0, kW, kH};
        for (const Cell& c : cells) DrawStretchedLand(*c.stretched, c.left, c.base, clip, surface, false);
    }
    void DrawFlat() {
        const Rect clip{0, 0, kW, kH};
        // The flat tile is raised by 4 pixels per unit of its first corner's height, while the
        // stretched draw gets the base unchanged.
        for (const Cell& c : cells) DrawFlatLand(*c.flat, c.left, c.base - 4 * c.z, clip, surface, false);
    }
};

TerrainView& View() {
    // Built on first use and never freed, so every iteration and the coverage count below share
    // one view and one frame.
    static TerrainView* v = new TerrainView();
    return *v;
}

void BM_StretchedLandView(benchmark::State& state) {
    TerrainView& v = View();
    std::vector<uint16_t> copy(v.frame.size());
    double stretchedBest = 1e9, copyBest = 1e9, flatBest = 1e9;
    for (auto _ : state) {
        const auto t0 = BenchClock::now();
        v.DrawStretched();
        benchmark::ClobberMemory();
        const auto t1 = BenchClock::now();
        std::memcpy(copy.data(), v.frame.data(), copy.size() * 2);
        benchmark::ClobberMemory();
        const auto t2 = BenchClock::now();
        v.DrawFlat();
        benchmark::ClobberMemory();
        const auto t3 = BenchClock::now();
        stretchedBest = std::min(stretchedBest, Seconds(t0, t1));
        copyBest = std::min(copyBest, Seconds(t1, t2));
        flatBest = std::min(flatBest, Seconds(t2, t3));
    }
    benchmark::DoNotOptimize(copy.data());
    int covered = 0;
    // 0x8000 lies outside the 15-bit range Noise produces; any pixel still holding it after one
    // stretched draw counts as uncovered.
    std::fill(v.frame.begin(), v.frame.end(), uint16_t(0x8000));
    v.DrawStretched();
    for (uint16_t p : v.frame) covered += p != 0x8000;
    state.counters["cells"] = double(v.cells.size());
    state.counters["covered_pct"] = 100.0 * covered / double(v.frame.size());
    state.counters["stretched_us"] = stretchedBest * 1e6;
    state.counters["flat_us"] = flatBest * 1e6;
    state.counters["memcpy_us"] = copyBest * 1e6;
    std::printf("ratio: terrain_stretched_view_vs_memcpy %.3f\n", stretchedBest / copyBest);
    std::printf("ratio: terrain_stretched_vs_flat_view %.3f\n", stretchedBest / flatBest);
}
BENCHMARK(BM_StretchedLandView)->Iterations(200);

}  // namespace
