// A turned effect image against the plain static draw of the same image, measured in the
// same run: the turn decodes the image once and maps every covered pixel back into it.
#include <benchmark/benchmark.h>

#include "BenchData.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "render/ArtDecode.h"
#include "render/EffectDraw.h"
#include "render/Spans.h"
#include "world/Effects.h"

namespace {

// A 64 x 64 ball: one run per row, transparent around it, as effect art is.
std::vector<uint8_t> BallRecord() {
    const int w = 64, h = 64;
    std::vector<uint16_t> rows, data;
    for (int y = 0; y < h; ++y) {
        rows.push_back(uint16_t(data.size()));
        const int dy = y - 32;
        int half = 0;
        while ((half + 1) * (half + 1) + dy * dy <= 32 * 32) ++half;
        if (half > 0) {
            data.push_back(uint16_t(32 - half));
            data.push_back(uint16_t(2 * half));
            for (int i = 0; i < 2 * half; ++i) data.push_back(uint16_t(0x7C00 | ((y + i) & 31) << 5));
        }
        data.push_back(0);
        data.push_back(0);
    }
    std::vector<uint8_t> out(4, 0);
    bench::Put16(out, uint16_t(w));
    bench::Put16(out, uint16_t(h));
    for (uint16_t r : rows) bench::Put16(out, r);
    for (uint16_t d : data) bench::Put16(out, d);
    return out;
}

constexpr int kFrameW = 640, kFrameH = 480, kDraws = 200;

void BM_RenderTurnedEffectVersusStatic(benchmark::State& state) {
    constexpr int kGraphic = 0x0321;
    static const std::vector<uint8_t> record = BallRecord();
    platform::CapturedDialogs dialogs;
    platform::Services services = platform::Current();
    services.dialogs = &dialogs;
    platform::ScopedServices scope(services);
    std::vector<std::vector<uint8_t>> files(DataFile::Count);
    for (int n = 0; n < Art::kItemBase + kGraphic; ++n) {
        bench::Put32(files[DataFile::ArtIdx], 0xFFFFFFFFu);
        bench::Put32(files[DataFile::ArtIdx], 0);
        bench::Put32(files[DataFile::ArtIdx], 0);
    }
    bench::Put32(files[DataFile::ArtIdx], 0);
    bench::Put32(files[DataFile::ArtIdx], uint32_t(record.size()));
    bench::Put32(files[DataFile::ArtIdx], 0);
    files[DataFile::Art] = record;
    CDHDCache::Options o;
    CDHDCache::setOptions(o);
    CDHDCache::InitInMemory(files, {});

    std::vector<uint16_t> frame(size_t(kFrameW) * kFrameH, 0);
    const Surface target{frame.data(), 0, kFrameW, kFrameW, kFrameH};
    SetFrame565(false);
    const Rect clip{0, 0, kFrameW, kFrameH};
    // Both sides blend with render mode 1, as an effect with a render mode draws; the plain
    // copy of an unturned static is a run copy that no per-pixel turn can come near.
    const SpanFn blend = GetSpan(SpanKind::EffectBlend);
    EffectImage image;
    image.graphic = kGraphic;
    image.renderMode = 1;
    double turnedBest = 1e9, staticBest = 1e9;
    for (auto _ : state) {
        const double t0 = bench::ThreadSeconds();
        for (int i = 0; i < kDraws; ++i) {
            image.angle = uint8_t(1 + (i * 29) % 255);
            DrawEffectImage(image, 40 + (i * 37) % (kFrameW - 160), 40 + (i * 53) % (kFrameH - 160), clip, target);
        }
        benchmark::ClobberMemory();
        const double t1 = bench::ThreadSeconds();
        SelectEffectBlend(1);
        for (int i = 0; i < kDraws; ++i)
            DrawStatic(blend, GetStaticArt(kGraphic), clip, 40 + (i * 37) % (kFrameW - 160),
                       40 + (i * 53) % (kFrameH - 160), target);
        benchmark::ClobberMemory();
        const double t2 = bench::ThreadSeconds();
        turnedBest = std::min(turnedBest, t1 - t0);
        staticBest = std::min(staticBest, t2 - t1);
    }
    std::printf("ratio: render_turned_effect_vs_static %.3f\n", turnedBest / staticBest);
    CDHDCache::shutdown();
}
BENCHMARK(BM_RenderTurnedEffectVersusStatic)->Iterations(300);

}  // namespace
