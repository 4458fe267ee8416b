// The mouse's per-frame hover path over a scene of 200 objects (the mouse update: popup help,
// the gump under the hot spot, the object under it and the highlights), against a naive scan
// that tests the bounding box of every node of the visible draw-table cells for the same
// points, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <vector>

#include "BenchData.h"
#include "core/Config.h"
#include "data/MapManager.h"
#include "platform/Dialogs.h"
#include "platform/MemoryFramePresenter.h"
#include "platform/Services.h"
#include "render/GraphicManager.h"
#include "ui/GumpInput.h"
#include "ui/GumpManager.h"
#include "ui/MapGump.h"
#include "ui/MouseManager.h"
#include "world/DrawHost.h"
#include "world/DrawItem.h"
#include "world/DrawTable.h"
#include "world/ObjectManager.h"

namespace {

using bench::ThreadSeconds;

constexpr int kPlayerX = 1000, kPlayerY = 1000;

// Every item 44 x 44, the camera centring the player in the 640 x 480 game window.
struct SceneHost : DrawHost {
    int cx = 0, cy = 0;
    bool ArtSize(uint16_t, int* w, int* h) override {
        *w = 44;
        *h = 44;
        return true;
    }
    void Camera(int* x, int* y) override {
        *x = cx;
        *y = cy;
    }
};

// The naive answer: the last node in draw order whose bounds hold the point.
CDrawItem* ScanBounds(int wx, int wy) {
    CDrawItem* found = nullptr;
    for (int i = 0; i < DrawMapThingie::VisibleCellCount(); ++i)
        for (CDrawItem* n = DrawMapThingie::VisibleCellHead(i); n; n = n->cellNext)
            if (wx >= n->bounds.left && wx < n->bounds.right && wy >= n->bounds.top && wy < n->bounds.bottom)
                found = n;
    return found;
}

void BM_HoverVersusBoundingBoxScan(benchmark::State& state) {
    platform::CapturedDialogs dialogs;
    platform::MemoryFramePresenter presenter;
    platform::Services services = platform::Current();
    services.dialogs = &dialogs;
    services.presenter = &presenter;
    platform::ScopedServices scope(services);
    Config::PopupHelpEnabled = false;

    SceneHost host;
    SetDrawHost(&host);
    MapManager::startup();
    CObjectManager::startup();
    CObjectManager::EnterWorld(0x100, 400, kPlayerX, kPlayerY, 0, 2);
    const int c = kPlayerX - kPlayerY + MapManager::mapWidth(), s = kPlayerX + kPlayerY;
    host.cx = c * 22 + 1 - 320;
    host.cy = s * 22 + 20 - 240;
    for (int i = 0; i < 200; ++i)
        CObjectManager::HandleMove(0x40000100 + uint32_t(i), uint16_t(0x100 + i % 50), 0, 1, kPlayerX - 7 + i % 15,
                                   kPlayerY - 7 + (i / 15) % 15, (i % 3) * 5, 0, 0, 0);

    SetScreenSize(640, 480);
    SetGamePlayWindowSize(640, 480);
    RecreateFrameBuffer();
    CGumpManager::startup();
    GumpInput::startup();
    MouseManager::startup();
    MouseHooks hooks;
    hooks.inGame = [] { return true; };
    MouseManager::SetHooks(hooks);
    CMapGump::Create();

    std::vector<std::pair<int, int>> points;
    for (int y = 20; y < 480; y += 37)
        for (int x = 15; x < 640; x += 41) points.push_back({x, y});

    double hover = 0, scan = 0;
    size_t hits = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        for (const auto& p : points) {
            MouseManager::SetPosition(p.first, p.second);
            MouseManager::Update();
        }
        const double t1 = ThreadSeconds();
        for (const auto& p : points) {
            CDrawItem* n = ScanBounds(p.first + host.cx, p.second + host.cy);
            hits += n != nullptr;
            benchmark::DoNotOptimize(n);
        }
        const double t2 = ThreadSeconds();
        hover += t1 - t0;
        scan += t2 - t1;
    }
    state.counters["points"] = double(points.size());
    state.counters["scan_hits"] = double(hits);
    std::printf("ratio: hover_vs_bbox_scan %.2f\n", hover / scan);

    CMapGump::Destroy();
    MouseManager::SetHooks({});
    MouseManager::shutdown();
    GumpInput::shutdown();
    CGumpManager::shutdown();
    CObjectManager::shutdown();
    MapManager::shutdown();
    MapManager::setWorld(nullptr);
    SetDrawHost(nullptr);
}
BENCHMARK(BM_HoverVersusBoundingBoxScan)->Iterations(50);

}  // namespace
