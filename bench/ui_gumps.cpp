// Drawing the gumps of a frame over an 800 x 600 screen: 30 overlapping 300 x 200 gumps with
// transparent holes, saved under, drawn and restored, against a memcpy of three times the
// pixels the gumps cover (a save, a draw and a restore of each as plain copies), measured in
// the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "BenchData.h"
#include "core/Config.h"
#include "platform/Dialogs.h"
#include "platform/MemoryFramePresenter.h"
#include "platform/Services.h"
#include "render/GraphicManager.h"
#include "render/Spans.h"
#include "ui/Gump.h"
#include "ui/GumpManager.h"

namespace {

using bench::ThreadSeconds;

constexpr int kW = 800, kH = 600;
constexpr int kGumps = 30, kGumpW = 300, kGumpH = 200;

uint16_t GumpPixel(int x, int y, int seed) {
    if ((x * 7 + y * 3 + seed) % 13 < 2) return 0;  // holes: the transparent path is taken
    return uint16_t(((x * 131 + y * 37 + seed * 101) % 0x7FFE) + 1);
}

void BM_DrawAllGumpsVersusMemcpy(benchmark::State& state) {
    platform::CapturedDialogs dialogs;
    platform::MemoryFramePresenter presenter;
    platform::Services services = platform::Current();
    services.dialogs = &dialogs;
    services.presenter = &presenter;
    platform::ScopedServices scope(services);

    const int oldW = ScreenWidth(), oldH = ScreenHeight(), oldRing = RingOffset();
    Config::use565 = false;
    SetFrame565(false);
    if (!HasFrameBuffer() || oldW != kW || oldH != kH) {
        SetScreenSize(kW, kH);
        RecreateFrameBuffer();
    }
    // A ring offset inside a row, so that the wrap splits the update rectangle as it does
    // after the world has scrolled.
    SetRingOffset(kW * 217 + 333);
    for (int i = 0; i < kW * kH; ++i) FramePixels()[i] = uint16_t(i & 0x7FFF);

    CGumpManager::startup();
    size_t covered = 0;
    for (int i = 0; i < kGumps; ++i) {
        const int x = (i * 97) % (kW - kGumpW + 60) - 30, y = (i * 53) % (kH - kGumpH + 40) - 20;
        auto* g = new CGump(x, y, nullptr, nullptr, 1, kGumpW, kGumpH);
        g->AllocFrame(0, kGumpW, kGumpH);
        for (int yy = 0; yy < kGumpH; ++yy)
            for (int xx = 0; xx < kGumpW; ++xx) g->FramePixels(0)[size_t(yy) * g->frames[0].rowPitch + xx] = GumpPixel(xx, yy, i);
        g->AddGump(nullptr);
        const Rect r = g->ScreenRect().Intersect({0, 0, kW, kH});
        covered += size_t(r.Width()) * size_t(r.Height());
    }

    std::vector<uint16_t> from(covered * 3), to(covered * 3);
    for (size_t i = 0; i < from.size(); ++i) from[i] = uint16_t(i);
    const Rect screen{0, 0, kW, kH};
    double gumps = 0, copies = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        CGumpManager::DrawAllGumps(screen, false);
        CGumpManager::RestoreSavedUnder();
        benchmark::ClobberMemory();
        const double t1 = ThreadSeconds();
        std::memcpy(to.data(), from.data(), to.size() * 2);
        benchmark::ClobberMemory();
        const double t2 = ThreadSeconds();
        gumps += t1 - t0;
        copies += t2 - t1;
    }
    benchmark::DoNotOptimize(to.data());
    state.counters["covered_px"] = double(covered);
    std::printf("ratio: gump_draw_vs_memcpy %.2f\n", gumps / copies);

    CGumpManager::shutdown();
    SetRingOffset(oldRing);
    if (oldW != kW || oldH != kH) {
        SetScreenSize(oldW, oldH);
        RecreateFrameBuffer();
    }
}
BENCHMARK(BM_DrawAllGumpsVersusMemcpy)->Iterations(200);

}  // namespace
