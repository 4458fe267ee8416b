// Server dialogs: parsing a 4 KB layout of 100 elements and rendering it the first time,
// against a memcpy of the image it yields; and the rebuild that every keystroke in a text
// entry of a 400 x 300 dialog costs, against a memcpy of that dialog's image. Both references
// are measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchData.h"
#include "core/Config.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "render/GumpImages.h"
#include "render/Spans.h"
#include "render/UnicodeFont.h"
#include "ui/GenericGump.h"
#include "ui/GumpManager.h"

namespace {

using bench::Bytes;
using bench::Put32;
using bench::ThreadSeconds;

// Gump art: row offsets, then (colour | count << 16) runs; a pattern with holes.
Bytes EncodeGump(int w, int h, int seed, int32_t* extra) {
    std::vector<uint32_t> words(size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        words[size_t(y)] = uint32_t(words.size());
        for (int x = 0; x < w;) {
            const int run = std::min(w - x, 3 + (x + y + seed) % 5);
            const uint32_t colour = (x / 3 + y + seed) % 6 == 0 ? 0 : uint32_t((x * 31 + y * 7 + seed) % 0x7FFE + 1);
            words.push_back(colour | uint32_t(run) << 16);
            x += run;
        }
    }
    Bytes out;
    for (uint32_t word : words) Put32(out, word);
    *extra = int32_t(uint32_t(w) << 16 | uint32_t(h));
    return out;
}

// The art the layouts use: the nine frame pieces 2600-2608, buttons 247-249 (80 x 24) and
// switches 208-211 (20 x 20).
void InstallArt() {
    std::vector<Bytes> files(DataFile::Count);
    Bytes& index = files[DataFile::GumpIdx];
    Bytes& content = files[DataFile::GumpArt];
    for (int n = 0; n <= 2608; ++n) {
        int w = 0, h = 0;
        if (n >= 2600) w = h = (n - 2600) % 3 == 1 || (n - 2600) / 3 == 1 ? 32 : 12;
        if (n >= 247 && n <= 249) w = 80, h = 24;
        if (n >= 208 && n <= 211) w = h = 20;
        if (!w) {
            Put32(index, 0xFFFFFFFFu), Put32(index, 0), Put32(index, 0);
            continue;
        }
        int32_t extra = 0;
        const Bytes rec = EncodeGump(w, h, n, &extra);
        Put32(index, uint32_t(content.size())), Put32(index, uint32_t(rec.size())), Put32(index, uint32_t(extra));
        content.insert(content.end(), rec.begin(), rec.end());
    }
    CDHDCache::shutdown();
    CDHDCache::Options o;
    CDHDCache::setOptions(o);
    CDHDCache::InitInMemory(files, {});
}

// A Unicode font with 6 x 10 glyphs for the printable ASCII range.
void InstallFont() {
    Bytes font(65536 * 4, 0);
    for (char16_t code = u'!'; code <= u'~'; ++code) {
        const uint32_t at = uint32_t(font.size());
        for (int i = 0; i < 4; ++i) font[size_t(code) * 4 + size_t(i)] = uint8_t(at >> (8 * i));
        for (uint8_t b : {0, 2, 6, 10}) font.push_back(b);
        for (int r = 0; r < 10; ++r) font.push_back(uint8_t(0xFC >> (r % 3)));
    }
    for (int f = 0; f < Unicode::kFonts; ++f) SetUnicodeFontImage(f, font);
}

// About 4 KB: a 400 x 300 frame and 99 elements of every simple kind on one page, ids and
// hues of a server's size, and a command this client ignores beside every other element.
std::string HundredElements() {
    std::string layout = "{page 0}{resizepic 0 0 2600 400 300}";
    for (int i = 0; i < 99; ++i) {
        const int x = 110 + (i % 6) * 48, y = 100 + (i / 6) * 11;
        const std::string at = std::to_string(x - 100) + " " + std::to_string(y - 90);
        const std::string id = std::to_string(100000 + i);
        switch (i % 6) {
            case 0: layout += "{button " + at + " 249 248 1 0 " + id + "}"; break;
            case 1: layout += "{checkbox " + at + " 210 211 0 " + id + "}"; break;
            case 2: layout += "{radio " + at + " 208 209 0 " + id + "}"; break;
            case 3: layout += "{text " + at + " 1152 " + std::to_string(i % 3) + "}"; break;
            case 4: layout += "{croppedtext " + at + " 60 16 1152 2}"; break;
            default: layout += "{textentry " + at + " 60 16 1152 " + id + " 1}"; break;
        }
        if (i % 2) layout += "{tooltip 1011036}";
    }
    return layout;
}

const std::vector<std::u16string> kTexts = {u"Name", u"Velmar", u"A longer line that will not fit"};

struct Scope {
    platform::CapturedDialogs dialogs;
    platform::Services services = platform::Current();
    Scope() {
        services.dialogs = &dialogs;
        platform::Current() = services;
        Config::use565 = false;
        Config::ChatAntiAlias = false;
        SetFrame565(false);
        InstallArt();
        InstallFont();
        CGumpManager::startup();
    }
    ~Scope() {
        CGumpManager::shutdown();
        CDHDCache::shutdown();
        for (int f = 0; f < Unicode::kFonts; ++f) SetUnicodeFontImage(f, {});
    }
};

size_t ImageBytes(const CGump& g) { return size_t(g.frames[0].rowPitch) * size_t(g.FrameHeight(0)) * 2; }

void BM_DialogParseAndFirstRebuildVersusMemcpy(benchmark::State& state) {
    Scope scope;
    const std::string layout = HundredElements();
    size_t bytes = 0;
    {
        GenericGump probe(0, 0, layout, kTexts, 1, 1);
        bytes = ImageBytes(probe);
    }
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    double parse = 0, copies = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        auto* g = new GenericGump(0, 0, layout, kTexts, 1, 1);
        benchmark::DoNotOptimize(g->FramePixels(0));
        const double t1 = ThreadSeconds();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
        const double t2 = ThreadSeconds();
        delete g;
        parse += t1 - t0;
        copies += t2 - t1;
    }
    state.counters["layout_bytes"] = double(layout.size());
    state.counters["image_bytes"] = double(bytes);
    std::printf("ratio: dialog_parse_first_rebuild_vs_memcpy %.2f\n", parse / copies);
}
BENCHMARK(BM_DialogParseAndFirstRebuildVersusMemcpy)->Iterations(300);

// The same with every decoded gump image dropped before each dialog, as for the very first
// dialog after start-up: the art is decoded from its records inside the measured time. (The
// benchmark above reopens the dialog, so from its second round on the art is already decoded,
// as it is in a client that has shown a dialog of the same frame and buttons before.)
void BM_DialogParseAndColdRebuildVersusMemcpy(benchmark::State& state) {
    Scope scope;
    const std::string layout = HundredElements();
    size_t bytes = 0;
    {
        GenericGump probe(0, 0, layout, kTexts, 1, 1);
        bytes = ImageBytes(probe);
    }
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    double parse = 0, copies = 0;
    for (auto _ : state) {
        GumpImages::shutdown();
        const double t0 = ThreadSeconds();
        auto* g = new GenericGump(0, 0, layout, kTexts, 1, 1);
        benchmark::DoNotOptimize(g->FramePixels(0));
        const double t1 = ThreadSeconds();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
        const double t2 = ThreadSeconds();
        delete g;
        parse += t1 - t0;
        copies += t2 - t1;
    }
    std::printf("ratio: dialog_parse_cold_rebuild_vs_memcpy %.2f\n", parse / copies);
}
BENCHMARK(BM_DialogParseAndColdRebuildVersusMemcpy)->Iterations(300);

void BM_DialogKeystrokeRebuildVersusMemcpy(benchmark::State& state) {
    Scope scope;
    auto* g = new GenericGump(0, 0,
                              "{resizepic 0 0 2600 400 300}{text 20 20 0 0}{textentry 20 50 300 20 0 1 1}"
                              "{button 20 250 249 248 1 0 1}{button 300 250 249 248 1 0 0}",
                              kTexts, 1, 1);
    g->OnLButtonDown(25, 55);
    g->OnLButtonUp(25, 55);
    const size_t bytes = ImageBytes(*g);
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    double keys = 0, copies = 0;
    int n = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        g->HandleChar(++n % 2 ? 'k' : 8);
        benchmark::DoNotOptimize(g->FramePixels(0));
        const double t1 = ThreadSeconds();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
        const double t2 = ThreadSeconds();
        keys += t1 - t0;
        copies += t2 - t1;
    }
    state.counters["image_bytes"] = double(bytes);
    std::printf("ratio: dialog_keystroke_rebuild_vs_memcpy %.2f\n", keys / copies);
}
BENCHMARK(BM_DialogKeystrokeRebuildVersusMemcpy)->Iterations(2000);

}  // namespace
