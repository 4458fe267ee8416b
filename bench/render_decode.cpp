// Benchmarks of the art decoders against a memcpy of the same record bytes into the same
// frame, measured in the same run: static art (run-length rows, fetched through the data
// cache as the draw list does) and a land tile.
#include <benchmark/benchmark.h>

#include "BenchData.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "render/ArtDecode.h"
#include "render/Spans.h"

namespace {

using BenchClock = std::chrono::steady_clock;
double Seconds(BenchClock::time_point a, BenchClock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

using bench::Put16;

// A 64 x 128 static with a few transparent gaps per row, as trees and walls have.
std::vector<uint8_t> StaticRecord() {
    const int w = 64, h = 128;
    std::vector<uint16_t> rows, data;
    for (int y = 0; y < h; ++y) {
        rows.push_back(uint16_t(data.size()));
        int col = 0;
        for (int start = (y % 5); start < w;) {
            int len = std::min(w - start, 9 + (y * 3 + start) % 17);
            data.push_back(uint16_t(start - col));
            data.push_back(uint16_t(len));
            for (int i = 0; i < len; ++i) data.push_back(uint16_t(0x1000 + y * 64 + start + i));
            col = start + len;
            start = col + 2 + (y % 3);
        }
        data.push_back(0);
        data.push_back(0);
    }
    std::vector<uint8_t> out(4, 0);
    Put16(out, uint16_t(w));
    Put16(out, uint16_t(h));
    for (uint16_t r : rows) Put16(out, r);
    for (uint16_t d : data) Put16(out, d);
    return out;
}

std::vector<uint8_t> LandRecord() {
    std::vector<uint8_t> out;
    for (int i = 0; i < Art::kLandPixels; ++i) Put16(out, uint16_t(0x0400 + i));
    return out;
}

constexpr int kFrameW = 640, kFrameH = 480, kDraws = 200;

// Draws the record kDraws times over the frame and copies the record's bytes kDraws times into
// the frame, alternating the two and keeping the best of each.
template <typename Draw>
void DecodeVersusCopy(benchmark::State& state, const std::vector<uint8_t>& record, Draw draw, const char* name) {
    std::vector<uint16_t> frame(size_t(kFrameW) * kFrameH, 0);
    Surface target{frame.data(), 0, kFrameW, kFrameW, kFrameH};
    SetFrame565(false);
    double decodeBest = 1e9, copyBest = 1e9;
    for (auto _ : state) {
        BenchClock::time_point t0 = BenchClock::now();
        for (int i = 0; i < kDraws; ++i) {
            const int x = (i * 37) % (kFrameW - 64), y = (i * 53) % (kFrameH - 128);
            draw(x, y, target);
        }
        benchmark::ClobberMemory();
        BenchClock::time_point t1 = BenchClock::now();
        for (int i = 0; i < kDraws; ++i) {
            const size_t at = size_t((i * 53) % (kFrameH - 128)) * kFrameW + size_t((i * 37) % (kFrameW - 64));
            std::memcpy(frame.data() + at, record.data(), record.size());
        }
        benchmark::ClobberMemory();
        BenchClock::time_point t2 = BenchClock::now();
        decodeBest = std::min(decodeBest, Seconds(t0, t1));
        copyBest = std::min(copyBest, Seconds(t1, t2));
    }
    state.counters["record_bytes"] = double(record.size());
    std::printf("ratio: %s %.3f\n", name, decodeBest / copyBest);
}

// The record is served by an in-memory data cache as item graphic kGraphic and fetched for
// every draw; the cache is shut down afterwards so that later benchmarks install their own.
void BM_RenderStaticVersusMemcpy(benchmark::State& state) {
    constexpr int kGraphic = 0x123;
    static const std::vector<uint8_t> record = StaticRecord();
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
    const Rect clip{0, 0, kFrameW, kFrameH};
    const SpanFn copy = GetSpan(SpanKind::Copy);
    DecodeVersusCopy(
        state, record,
        [&](int x, int y, const Surface& t) { DrawStatic(copy, GetStaticArt(kGraphic), clip, x, y, t); },
        "render_static_vs_memcpy");
    CDHDCache::shutdown();
}
BENCHMARK(BM_RenderStaticVersusMemcpy)->Iterations(300);

void BM_RenderLandVersusMemcpy(benchmark::State& state) {
    static const std::vector<uint8_t> record = LandRecord();
    const Rect clip{0, 0, kFrameW, kFrameH};
    ArtRecord rec;
    rec.data = record.data();
    rec.length = int32_t(record.size());
    DecodeVersusCopy(
        state, record, [&](int x, int y, const Surface& t) { DrawLandRecord(rec, x, y, clip, t, false); },
        "render_land_vs_memcpy");
}
BENCHMARK(BM_RenderLandVersusMemcpy)->Iterations(300);

}  // namespace
