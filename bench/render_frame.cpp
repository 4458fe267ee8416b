// Benchmarks of whole frames against a memcpy of the frame buffer, measured in the same run:
// a full redraw of an 800 x 600 world scene, a one-cell scroll, the unwrap of the ring into a
// pitched texture, and the hue spans against a plain per-pixel lookup table.
#include <benchmark/benchmark.h>

#include "BenchData.h"
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/Config.h"
#include "core/FileManager.h"
#include "data/CDHDCache.h"
#include "data/TileData.h"
#include "platform/Dialogs.h"
#include "platform/FramePresenter.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "render/DirtyRects.h"
#include "render/DrawList.h"
#include "render/GraphicManager.h"
#include "render/HueManager.h"
#include "render/Spans.h"
#include "world/DrawTable.h"
#include "world/Mobile.h"
#include "world/Obj.h"

namespace {

using BenchClock = std::chrono::steady_clock;
double Seconds(BenchClock::time_point a, BenchClock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

constexpr int kW = 800, kH = 600;
constexpr int kCellX = 200, kCellY = 200;
constexpr uint16_t kStaticBase = 0x100, kWornBase = 0x110;
constexpr int kStaticKinds = 4;
constexpr int kBody = 400;

using bench::Put16;
using bench::Put32;

// A w x h picture with transparent holes, so that rows have several runs.
uint16_t PatternPixel(int x, int y, int seed) {
    if ((x * 7 + y * 3 + seed) % 11 < 2) return 0;
    return uint16_t(((x * 131 + y * 37 + seed * 101) % 0x7FFF) | 1);
}

std::vector<uint8_t> StaticRecord(int w, int h, int seed) {
    std::vector<uint16_t> rows, data;
    for (int y = 0; y < h; ++y) {
        rows.push_back(uint16_t(data.size()));
        int col = 0, x = 0;
        while (x < w) {
            if (!PatternPixel(x, y, seed)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < w && PatternPixel(x, y, seed)) ++x;
            data.push_back(uint16_t(start - col));
            data.push_back(uint16_t(x - start));
            for (int i = start; i < x; ++i) data.push_back(PatternPixel(i, y, seed));
            col = x;
        }
        data.push_back(0);
        data.push_back(0);
    }
    std::vector<uint8_t> out;
    Put32(out, uint32_t(data.size() * 2));
    Put16(out, uint16_t(w));
    Put16(out, uint16_t(h));
    for (uint16_t r : rows) Put16(out, r);
    for (uint16_t d : data) Put16(out, d);
    return out;
}

std::vector<uint8_t> LandRecord() {
    std::vector<uint8_t> out;
    for (int i = 0; i < 1012; ++i) Put16(out, uint16_t(0x0400 | (i * 37 % 0x3FF)));
    return out;
}

// One animation frame of palette indices (0 = not covered), centred at (cx, cy).
std::vector<uint8_t> AnimRecord(int w, int h, int cx, int cy, int seed) {
    std::vector<uint8_t> out;
    for (int i = 0; i < 256; ++i) Put16(out, uint16_t(0x2000 + i * 3));
    Put32(out, 1);
    Put32(out, 8);  // the frame follows the table; offsets count from the palette's end
    Put16(out, uint16_t(int16_t(cx)));
    Put16(out, uint16_t(int16_t(cy)));
    Put16(out, uint16_t(w));
    Put16(out, uint16_t(h));
    auto index = [&](int x, int y) { return (x + y + seed) % 7 ? uint8_t(1 + (x * 5 + y + seed) % 200) : uint8_t(0); };
    for (int y = 0; y < h; ++y) {
        int x = 0;
        while (x < w) {
            if (!index(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < w && index(x, y)) ++x;
            const int xo = start - cx, yo = y - cy - h;
            Put32(out, (uint32_t(xo) & 0x3FF) << 22 | (uint32_t(yo) & 0x3FF) << 12 | uint32_t(x - start));
            for (int i = start; i < x; ++i) out.push_back(index(i, y));
        }
    }
    Put32(out, 0x7FFF7FFF);
    return out;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Index and content files with records at the given numbers, the rest absent.
void WritePair(const std::string& dir, const char* idx, const char* mul, std::vector<std::pair<int, std::vector<uint8_t>>> records) {
    std::sort(records.begin(), records.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<uint8_t> index, content;
    size_t next = 0;
    for (int n = 0; n <= records.back().first; ++n) {
        if (next < records.size() && records[next].first == n) {
            const std::vector<uint8_t>& rec = records[next++].second;
            Put32(index, uint32_t(content.size())), Put32(index, uint32_t(rec.size())), Put32(index, 0);
            content.insert(content.end(), rec.begin(), rec.end());
        } else {
            Put32(index, 0xFFFFFFFFu), Put32(index, 0), Put32(index, 0);
        }
    }
    WriteFile(dir + idx, index);
    WriteFile(dir + mul, content);
}

void SetItemTile(std::vector<uint8_t>& image, int id, uint32_t flags, uint8_t height, uint16_t anim) {
    const size_t at = size_t(TileData::kItemSection) + size_t(id / 32) * TileData::kItemGroup + 4 +
                      size_t(id % 32) * TileData::kItemRecord;
    for (int i = 0; i < 4; ++i) image[at + size_t(i)] = uint8_t(flags >> (8 * i));
    image[at + 10] = uint8_t(anim), image[at + 11] = uint8_t(anim >> 8);
    image[at + 16] = height;
}

std::string gSceneRoot;
void RemoveSceneFiles() {
    if (!gSceneRoot.empty()) std::filesystem::remove_all(gSceneRoot);
}

// The world scene, built once: land on every cell in view, one static on each cell and a
// second on every other one, and 30 mobiles each wearing three items. It lives until exit.
struct Scene {
    platform::CapturedDialogs dialogs;
    platform::MemorySettings settings;
    platform::ScopedServices* scope = nullptr;
    int camX = 0, camY = 0;
    int cells = 0, statics = 0, mobiles = 0;

    Scene() {
        char pattern[] = "/tmp/zn-bench-frame-XXXXXX";
        gSceneRoot = mkdtemp(pattern);
        std::atexit(RemoveSceneFiles);
        const std::string hd = gSceneRoot + "/";
        for (const char* n : {"map0.mul", "staidx0.mul", "statics0.mul", "soundidx.mul", "sound.mul", "texidx.mul",
                              "texmaps.mul", "gumpidx.mul", "gumpart.mul", "multi.idx", "multi.mul", "skills.idx",
                              "skills.mul"})
            WriteFile(hd + n, {});
        const int sizes[kStaticKinds][2] = {{44, 60}, {20, 50}, {30, 90}, {16, 12}};
        std::vector<std::pair<int, std::vector<uint8_t>>> art = {{0, LandRecord()}};
        for (int k = 0; k < kStaticKinds; ++k)
            art.push_back({0x4000 + kStaticBase + k, StaticRecord(sizes[k][0], sizes[k][1], k + 1)});
        WritePair(hd, "artidx.mul", "art.mul", art);
        // Body 400 standing (stored directions 0 and 2) and the worn animations 500 to 502.
        std::vector<std::pair<int, std::vector<uint8_t>>> anims;
        for (int stored : {0, 2}) {
            anims.push_back({35000 + (kBody - 400) * 175 + 20 + stored, AnimRecord(30, 60, 15, 0, 0)});
            for (int anim = 500; anim <= 502; ++anim)
                anims.push_back({35000 + (anim - 400) * 175 + 20 + stored, AnimRecord(16, 14, 8, 20 + 6 * (anim - 500), anim)});
        }
        WritePair(hd, "anim.idx", "anim.mul", anims);

        platform::Services s = platform::Current();
        settings.values["ExePath"] = hd + "zn";
        s.settings = &settings;
        s.dialogs = &dialogs;
        scope = new platform::ScopedServices(s);
        FileManager::startup();
        CDHDCache::Options o;
        o.hdPath = hd;
        CDHDCache::setOptions(o);
        CDHDCache::startup();
        CDHDCache::Init();

        std::vector<uint8_t> hues;
        for (int i = 0; i < 16; ++i) {
            if (i % 8 == 0) Put32(hues, 0);
            for (int k = 0; k < 32; ++k) Put16(hues, uint16_t((k << 10) | (31 - k)));
            Put16(hues, 0), Put16(hues, 0);
            for (int c = 0; c < 20; ++c) hues.push_back(0);
        }
        HueManager::Load(hues.data(), hues.size());
        std::vector<uint8_t> tiles(TileData::kFileSize, 0);
        for (int k = 0; k < kStaticKinds; ++k) SetItemTile(tiles, kStaticBase + k, 0, 10, 0);
        for (int i = 0; i < 3; ++i) SetItemTile(tiles, kWornBase + i, TileFlag::Wearable, 1, uint16_t(500 + i));
        TileData::Load(tiles.data(), tiles.size());

        Config::use565 = false;
        Config::UseCircleTrans = false;
        SetFrame565(false);
        SetGamePlayWindowSize(kW, kH);
        SetScreenSize(kW, kH);
        DrawManager::startup();
        RecreateFrameBuffer();
        DrawMapThingie::ClearDrawTable();
        DrawMapThingie::FollowWindow(kCellX, kCellY);

        // Screen x is (dx - dy) * 22 and screen y (dx + dy) * 22 around the centre: these
        // cells cover the window with a margin of one cell, and stay in view after a scroll.
        for (int dx = -24; dx <= 24; ++dx)
            for (int dy = -24; dy <= 24; ++dy) {
                if (std::abs(dx - dy) > 21 || std::abs(dx + dy) > 17) continue;
                (new CLandTile(0, kCellX + dx, kCellY + dy, 0))->AddToDrawList();
                ++cells;
                const int kind = (dx * 3 + dy * 5 + 64) % kStaticKinds;
                (new CObj(uint16_t(kStaticBase + kind)))->SetLocation(kCellX + dx, kCellY + dy, 0);
                ++statics;
                if ((dx + dy) % 2 == 0) {
                    (new CObj(uint16_t(kStaticBase + (kind + 1) % kStaticKinds)))->SetLocation(kCellX + dx, kCellY + dy, 5);
                    ++statics;
                }
            }
        const int layers[3] = {5, 20, 13};
        for (int m = 0; m < 30; ++m) {
            auto* mobile = new CMobile(0x00000100u + uint32_t(m), kBody, 0);
            mobile->lightId = 3;
            mobile->SetLocation(kCellX - 9 + (m % 6) * 3, kCellY - 7 + (m / 6) * 3, 0);
            for (int i = 0; i < 3; ++i)
                Equip(new CDynamicObj(0x40000100u + uint32_t(m * 3 + i), uint16_t(kWornBase + i), 0), mobile, layers[i]);
            ++mobiles;
        }
        const ScreenRect box = DrawMapThingie::LandBox(kCellX, kCellY, 0);
        camX = box.left + 22 - kW / 2;
        camY = box.top + 22 - kH / 2;
        SetCamera(camX, camY);
        FinishDirtyList();
        RedrawAll();
        DrawWorld();
        FinishDirtyList();
    }
};

Scene& GetScene() {
    static Scene* scene = new Scene();
    return *scene;
}

// Runs `subject` and a memcpy of the whole frame buffer alternately, keeps the best of each,
// and prints their ratio.
template <typename Subject>
void VersusFrameCopy(benchmark::State& state, const char* name, Subject subject) {
    std::vector<uint16_t> copy(size_t(kW) * kH);
    double subjectBest = 1e9, copyBest = 1e9;
    for (auto _ : state) {
        BenchClock::time_point t0 = BenchClock::now();
        subject();
        benchmark::ClobberMemory();
        BenchClock::time_point t1 = BenchClock::now();
        std::memcpy(copy.data(), FramePixels(), copy.size() * 2);
        benchmark::ClobberMemory();
        BenchClock::time_point t2 = BenchClock::now();
        subjectBest = std::min(subjectBest, Seconds(t0, t1));
        copyBest = std::min(copyBest, Seconds(t1, t2));
    }
    benchmark::DoNotOptimize(copy.data());
    state.counters["subject_us"] = subjectBest * 1e6;
    state.counters["memcpy_us"] = copyBest * 1e6;
    std::printf("ratio: %s %.3f\n", name, subjectBest / copyBest);
}

void BM_RenderFullFrameVersusMemcpy(benchmark::State& state) {
    Scene& scene = GetScene();
    state.counters["cells"] = scene.cells;
    state.counters["statics"] = scene.statics;
    state.counters["mobiles"] = scene.mobiles;
    int covered = 0;
    for (int i = 0; i < kW * kH; ++i) covered += FramePixels()[i] != 0;
    state.counters["covered_pct"] = 100.0 * covered / (kW * kH);
    VersusFrameCopy(state, "render_full_frame_vs_memcpy", [] {
        RedrawAll();
        DrawWorld();
        FinishDirtyList();
    });
}
BENCHMARK(BM_RenderFullFrameVersusMemcpy)->Iterations(60);

// One cell to the south-east and back again: the ring moves by (22, 22) and a strip of 22
// rows and one of 22 columns are painted.
void BM_RenderScrollOneCellVersusMemcpy(benchmark::State& state) {
    Scene& scene = GetScene();
    int step = 0;
    VersusFrameCopy(state, "render_scroll_cell_vs_memcpy", [&] {
        const int d = (step++ % 2) ? -22 : 22;
        scene.camX += d;
        scene.camY += d;
        SetCamera(scene.camX, scene.camY);
        ScrollView(-d, -d);
        DrawWorld();
        FinishDirtyList();
    });
}
BENCHMARK(BM_RenderScrollOneCellVersusMemcpy)->Iterations(400);

// The frame as PresentFrame hands it over, a ring starting mid-row, copied into a texture
// whose rows are `pitch` pixels apart.
void PresentUnwrap(benchmark::State& state, const char* name, int pitch) {
    GetScene();
    std::vector<uint16_t> texture(size_t(pitch) * kH);
    const platform::FrameView view{FramePixels(), kW, kH, kW, 123 * kW + 317};
    const platform::FrameRect whole{0, 0, kW, kH};
    VersusFrameCopy(state, name, [&] { platform::CopyFrameRect(view, whole, texture.data(), pitch); });
    benchmark::DoNotOptimize(texture.data());
}

// Texture rows longer than the frame's: each row is copied in its pieces.
void BM_PresentUnwrapVersusMemcpy(benchmark::State& state) {
    PresentUnwrap(state, "render_present_unwrap_vs_memcpy", kW + 32);
}
BENCHMARK(BM_PresentUnwrapVersusMemcpy)->Iterations(400);

// Texture rows that follow on without a gap, as a streaming texture's usually do: the ring
// is copied in two stretches.
void BM_PresentUnwrapContiguousVersusMemcpy(benchmark::State& state) {
    PresentUnwrap(state, "render_present_unwrap_contiguous_vs_memcpy", kW);
}
BENCHMARK(BM_PresentUnwrapContiguousVersusMemcpy)->Iterations(400);

// The loop a plain implementation would use: one lookup per pixel in a table of every 15-bit
// colour. It is called through a pointer per run, as the spans are.
const uint16_t* gHueTable = nullptr;
void TableSpan(uint16_t* d, const uint16_t* s, int n) {
    const uint16_t* table = gHueTable;
    for (int i = 0; i < n; ++i) d[i] = table[s[i] & 0x7FFF];
}

// Hue spans over runs of 44 pixels against the table loop.
void HueVersusTable(benchmark::State& state, SpanKind kind, bool partial, const char* name) {
    GetScene();
    constexpr int kRun = 44, kRuns = 4000;
    SetFrame565(false);
    SetSpanHue(3);
    const uint16_t* ramp = HueManager::Ramp(3);
    std::vector<uint16_t> table(0x8000);
    for (int p = 0; p < 0x8000; ++p) {
        const bool hued = !partial || Pix::IsGrey(uint16_t(p));
        table[size_t(p)] = hued ? ramp[(p >> 10) & 31] : uint16_t(p);
    }
    std::vector<uint16_t> src(size_t(kRun) * kRuns), dst(src.size()), ref(src.size());
    for (size_t i = 0; i < src.size(); ++i) {
        const uint16_t level = uint16_t((i * 7) % 32);
        src[i] = (i / 5) % 2 ? uint16_t(level << 10 | level << 5 | level) : uint16_t((i * 131) % 0x7FFF | 1);
    }
    gHueTable = table.data();
    const SpanFn span = GetSpan(kind);
    SpanFn reference = TableSpan;
    benchmark::DoNotOptimize(reference);
    double spanBest = 1e9, tableBest = 1e9;
    for (auto _ : state) {
        BenchClock::time_point t0 = BenchClock::now();
        for (int r = 0; r < kRuns; ++r) span(dst.data() + size_t(r) * kRun, src.data() + size_t(r) * kRun, kRun);
        benchmark::ClobberMemory();
        BenchClock::time_point t1 = BenchClock::now();
        for (int r = 0; r < kRuns; ++r) reference(ref.data() + size_t(r) * kRun, src.data() + size_t(r) * kRun, kRun);
        benchmark::ClobberMemory();
        BenchClock::time_point t2 = BenchClock::now();
        spanBest = std::min(spanBest, Seconds(t0, t1));
        tableBest = std::min(tableBest, Seconds(t1, t2));
    }
    if (dst != ref) state.SkipWithError("the span and the table disagree");
    std::printf("ratio: %s %.3f\n", name, spanBest / tableBest);
}

void BM_HueSpanVersusTable(benchmark::State& state) {
    HueVersusTable(state, SpanKind::Hue, false, "render_hue_span_vs_table");
}
BENCHMARK(BM_HueSpanVersusTable)->Iterations(300);

void BM_PartialHueSpanVersusTable(benchmark::State& state) {
    HueVersusTable(state, SpanKind::PartialHue, true, "render_partial_hue_span_vs_table");
}
BENCHMARK(BM_PartialHueSpanVersusTable)->Iterations(300);

}  // namespace
