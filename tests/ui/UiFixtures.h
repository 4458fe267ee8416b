// Fixture of the gump framework tests: a small frame buffer, the gump manager started with a
// manual tick, gump art served from hand-built records through the data cache, gumps with
// patterned frame images, and an independent painter of what the screen must show.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/Config.h"
#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "render/DirtyRects.h"
#include "render/GraphicManager.h"
#include "render/RenderFixtures.h"
#include "render/Spans.h"
#include "ui/Gump.h"
#include "ui/GumpKinds.h"
#include "ui/GumpManager.h"

namespace uitest {

using fixture::Image;
using fixture::Put32;

inline uint32_t g_tick = 0;
inline int g_mouseX = 0, g_mouseY = 0;

// A frame pattern with transparent holes; seed makes gumps tell apart.
inline uint16_t PatternPixel(int x, int y, int seed) {
    if ((x * 5 + y * 3 + seed) % 7 == 0) return 0;
    return uint16_t(((x * 29 + y * 113 + seed * 977) % 0x7FFE) + 1);
}

// Serves the given gump art records through the data cache (number -> image; a size of its
// own in `sizes` overrides the record's stated size).
// Other data files (by DataFile number) can be served beside them.
inline void InstallGumpArt(const std::map<int, Image>& art, const std::map<int, std::pair<int, int>>& sizes = {},
                           const std::map<int, std::vector<uint8_t>>& otherFiles = {}) {
    std::vector<std::vector<uint8_t>> files(DataFile::Count);
    for (const auto& [file, bytes] : otherFiles) files[size_t(file)] = bytes;
    auto& index = files[DataFile::GumpIdx];
    auto& content = files[DataFile::GumpArt];
    const int top = art.empty() ? 0 : art.rbegin()->first;
    for (int n = 0; n <= top; ++n) {
        auto it = art.find(n);
        if (it == art.end()) {
            Put32(index, 0xFFFFFFFFu), Put32(index, 0), Put32(index, 0);
            continue;
        }
        int32_t extra = 0;
        std::vector<uint8_t> rec = fixture::EncodeGump(it->second, &extra);
        if (auto s = sizes.find(n); s != sizes.end())
            extra = int32_t(uint32_t(s->second.first) << 16 | uint32_t(s->second.second));
        Put32(index, uint32_t(content.size())), Put32(index, uint32_t(rec.size())), Put32(index, uint32_t(extra));
        content.insert(content.end(), rec.begin(), rec.end());
    }
    CDHDCache::shutdown();
    CDHDCache::Options o;
    CDHDCache::setOptions(o);
    CDHDCache::InitInMemory(files, {});
}

class GumpTest : public fixture::RenderTest {
protected:
    void SetUp() override { StartScreen(160, 120); }
    void TearDown() override {
        CGumpManager::shutdown();
        CDHDCache::shutdown();
        SetGameAreaOffset(0, 0);
    }

    void StartScreen(int w, int h) {
        Config::use565 = false;
        Config::AutoArrangeMinimized = true;
        Config::OffsetGumps = true;
        Config::UseToolTips = false;
        SetFrame565(false);
        SetScreenSize(w, h);
        SetGamePlayWindowSize(640, 480);
        RecreateFrameBuffer();
        FinishDirtyList();
        g_tick = 1000;
        GumpHooks hooks;
        hooks.tickCount = [] { return g_tick; };
        hooks.mousePosition = [](int* x, int* y) {
            *x = g_mouseX;
            *y = g_mouseY;
        };
        CGumpManager::SetHooks(hooks);
        CGumpManager::startup();
    }

    // Serves the given gump art records (number -> image; a size of its own in `sizes`
    // overrides the record's stated size).
    static void InstallArt(const std::map<int, Image>& art, const std::map<int, std::pair<int, int>>& sizes = {}) {
        InstallGumpArt(art, sizes);
    }

    // A top-level gump with a patterned frame image.
    static CGump* MakeGump(int x, int y, int w, int h, int seed, CGump* parent = nullptr) {
        auto* g = new CGump(x, y, parent, nullptr, 1, w, h);
        Paint(*g, seed);
        g->AddGump(parent);
        return g;
    }
    static void Paint(CGump& g, int seed) {
        EXPECT_TRUE(g.AllocFrame(0, g.width, g.height));
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                g.FramePixels(0)[size_t(y) * g.frames[0].rowPitch + x] = PatternPixel(x, y, seed);
    }

    // --- the screen, addressed independently of the code under test ---------------------------

    static size_t RingIndex(int sx, int sy) {
        const int w = ScreenWidth(), total = w * ScreenHeight();
        int d = (RingOffset() - GameAreaY() * w - GameAreaX()) % total;
        if (d < 0) d += total;
        return size_t((d + sy * w + sx) % total);
    }
    static uint16_t ScreenAt(int sx, int sy) { return FramePixels()[RingIndex(sx, sy)]; }
    static uint16_t WorldPixel(int sx, int sy) { return uint16_t(((sx * 7 + sy * 131) % 0x7FFF) | 0x4000); }
    // Paints the world image into the frame.
    static void PaintWorld() {
        for (int y = 0; y < ScreenHeight(); ++y)
            for (int x = 0; x < ScreenWidth(); ++x) FramePixels()[RingIndex(x, y)] = WorldPixel(x, y);
    }
    static std::vector<uint16_t> Screen() {
        std::vector<uint16_t> out;
        for (int y = 0; y < ScreenHeight(); ++y)
            for (int x = 0; x < ScreenWidth(); ++x) out.push_back(ScreenAt(x, y));
        return out;
    }
    // The world with the open gumps painted over it, bottom to top, from their frame images.
    static void PaintGump(std::vector<uint16_t>& out, const CGump* g, int px, int py) {
        if (!g->visible) return;
        const int sx = px + g->x, sy = py + g->y;
        const uint16_t* img = g->FramePixels(g->currentFrame);
        for (int y = 0; img && y < g->FrameHeight(g->currentFrame); ++y)
            for (int x = 0; x < g->FrameWidth(g->currentFrame); ++x) {
                const int X = sx + x, Y = sy + y;
                if (X < 0 || Y < 0 || X >= ScreenWidth() || Y >= ScreenHeight()) continue;
                if (x >= g->CurrentWidth() || y >= g->CurrentHeight()) continue;
                const uint16_t p = img[size_t(y) * g->frames[g->currentFrame].rowPitch + x];
                if (p || !g->UsesTransparency()) out[size_t(Y) * ScreenWidth() + X] = p;
            }
        for (const CGump* c = g->lastChild; c; c = c->previous) PaintGump(out, c, sx, sy);
    }
    static std::vector<uint16_t> Expected() {
        std::vector<uint16_t> out;
        for (int y = 0; y < ScreenHeight(); ++y)
            for (int x = 0; x < ScreenWidth(); ++x) out.push_back(WorldPixel(x, y));
        for (const CGump* g = CGumpManager::last; g; g = g->previous) PaintGump(out, g, 0, 0);
        return out;
    }
    static std::vector<uint16_t> World() {
        std::vector<uint16_t> out;
        for (int y = 0; y < ScreenHeight(); ++y)
            for (int x = 0; x < ScreenWidth(); ++x) out.push_back(WorldPixel(x, y));
        return out;
    }
    // Index of the first differing pixel as "x,y", or "" when equal.
    static std::string FirstDifference(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (a[i] != b[i])
                return std::to_string(i % size_t(ScreenWidth())) + "," + std::to_string(i / size_t(ScreenWidth()));
        return a.size() == b.size() ? "" : "size";
    }
};

}  // namespace uitest
