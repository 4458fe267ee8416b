// The paperdoll and status windows: recomposing a paperdoll whose figure wears 12 hued layers
// against a memcpy of its 13 images (the background and the 12 worn images), and the per-frame
// refresh of 10 status bars and the player's full status against a memcpy of the images that
// refresh rebuilds (each window's shown form and the scratch image under it); both references
// measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "BenchData.h"
#include "core/Config.h"
#include "data/TileData.h"
#include "platform/Dialogs.h"
#include "platform/MemoryFramePresenter.h"
#include "platform/Services.h"
#include "render/GraphicManager.h"
#include "render/HueManager.h"
#include "render/Spans.h"
#include "ui/GumpKinds.h"
#include "ui/GumpManager.h"
#include "world/Mobile.h"
#include "world/ObjectManager.h"

namespace {

using bench::Bytes;
using bench::Put32;
using bench::ThreadSeconds;

// The equipment layer for each of the 12 worn items. These are used both as each item's layer and
// as its slot in mobile->equipment.
constexpr int kLayers[12] = {5, 4, 3, 13, 17, 8, 9, 14, 7, 12, 10, 22};
// Worn items get animation numbers 500 to 511 in the tile data. Their images are installed as
// gumps 50000 + animation, that is 50500 to 50511.
constexpr int kFirstAnim = 500;

struct Art {
    int number, width, height;
    bool grey;  // grey pixels (hued by either span)
};

// Gump records: rows of (colour | run << 16) words after a row offset table, in runs of 4 to
// 20 pixels (flat cloth and shading bands), with transparent gaps.
Bytes Encode(const Art& a, int32_t* extra) {
    // The first height words are the row offset table. Each entry is the word index where that
    // row's runs begin; for a height of 10, row 0 starts at word 10.
    std::vector<uint32_t> words(size_t(a.height), 0);
    for (int y = 0; y < a.height; ++y) {
        words[size_t(y)] = uint32_t(words.size());
        for (int x = 0; x < a.width;) {
            // Run lengths fall between 4 and 20, because (x·7 + y·3) % 17 is 0 to 16. n clips the
            // last run to the right edge.
            const int run = 4 + (x * 7 + y * 3) % 17;
            const int n = std::min(run, a.width - x);
            // level is 1 to 31. A grey pixel repeats it in all three 5-bit fields; other pixels
            // get a colour from 1 to 0x7FFE.
            const int level = (x / 3 + y / 5) % 31 + 1;
            uint16_t colour = a.grey ? uint16_t(level << 10 | level << 5 | level) : uint16_t((x * 131 + y * 37) % 0x7FFE + 1);
            // Runs starting where (x + y) % 17 == 0 get colour 0, the transparent gaps.
            if ((x + y) % 17 == 0) colour = 0;
            words.push_back(uint32_t(colour) | uint32_t(n) << 16);
            x += n;
        }
    }
    Bytes out;
    for (uint32_t w : words) Put32(out, w);
    *extra = int32_t(uint32_t(a.width) << 16 | uint32_t(a.height));
    return out;
}

void InstallArt(const std::vector<Art>& arts) {
    std::vector<Bytes> files(DataFile::Count);
    Bytes& index = files[DataFile::GumpIdx];
    Bytes& content = files[DataFile::GumpArt];
    // Gump numbers up to the highest one get index entries. Numbers with no Art get empty entries;
    // if a number is repeated, the later Art wins.
    int top = 0;
    for (const Art& a : arts) top = std::max(top, a.number);
    std::vector<const Art*> byNumber(size_t(top) + 1, nullptr);
    for (const Art& a : arts) byNumber[size_t(a.number)] = &a;
    for (int n = 0; n <= top; ++n) {
        if (!byNumber[size_t(n)]) {
            Put32(index, 0xFFFFFFFFu), Put32(index, 0), Put32(index, 0);
            continue;
        }
        int32_t extra = 0;
        Bytes rec = Encode(*byNumber[size_t(n)], &extra);
        // The offset is the content size before this record is appended, so records sit back to
        // back.
        Put32(index, uint32_t(content.size())), Put32(index, uint32_t(rec.size())), Put32(index, uint32_t(extra));
        content.insert(content.end(), rec.begin(), rec.end());
    }
    CDHDCache::Options o;
    CDHDCache::setOptions(o);
    CDHDCache::InitInMemory(files, {});
}

void InstallTiles() {
    // A zeroed tile-data image. Only tiles 0x1500 to 0x150B get flags and an animation number.
    Bytes image(TileData::kFileSize, 0);
    for (int i = 0; i < 12; ++i) {
        const int id = 0x1500 + i, anim = kFirstAnim + i;
        // Record address: item section start, plus id / 32 groups of kItemGroup bytes, plus a
        // 4-byte group header, plus id % 32 records.
        const size_t at = size_t(TileData::kItemSection) + size_t(id / 32) * TileData::kItemGroup + 4 +
                          size_t(id % 32) * TileData::kItemRecord;
        // Every worn tile is Wearable, and odd ones are also PartialHue. Flags are stored
        // little-endian in the record's first four bytes and the animation number in bytes 10 and
        // 11.
        const uint32_t flags = TileFlag::Wearable | (i % 2 ? TileFlag::PartialHue : 0);
        for (int b = 0; b < 4; ++b) image[at + size_t(b)] = uint8_t(flags >> (8 * b));
        image[at + 10] = uint8_t(anim), image[at + 11] = uint8_t(anim >> 8);
    }
    TileData::Load(image.data(), image.size());
}

// Holds the dialogs and presenter that services points at. Each benchmark declares its
// ScopedServices after its Scene, so the scope ends before these objects are destroyed.
struct Scene {
    platform::CapturedDialogs dialogs;
    platform::MemoryFramePresenter presenter;
    platform::Services services = platform::Current();
    Scene() {
        services.dialogs = &dialogs;
        services.presenter = &presenter;
    }
};

void Setup() {
    Config::use565 = false;
    SetFrame565(false);
    // The frame is rebuilt only when it is missing or not 800 wide.
    if (!HasFrameBuffer() || ScreenWidth() != 800) {
        SetScreenSize(800, 600);
        RecreateFrameBuffer();
    }
    // Every hue ramp entry is (index·3 + level) % 0x7FFE + 1, in 1 to 0x7FFE, so a hued pixel
    // never becomes 0.
    for (int index = 0; index < Hue::kEntries; ++index)
        for (int level = 0; level < 32; ++level)
            HueManager::MutableEntry(index).ramp[level] = uint16_t((index * 3 + level) % 0x7FFE + 1);
    // Gumps of the sizes given. The 262 x 324 image is what the paperdoll reference counts as its
    // background.
    std::vector<Art> arts = {{12, 180, 240, true}, {2000, 262, 324, false}, {2001, 262, 324, false},
                             {2002, 20, 20, false}, {2030, 60, 20, false}, {40, 120, 10, false},
                             {41, 110, 6, true}, {2050, 256, 160, false}, {2051, 150, 60, false},
                             {2052, 150, 60, false}, {2053, 109, 11, false}, {2054, 109, 11, false},
                             {2055, 150, 60, false}, {2056, 109, 11, false}, {2057, 109, 11, false}};
    // One 180 x 240 grey image per worn item, at gump 50000 + its animation number.
    for (int i = 0; i < 12; ++i) arts.push_back({50000 + kFirstAnim + i, 180, 240, true});
    InstallArt(arts);
    InstallTiles();
    // The gump manager starts only after the art and tile data it reads are installed.
    CGumpManager::startup();
}

void Teardown() {
    CGumpManager::shutdown();
    CDHDCache::shutdown();
}

void BM_PaperdollRecomposeVersusMemcpy(benchmark::State& state) {
    Scene scene;
    platform::ScopedServices scope(scene.services);
    Setup();
    auto* mobile = new CMobile(0x1000, 400, 0);
    mobile->SetHue(0x03EA);
    std::vector<CDynamicObj*> items;
    for (int i = 0; i < 12; ++i) {
        auto* item = new CDynamicObj(0x40001000u + uint32_t(i), uint16_t(0x1500 + i), 0);
        // Hues 2, 42, … 442, one different hue per worn layer.
        item->SetHue(uint16_t(2 + i * 40));
        item->layer = uint8_t(kLayers[i]);
        // Owner and equipment slot are set together. Teardown clears both before deleting each
        // item.
        item->owner = mobile;
        mobile->equipment[kLayers[i]] = item;
        items.push_back(item);
    }
    auto* doll = new CPaperdollGump(0, 0, mobile, "Lord of the benchmark", false);
    doll->AddGump(nullptr);
    // 262 · 324 + 12 · 180 · 240 = 84,888 + 518,400 = 603,288 pixels, copied as 1,206,576 bytes.
    const size_t pixels = size_t(262) * 324 + size_t(12) * 180 * 240;
    std::vector<uint16_t> from(pixels), to(pixels);
    // Nonzero-ish source data (i truncated to 16 bits), so the copy moves real values.
    for (size_t i = 0; i < pixels; ++i) from[i] = uint16_t(i);
    double recompose = 0, copies = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        doll->Recompose();
        benchmark::ClobberMemory();
        const double t1 = ThreadSeconds();
        std::memcpy(to.data(), from.data(), pixels * 2);
        benchmark::ClobberMemory();
        const double t2 = ThreadSeconds();
        recompose += t1 - t0;
        copies += t2 - t1;
    }
    benchmark::DoNotOptimize(to.data());
    std::printf("ratio: paperdoll_recompose_vs_memcpy %.2f\n", recompose / copies);
    delete doll;
    for (CDynamicObj* item : items) {
        mobile->equipment[item->layer] = nullptr;
        item->owner = nullptr;
        delete item;
    }
    delete mobile;
    Teardown();
}
BENCHMARK(BM_PaperdollRecomposeVersusMemcpy)->Iterations(300);

void BM_StatusRefreshVersusMemcpy(benchmark::State& state) {
    Scene scene;
    platform::ScopedServices scope(scene.services);
    Setup();
    std::vector<CMobile*> mobiles;
    std::vector<CStatusGump*> bars;
    size_t pixels = 0;
    // Eleven windows. Indices 0 to 9 are bars for plain mobiles; index 10 creates the player and
    // installs it as CObjectManager::player.
    for (int i = 0; i < 11; ++i) {
        // The last one is the player, shown in the full status.
        CMobile* m = i < 10 ? new CMobile(0x2000u + uint32_t(i), 400, 0) : nullptr;
        if (!m) {
            CObjectManager::player = new CPlayerMobile(0x3000, 400, 0);
            m = CObjectManager::player;
        }
        m->name = "Mobile";
        // Hits run from 10 to 20 of 40, so each bar shows a different fill.
        m->hits = 10 + i, m->maxHits = 40, m->mana = 5, m->maxMana = 20, m->stamina = 7, m->maxStamina = 9;
        // Notoriety values cycle through 0 to 6.
        m->notoriety = i % 7;
        mobiles.push_back(m);
        // The second argument is true for the ten bars and false for the player's full status.
        auto* bar = new CStatusGump(m, i < 10);
        bar->AddGump(nullptr);
        bars.push_back(bar);
        // What a refresh rebuilds: the shown form's image and the scratch image under it.
        const size_t shown = size_t(bar->CurrentWidth()) * size_t(bar->CurrentHeight());
        // The per-bar pixel count is summed over all eleven windows into one reference buffer.
        pixels += 2 * shown;
    }
    std::vector<uint16_t> from(pixels), to(pixels);
    for (size_t i = 0; i < pixels; ++i) from[i] = uint16_t(i);
    double refresh = 0, copies = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        // Every window is refreshed in each iteration, matching one frame's refresh.
        for (CStatusGump* bar : bars) bar->Refresh();
        benchmark::ClobberMemory();
        const double t1 = ThreadSeconds();
        std::memcpy(to.data(), from.data(), pixels * 2);
        benchmark::ClobberMemory();
        const double t2 = ThreadSeconds();
        refresh += t1 - t0;
        copies += t2 - t1;
    }
    benchmark::DoNotOptimize(to.data());
    std::printf("ratio: status_refresh_vs_memcpy %.2f\n", refresh / copies);
    for (CStatusGump* bar : bars) delete bar;
    // The global player pointer is cleared before the mobiles, including the player, are deleted.
    CObjectManager::player = nullptr;
    for (CMobile* m : mobiles) delete m;
    Teardown();
}
BENCHMARK(BM_StatusRefreshVersusMemcpy)->Iterations(300);

}  // namespace
