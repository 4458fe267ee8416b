// The journal's cost per new line: adding an entry while the journal holds its 100 (the
// oldest dropped, the new one measured once) against summing the 100 cached heights, which
// is what a window's scroll position costs. A journal that measured its entries again on
// every line would be many times the sum.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchData.h"
#include "render/FontManager.h"
#include "render/TextManager.h"

namespace {

using BenchClock = std::chrono::steady_clock;
constexpr int kRepeats = 2000;

// Font 9: letters 6 × 10, the space 3 wide.
std::vector<uint8_t> JournalFont() {
    std::vector<uint8_t> out(9, 0);
    out.push_back(1);
    for (int code = 32; code < 256; ++code) {
        const bool ink = code > 32;
        out.push_back(uint8_t(ink ? 6 : 3));
        out.push_back(uint8_t(ink ? 10 : 0));
        out.push_back(uint8_t(ink ? 2 : 0));
        if (ink)
            for (int i = 0; i < 60; ++i) bench::Put16(out, uint16_t(0x4210 + code));
    }
    return out;
}

void BM_JournalAddVersusSum(benchmark::State& state) {
    const std::vector<uint8_t> font = JournalFont();
    FontManager::Load(font.data(), font.size());
    TextManager::shutdown();
    const std::string line = "Rat: squeak";
    for (size_t i = 0; i < Journal::kEntries; ++i) TextManager::AddJournalText(line, 0, 0, 0);
    double addBest = 1e9, sumBest = 1e9;
    int64_t sink = 0;
    for (auto _ : state) {
        const auto t0 = BenchClock::now();
        for (int i = 0; i < kRepeats; ++i) TextManager::AddJournalText(line, uint16_t(i), 0, 0);
        benchmark::ClobberMemory();
        const auto t1 = BenchClock::now();
        for (int i = 0; i < kRepeats; ++i) {
            int64_t sum = 0;
            for (const JournalEntry& e : TextManager::Entries()) sum += e.height;
            benchmark::DoNotOptimize(sum);
            sink += sum;
        }
        const auto t2 = BenchClock::now();
        addBest = std::min(addBest, std::chrono::duration<double>(t1 - t0).count());
        sumBest = std::min(sumBest, std::chrono::duration<double>(t2 - t1).count());
    }
    benchmark::DoNotOptimize(sink);
    TextManager::shutdown();
    FontManager::Load(nullptr, 0);
    std::printf("ratio: journal_add_vs_sum %.3f\n", addBest / sumBest);
}
BENCHMARK(BM_JournalAddVersusSum)->Iterations(20);

}  // namespace
