// Redrawing a whole 230 x 204 backpack window holding 100 items (art decoded into the
// window's image, then every item image with its transparent holes), against a memcpy of the
// background's pixels plus one copy of each item's rectangle, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "../tests/render/RenderFixtures.h"
#include "BenchData.h"
#include "core/Config.h"
#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "render/Spans.h"
#include "ui/ContainerGump.h"
#include "world/Obj.h"

namespace {

using bench::ThreadSeconds;

// The art is gump number 60 at 230 x 204, so index entries 0 to 59 are written empty and entry 60
// holds the record.
constexpr int kArt = 60, kArtW = 230, kArtH = 204;
// kPackGraphic is the container object's graphic. kItemGraphic is every item's graphic, and its
// image is stored at index Art::kItemBase + kItemGraphic.
constexpr uint16_t kItemGraphic = 0x0F00, kPackGraphic = 0x0E75;
// Each item image is 24 x 20. The reference copies exactly that rectangle for each of the 100
// items.
constexpr int kItems = 100, kItemW = 24, kItemH = 20;

// The backpack art and one item image, served by an in-memory data cache.
void InstallArt() {
    // One byte buffer per data file, indexed by DataFile. Files not filled here stay empty.
    std::vector<std::vector<uint8_t>> files(DataFile::Count);
    fixture::Image art(kArtW, kArtH);
    for (int y = 0; y < kArtH; ++y)
        for (int x = 0; x < kArtW; ++x) art.at(x, y) = uint16_t(0x2000 + (x / 8 + y / 8) % 64);
    // EncodeGump returns the record's extra word, which becomes the third word of the art's index
    // entry.
    int32_t extra = 0;
    const std::vector<uint8_t> gump = fixture::EncodeGump(art, &extra);
    // Each index entry is three 32-bit words: offset, length, extra. This writes 60 placeholder
    // entries (offset 0xFFFFFFFF, length 0), so the next entry lands at index kArt.
    for (int n = 0; n < kArt; ++n)
        bench::Put32(files[DataFile::GumpIdx], 0xFFFFFFFFu), bench::Put32(files[DataFile::GumpIdx], 0),
            bench::Put32(files[DataFile::GumpIdx], 0);
    // Offset 0, because the gump file holds only this one record.
    bench::Put32(files[DataFile::GumpIdx], 0);
    bench::Put32(files[DataFile::GumpIdx], uint32_t(gump.size()));
    bench::Put32(files[DataFile::GumpIdx], uint32_t(extra));
    files[DataFile::GumpArt] = gump;

    const std::vector<uint8_t> item = fixture::EncodeStatic(fixture::Pattern(kItemW, kItemH, 7));
    // The same padding for the art index, placing the single item record at Art::kItemBase +
    // kItemGraphic.
    for (int n = 0; n < Art::kItemBase + kItemGraphic; ++n)
        bench::Put32(files[DataFile::ArtIdx], 0xFFFFFFFFu), bench::Put32(files[DataFile::ArtIdx], 0),
            bench::Put32(files[DataFile::ArtIdx], 0);
    bench::Put32(files[DataFile::ArtIdx], 0);
    bench::Put32(files[DataFile::ArtIdx], uint32_t(item.size()));
    bench::Put32(files[DataFile::ArtIdx], 0);
    files[DataFile::Art] = item;

    // Shutting the cache down first drops whatever an earlier benchmark installed before the
    // in-memory files replace it.
    CDHDCache::shutdown();
    CDHDCache::setOptions(CDHDCache::Options{});
    CDHDCache::InitInMemory(files, {});
}

void BM_ContainerRedrawVersusMemcpy(benchmark::State& state) {
    platform::CapturedDialogs dialogs;
    platform::Services services = platform::Current();
    services.dialogs = &dialogs;
    platform::ScopedServices scope(services);
    // The config flag and the frame format are both set to the 555 layout, so the window and the
    // frame agree.
    Config::use565 = false;
    SetFrame565(false);
    InstallArt();

    // Item positions are 45 + (i·37) % 140 by 66 + (i·23) % 90. For example, i = 1 gives (82, 89).
    // The largest is (184, 155), and 184 + 24 ≤ 230 and 155 + 20 ≤ 204, so the reference memcpy
    // rows stay inside the 230 x 204 image.
    auto* pack = new CContainerObj(0x40000001, kPackGraphic, 0);
    for (int i = 0; i < kItems; ++i) {
        auto* item = new CDynamicObj(0x40000100 + uint32_t(i), kItemGraphic, 0);
        PutInContainer(item, pack, 45 + (i * 37) % 140, 66 + (i * 23) % 90);
    }
    auto* window = new CContainerGump(0, 0, nullptr, pack, 1, kArt);
    // If the art did not load, the benchmark is skipped instead of timing a window that draws
    // nothing.
    if (!window->Ready()) {
        state.SkipWithError("the backpack art did not load");
        return;
    }

    // The background is zero-filled. Only its size matters for the copy.
    std::vector<uint16_t> background(size_t(kArtW) * kArtH), image(size_t(kArtW) * kArtH);
    std::vector<uint16_t> itemPixels(size_t(kItemW) * kItemH, 0x1234);
    const Rect whole{0, 0, kArtW, kArtH};
    // These are totals over all iterations, not best times. The printed ratio divides total redraw
    // time by total copy time.
    double redraws = 0, copies = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        window->RedrawRect(whole);
        benchmark::ClobberMemory();
        const double t1 = ThreadSeconds();
        // One full-image copy for the background, then 20 row copies per item at the same
        // positions the items were placed at.
        std::memcpy(image.data(), background.data(), image.size() * 2);
        for (int i = 0; i < kItems; ++i) {
            const int x = 45 + (i * 37) % 140, y = 66 + (i * 23) % 90;
            for (int row = 0; row < kItemH; ++row)
                std::memcpy(image.data() + size_t(y + row) * kArtW + x, itemPixels.data() + size_t(row) * kItemW,
                            kItemW * 2);
        }
        benchmark::ClobberMemory();
        const double t2 = ThreadSeconds();
        redraws += t1 - t0;
        copies += t2 - t1;
    }
    // Keeps the copied image observable, so the reference copies cannot be dropped.
    benchmark::DoNotOptimize(image.data());
    std::printf("ratio: container_redraw_vs_memcpy %.2f\n", redraws / copies);

    // The window is deleted before the pack it was built on is released. The cache shuts down
    // last, after nothing else reads from it.
    delete window;
    pack->Release();
    CDHDCache::shutdown();
}
// A fixed 2000 iterations keeps both sums over the same count.
BENCHMARK(BM_ContainerRedrawVersusMemcpy)->Iterations(2000);

}  // namespace
