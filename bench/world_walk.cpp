// Walking through the world with the world side of the map installed: every one-cell move of
// the view makes the land of the column or row that entered it and, across a block edge, the
// statics of the new blocks, and takes out what left. Measures:
//  - heap allocations over a hundred moves once the object pools are warm (a counting global
//    allocator, active only between a start and a stop mark), which should be none: the view
//    moved directly, placed by the server, and followed by the player's own walk (requests,
//    acknowledgements, the step frames);
//  - the time of a move against placing the same number of objects of the same size into a
//    preallocated array, measured in the same run;
//  - the standing height of a cell holding 64 surfaces against sorting the same 64 pairs
//    and one pass over them.
#include <benchmark/benchmark.h>

#include "BenchData.h"

using bench::Bytes;

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <new>
#include <vector>

#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "data/MapManager.h"
#include "data/TileData.h"
#include "net/ClientSock.h"
#include "net/ConnectionList.h"
#include "net/PacketManager.h"
#include "world/DrawItem.h"
#include "world/ObjectManager.h"
#include "world/Walk.h"
#include "world/WorldMap.h"

// ---- counting allocator ------------------------------------------------------------------
// Replaces the global allocator of the whole benchmark program; it counts only while
// gCounting is set, and then also remembers the first sizes asked for, to find the caller.
namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
constexpr int kSizesKept = 32;
size_t gSizes[kSizesKept];

void* CountedAlloc(size_t size) {
    if (gCounting.load(std::memory_order_relaxed)) {
        long n = gAllocations.fetch_add(1, std::memory_order_relaxed);
        if (n < kSizesKept) gSizes[n] = size;
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* CountedAlignedAlloc(size_t size, std::align_val_t align) {
    size_t a = size_t(align);
    void* p = nullptr;
    if (gCounting.load(std::memory_order_relaxed)) {
        long n = gAllocations.fetch_add(1, std::memory_order_relaxed);
        if (n < kSizesKept) gSizes[n] = size;
    }
    if (posix_memalign(&p, a < sizeof(void*) ? sizeof(void*) : a, size ? size : 1) == 0) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(size_t size) { return CountedAlloc(size); }
void* operator new[](size_t size) { return CountedAlloc(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void* operator new(size_t size, std::align_val_t a) { return CountedAlignedAlloc(size, a); }
void* operator new[](size_t size, std::align_val_t a) { return CountedAlignedAlloc(size, a); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

// Thread CPU time: the ratio stays meaningful on a loaded machine.
double Now() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

constexpr int kColumns = 32;  // block columns of the benchmark's map file
constexpr int kStaticsPerBlock = 6;
constexpr int kStartX = 120, kStartY = 120;

// A map with flat and sloped land (both land object kinds) and a few statics in every block.
void InstallDataSet() { bench::InstallMapFiles(kColumns, kStaticsPerBlock); }

// The client's world side, counting the objects it is asked to make.
struct CountingWorldMap : WorldMap {
    long land = 0, statics = 0;
    void CreateLand(const LandCell& cell) override {
        ++land;
        WorldMap::CreateLand(cell);
    }
    void CreateStatic(const StaticCell& cell) override {
        ++statics;
        WorldMap::CreateStatic(cell);
    }
};

// One lap: 25 cells east, south, west and north, back to the start, over several block
// edges on each side.
struct Step {
    int dx, dy;
};
constexpr int kLapMoves = 100;
Step LapStep(int i) {
    static const Step sides[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    return sides[i / 25];
}

// The player steps and the view follows, by the one-cell move or, as a placement from the
// server does, by setting the view at the new place (a full check of the view's land).
void MoveAround(int moves, bool setView = false) {
    CPlayerMobile* player = CObjectManager::player;
    for (int i = 0; i < moves; ++i) {
        Step s = LapStep(i % kLapMoves);
        player->MoveTo(player->x + s.dx, player->y + s.dy, 0);
        if (setView)
            MapManager::SetView(player->x, player->y, 0, 0);
        else
            MapManager::MoveView(s.dx, s.dy, 0);
    }
}

// The player walks the lap itself: a request per step (a turn first at each corner), the
// server's acknowledgement, and the step's frames. Where the ground is too steep for the
// step, it is asked for without the height check.
void FinishSteps() {
    int count = 0, started = 0;
    const Walk::QueueEntry* q = Walk::Queue(&count, &started);
    uint8_t waiting[4];
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (!q[i].confirmed) waiting[n++] = q[i].sequence;
    for (int i = 0; i < n; ++i) Walk::HandleMoveAck(waiting[i], 1);
    for (int guard = 0; guard < 64; ++guard) {
        Walk::Queue(&count, &started);
        if (count == 0) break;
        Walk::UpdatePlayerStep();
    }
}

void WalkPlayer(int moves) {
    CPlayerMobile* player = CObjectManager::player;
    for (int i = 0; i < moves; ++i) {
        Step s = LapStep(i % kLapMoves);
        int d = 0;
        while (Walk::kDx[d] != s.dx || Walk::kDy[d] != s.dy) ++d;
        if (player->Direction() != d) {
            Walk::WalkRequest(d + 1, 0, false);
            FinishSteps();
        }
        if (!Walk::WalkRequest(d + 1, 0, true)) Walk::WalkRequest(d + 1, 0, false);
        FinishSteps();
    }
}

long CountPlayerWalkAllocations(int moves) {
    gAllocations = 0;
    gCounting = true;
    WalkPlayer(moves);
    gCounting = false;
    long n = gAllocations.load();
    if (n > 0) {
        std::printf("world_walk: player walk: sizes of the first allocations:");
        for (long i = 0; i < n && i < kSizesKept; ++i) std::printf(" %zu", gSizes[i]);
        std::printf("\n");
    }
    return n;
}

// Item tiles of the standing-height measure.
void PutItemTile(Bytes& tiles, int id, uint32_t flags, uint8_t height) {
    size_t at = size_t(TileData::kItemSection) + size_t(id / 32) * TileData::kItemGroup + 4 +
                size_t(id % 32) * TileData::kItemRecord;
    for (int i = 0; i < 4; ++i) tiles[at + size_t(i)] = uint8_t(flags >> (8 * i));
    tiles[at + 16] = height;
}
constexpr uint16_t kSurfaceTile = 0x0300, kWallTile = 0x0304;

// The standing height of a cell next to the player holding 64 surfaces (floors and a few
// solid blocks at many heights) against std::sort of the same 64 (bottom, height) pairs and
// one pass over them.
void MeasureStandingHeight() {
    CPlayerMobile* player = CObjectManager::player;
    const int cx = player->x + 1, cy = player->y;
    struct Pair {
        int low, height;
    };
    std::vector<Pair> pairs;
    std::vector<CObj*> placed;
    for (int i = 0; i < 64; ++i) {
        uint16_t tile = i % 8 == 7 ? kWallTile : uint16_t(kSurfaceTile + i % 4);
        int z = (i * 37) % 120 - 10;
        CObj* o = CObj::NewStaticObj(tile);
        o->SetLocation(cx, cy, z);
        placed.push_back(o);
        pairs.push_back({z, o->GetHeight()});
    }
    constexpr int kRounds = 20000;
    int sink = 0;
    double t0 = Now();
    for (int r = 0; r < kRounds; ++r) {
        int h = 0;
        if (Walk::StandingHeight(cx, cy, r & 3, 2, &h)) sink += h;
    }
    double t1 = Now();
    std::vector<Pair> work(pairs.size());
    for (int r = 0; r < kRounds; ++r) {
        std::copy(pairs.begin(), pairs.end(), work.begin());
        std::sort(work.begin(), work.end(),
                  [](const Pair& a, const Pair& b) { return a.low != b.low ? a.low < b.low : a.height < b.height; });
        int best = -1000;
        for (const Pair& p : work)
            if (p.low + p.height > best && p.low <= (r & 3) + 2) best = p.low + p.height;
        sink += best;
    }
    double t2 = Now();
    benchmark::DoNotOptimize(sink);
    std::printf("ratio: standing_height_vs_sort %.2f\n", (t1 - t0) / (t2 - t1));
    for (CObj* o : placed) o->Release();
}

long CountAllocations(int moves, bool setView) {
    gAllocations = 0;
    gCounting = true;
    MoveAround(moves, setView);
    gCounting = false;
    long n = gAllocations.load();
    if (n > 0) {
        std::printf("world_walk: %s: sizes of the first allocations:", setView ? "set view" : "move view");
        for (long i = 0; i < n && i < kSizesKept; ++i) std::printf(" %zu", gSizes[i]);
        std::printf("\n");
    }
    return n;
}

// The reference: objects of a land tile's and a static's size, made in place in a
// preallocated array (cleared and their fields set, as a constructor would).
struct LandStandIn {
    union {
        unsigned char bytes[sizeof(CLandTile)];
        struct {
            uint16_t tile;
            int16_t x, y, z;
        } f;
    };
};
struct StaticStandIn {
    union {
        unsigned char bytes[sizeof(CObj)];
        struct {
            uint16_t tile, hue;
            int16_t x, y, z;
            int8_t light;
        } f;
    };
};

void BM_WorldWalk(benchmark::State& state) {
    InstallDataSet();
    MapManager::startup();
    CObjectManager::startup();
    Bytes tiles(TileData::kFileSize, 0);
    tiles[size_t(10 / 32) * TileData::kLandGroup + 4 + (10 % 32) * TileData::kLandRecord + 4] = 1;  // texture
    for (int i = 0; i < 4; ++i) PutItemTile(tiles, kSurfaceTile + i, TileFlag::Surface, uint8_t(i * 2));
    PutItemTile(tiles, kWallTile, TileFlag::Impassable, 20);
    TileData::Load(tiles.data(), tiles.size());
    // The player's requests go to a game connection that sends nothing: the bytes stay in
    // its buffer.
    PacketManager::startup();
    CClientSock connection;
    connection.plainSendFlag = 1;
    ConnectionList::mainSocket = &connection;
    CountingWorldMap world;
    MapManager::setWorld(&world);
    CObjectManager::EnterWorld(0x100, 400, kStartX, kStartY, 0, 2);

    // Warm the pools and the lists: the same laps as measured. The first lap grows the pools,
    // which also shows that the counter sees the program's allocations.
    std::printf("count: world_walk_cold_lap_allocations %ld\n", CountAllocations(kLapMoves, false));
    MoveAround(3 * kLapMoves);
    long allocations = CountAllocations(kLapMoves, false);
    long setViewAllocations = CountAllocations(kLapMoves, true);
    WalkPlayer(kLapMoves);
    long playerAllocations = CountPlayerWalkAllocations(kLapMoves);
    std::printf("count: world_walk_allocations %ld\n", allocations);
    std::printf("count: world_walk_set_view_allocations %ld\n", setViewAllocations);
    std::printf("count: world_walk_player_allocations %ld\n", playerAllocations);
    MeasureStandingHeight();
    std::printf("ratio: world_walk_allocations_per_move %.3f\n", double(allocations) / kLapMoves);

    std::vector<LandStandIn> landArray(4096);
    std::vector<StaticStandIn> staticArray(4096);
    double walkTime = 0, referenceTime = 0;
    long objects = 0;
    for (auto _ : state) {
        long land0 = world.land, statics0 = world.statics;
        double t0 = Now();
        MoveAround(kLapMoves);
        double t1 = Now();
        long lands = world.land - land0, placedStatics = world.statics - statics0;
        for (long n = 0; n < lands; ++n) {
            LandStandIn& l = landArray[size_t(n) & 4095];
            std::memset(l.bytes, 0, sizeof l.bytes);
            l.f.tile = uint16_t(n);
            l.f.x = int16_t(n);
            l.f.y = int16_t(n + 1);
            l.f.z = int16_t(n & 7);
        }
        for (long n = 0; n < placedStatics; ++n) {
            StaticStandIn& s = staticArray[size_t(n) & 4095];
            std::memset(s.bytes, 0, sizeof s.bytes);
            s.f.tile = uint16_t(n);
            s.f.hue = 0;
            s.f.x = int16_t(n);
            s.f.y = int16_t(n + 1);
            s.f.z = int16_t(n & 7);
            s.f.light = -1;
        }
        benchmark::DoNotOptimize(landArray.data());
        benchmark::DoNotOptimize(staticArray.data());
        double t2 = Now();
        walkTime += t1 - t0;
        referenceTime += t2 - t1;
        objects = lands + placedStatics;
    }
    state.counters["objects_per_lap"] = double(objects);
    std::printf("ratio: world_view_move_vs_preallocated %.2f\n", walkTime / referenceTime);

    ConnectionList::mainSocket = nullptr;
    CObjectManager::shutdown();
    MapManager::shutdown();
    MapManager::setWorld(nullptr);
    PacketManager::shutdown();
    CDHDCache::shutdown();
    TileData::Clear();
}
BENCHMARK(BM_WorldWalk)->Iterations(200);

}  // namespace
