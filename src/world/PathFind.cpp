// The path search over cells and heights, the path walk and the requesters of a search.
#include "world/PathFind.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/Config.h"
#include "core/ZNReport.h"
#include "data/MapManager.h"
#include "net/PacketManager.h"
#include "net/PacketReader.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "world/Mobile.h"
#include "world/ObjectManager.h"
#include "world/Walk.h"
#include "world/WorldHooks.h"

namespace PathManager {

namespace {

// Nodes come from blocks of this many, all given back when the search's lists are released.
constexpr int kBlockNodes = 256;
// Enough for a search of the requesters' limit without asking the heap again.
constexpr size_t kKeptBlocks = 16;

struct Search {
    // The open list in its order from open[openStart] on (ascending totals, among equal
    // totals the newest first), with each node's total beside it so that the walk for an
    // insertion reads one array; the closed list, newest first, chained from its head.
    std::vector<PathNode*> open;
    std::vector<float> openTotals;
    size_t openStart = 0;
    PathNode closedHead{};
    int expansions = 0;
    int goalX = 0, goalY = 0, goalZ = 0;
    // Blocks stay for the next search up to kKeptBlocks; the rest go back at each release.
    std::vector<PathNode*> blocks;
    size_t blocksInUse = 0;
    int usedInBlock = kBlockNodes;
    // Which cell and height is on a list: open addressing over node pointers, a power of two
    // in size, never more than half full. It holds exactly the nodes of the two lists.
    std::vector<PathNode*> index;
    size_t indexed = 0;
    // The index is a square of cells (2^sideBits on a side) folded over the map.
    uint32_t sideBits = 0, sideMask = 0;
    // The nodes whose children still take an improvement on.
    std::vector<PathNode*> improvements;
};

struct PathWalk {
    bool active = false;
    std::vector<WalkNode> nodes;
    int current = 0;
};

Search s;
PathWalk w;
int gPathFindCounter = kPathFindCounter;

WorldHooks& Hooks() { return GetWorldHooks(); }

void ShowOverPlayer(const char* text) {
    if (CPlayerMobile* p = CObjectManager::player) Hooks().OverheadText(*p, text);
}

PathNode* NewNode() {
    if (s.usedInBlock == kBlockNodes) {
        if (s.blocksInUse == s.blocks.size()) {
            void* block = std::calloc(kBlockNodes, sizeof(PathNode));
            if (!block) {
                platform::GetDialogs().MessageBox("Failed to calloc memory.", "Oops.", platform::BoxIcon::None);
                return nullptr;
            }
            s.blocks.push_back(static_cast<PathNode*>(block));
        }
        ++s.blocksInUse;
        s.usedInBlock = 0;
    }
    PathNode* n = &s.blocks[s.blocksInUse - 1][s.usedInBlock++];
    *n = PathNode{};
    return n;
}

// Neighbouring cells go to neighbouring slots (a search stays in one small area, so its
// lookups keep to a few cache lines); the height only moves a slot along.
size_t Home(int x, int y, int z) {
    const size_t mask = s.index.size() - 1;
    return (((uint32_t(x) & s.sideMask) | ((uint32_t(y) & s.sideMask) << s.sideBits)) + uint32_t(z) * 7u) & mask;
}

// The slot of (x, y, z): the node there, or the empty slot where it would go.
size_t Slot(int x, int y, int z) {
    const size_t mask = s.index.size() - 1;
    size_t i = Home(x, y, z);
    while (PathNode* n = s.index[i]) {
        if (n->x == x && n->y == y && n->z == z) return i;
        i = (i + 1) & mask;
    }
    return i;
}

PathNode* Find(int x, int y, int z) { return s.index.empty() ? nullptr : s.index[Slot(x, y, z)]; }

void Index(PathNode* n) {
    if ((s.indexed + 1) * 2 > s.index.size()) {
        std::vector<PathNode*> old;
        old.swap(s.index);
        s.sideBits = old.empty() ? 6 : s.sideBits + 1;
        s.sideMask = (1u << s.sideBits) - 1;
        s.index.assign(size_t(1) << (2 * s.sideBits), nullptr);
        for (PathNode* o : old)
            if (o) s.index[Slot(o->x, o->y, o->z)] = o;
    }
    s.index[Slot(n->x, n->y, n->z)] = n;
    ++s.indexed;
}

float Estimate(int x, int y, int z) {
    // In 64 bits: the packet's goal may lie 65535 cells away.
    const int64_t dx = int64_t(x) - s.goalX, dy = int64_t(y) - s.goalY, dz = int64_t(z) - s.goalZ;
    return std::sqrt(float(dx * dx + dy * dy + dz * dz));
}

// Before the first node whose total is equal to or greater than its own. An improved node
// keeps its place, so the list is walked as it stands.
void InsertOpen(PathNode* n) {
    const float total = n->total;
    const float* totals = s.openTotals.data();
    size_t i = s.openStart;
    const size_t end = s.openTotals.size();
    while (i < end && totals[i] < total) ++i;
    s.open.insert(s.open.begin() + std::ptrdiff_t(i), n);
    s.openTotals.insert(s.openTotals.begin() + std::ptrdiff_t(i), total);
    n->open = true;
}

PathNode* TakeFirstOpen() {
    if (s.openStart == s.open.size()) return nullptr;
    PathNode* n = s.open[s.openStart++];
    if (s.openStart >= 256 && s.openStart * 2 >= s.open.size()) {
        s.open.erase(s.open.begin(), s.open.begin() + std::ptrdiff_t(s.openStart));
        s.openTotals.erase(s.openTotals.begin(), s.openTotals.begin() + std::ptrdiff_t(s.openStart));
        s.openStart = 0;
    }
    n->open = false;
    return n;
}

// An open node's total went down: the copy beside it follows, its place stays.
void OpenTotalChanged(const PathNode* n) {
    for (size_t i = s.openStart; i < s.open.size(); ++i)
        if (s.open[i] == n) {
            s.openTotals[i] = n->total;
            return;
        }
}

void AddChild(PathNode* parent, PathNode* child) {
    for (PathNode*& slot : parent->children)
        if (!slot) {
            slot = child;
            return;
        }
}

void ImproveChildren(PathNode* m) {
    const float steps = std::trunc(m->steps) + 1;
    for (PathNode* c : m->children) {
        if (!c || !(steps < c->steps)) continue;
        c->steps = steps;
        c->total = steps + c->estimate;
        c->parent = m;
        if (c->open) OpenTotalChanged(c);
        s.improvements.push_back(c);
    }
}

// A closed node found a shorter way: its descendants take it on.
void PassImprovement(PathNode* m) {
    s.improvements.clear();
    ImproveChildren(m);
    while (!s.improvements.empty()) {
        PathNode* n = s.improvements.back();
        s.improvements.pop_back();
        ImproveChildren(n);
    }
}

// False only when no node could be had.
bool Offer(PathNode* n, int x, int y, int z, float steps) {
    if (PathNode* m = Find(x, y, z)) {
        AddChild(n, m);
        if (steps < m->steps) {
            m->steps = steps;
            m->total = steps + m->estimate;
            m->parent = n;
            if (m->open)
                OpenTotalChanged(m);
            else
                PassImprovement(m);
        }
        return true;
    }
    PathNode* m = NewNode();
    if (!m) return false;
    m->x = x;
    m->y = y;
    m->z = z;
    m->facing = -1;
    m->parent = n;
    m->steps = steps;
    m->estimate = Estimate(x, y, z);
    m->total = steps + m->estimate;
    InsertOpen(m);
    Index(m);
    AddChild(n, m);
    return true;
}

// The walking code's standing height; cells outside the map have none.
bool Standing(int x, int y, int z, int d, int* height) {
    if (x < 0 || y < 0 || x >= MapManager::mapWidth() || y >= MapManager::mapHeight()) return false;
    return Walk::StandingHeight(x, y, z, d, height);
}

bool Expand(PathNode* n) {
    // The straight neighbours first: a diagonal needs both of them, tested from the same
    // height in their own directions, so each is tested once.
    bool usable[8];
    int height[8];
    for (int d = 0; d < 8; d += 2) usable[d] = Standing(n->x + Walk::kDx[d], n->y + Walk::kDy[d], n->z, d, &height[d]);
    for (int d = 1; d < 8; d += 2)
        usable[d] = usable[d - 1] && usable[(d + 1) & 7] &&
                    Standing(n->x + Walk::kDx[d], n->y + Walk::kDy[d], n->z, d, &height[d]);
    const float steps = std::trunc(n->steps) + 1;
    for (int d = 0; d < 8; ++d)
        if (usable[d] && !Offer(n, n->x + Walk::kDx[d], n->y + Walk::kDy[d], height[d], steps)) return false;
    return true;
}

bool MeetsGoal(const PathNode& n, int near) {
    return n.x >= s.goalX - near && n.x <= s.goalX + near && n.y >= s.goalY - near && n.y <= s.goalY + near &&
           n.z >= s.goalZ - kGoalHeightRange && n.z <= s.goalZ + kGoalHeightRange;
}

int DirectionBetween(const WalkNode& from, const WalkNode& to) {
    for (int d = 0; d < 8; ++d)
        if (to.x - from.x == Walk::kDx[d] && to.y - from.y == Walk::kDy[d]) return d;
    return -1;
}

void PredictedStart(int* x, int* y, int* z) { Walk::PredictedPosition(x, y, z); }

}  // namespace

void startup() {
    ZNReport::message("PathManager::startup: begin.\n");
    w = PathWalk{};
    ReleasePath();
    s.improvements.reserve(64);
    gPathFindCounter = kPathFindCounter;
}

void shutdown() {
    w = PathWalk{};
    ReleasePath();
    for (PathNode* block : s.blocks) std::free(block);
    s = Search{};
}

void RegisterPackets() {
    if (!PacketManager::RegisterHandler(0x38, &OnPathFindPacket))
        ZNReport::warning("PathManager::RegisterPackets: the dispatcher refused id 0x38.\n");
}

void ReleasePath() {
    while (s.blocks.size() > kKeptBlocks) {
        std::free(s.blocks.back());
        s.blocks.pop_back();
    }
    s.blocksInUse = 0;
    s.usedInBlock = kBlockNodes;
    s.open.clear();
    s.openTotals.clear();
    s.openStart = 0;
    s.closedHead.link = nullptr;
    if (s.indexed) std::fill(s.index.begin(), s.index.end(), nullptr);
    s.indexed = 0;
}

PathNode* FindPath(int sx, int sy, int sz, int gx, int gy, int gz, int limit, int near) {
    ReleasePath();
    s.expansions = 0;
    s.goalX = gx;
    s.goalY = gy;
    s.goalZ = gz;
    PathNode* start = NewNode();
    if (!start) return nullptr;
    start->x = sx;
    start->y = sy;
    start->z = sz;
    start->facing = -1;
    start->steps = 0;
    start->estimate = Estimate(sx, sy, sz);
    start->total = start->estimate;
    InsertOpen(start);
    Index(start);
    for (;;) {
        PathNode* n = TakeFirstOpen();
        if (!n) break;
        n->link = s.closedHead.link;
        s.closedHead.link = n;
        if (++s.expansions > limit || s.expansions > kMaxExpansions) break;
        if (MeetsGoal(*n, near)) return n;
        if (!Expand(n)) break;
    }
    ReleasePath();
    return nullptr;
}

int Expansions() { return s.expansions; }

const PathNode* FindNode(int x, int y, int z) { return Find(x, y, z); }

std::vector<const PathNode*> OpenList() {
    return std::vector<const PathNode*>(s.open.begin() + std::ptrdiff_t(s.openStart), s.open.end());
}

void BeginPathWalk(PathNode* found) {
    if (!found) return;
    PathNode* start = found;
    for (; start->parent; start = start->parent) start->parent->next = start;
    w.nodes.clear();
    for (const PathNode* n = start; n; n = n->next) w.nodes.push_back(WalkNode{n->x, n->y, n->z, n->facing});
    // The first turn or step is judged against the direction the walk will face when its
    // queued requests are done.
    w.nodes[0].facing = Walk::QueuedFacing();
    w.current = 0;
    w.active = true;
    ReleasePath();
}

void WalkStep() {
    if (!w.active || Walk::Unacknowledged() >= kStepsAwaited) return;
    if (w.current + 1 >= int(w.nodes.size())) {
        EndPathWalk();
        return;
    }
    WalkNode& here = w.nodes[size_t(w.current)];
    const int d = DirectionBetween(here, w.nodes[size_t(w.current) + 1]);
    if (d < 0) {
        here.facing = -1;
        EndPathWalk();
        return;
    }
    // A request the walk queue has no room for now is asked for again next frame, so that
    // no step of the path is lost.
    if (!Walk::CanQueue()) return;
    if (here.facing == d) ++w.current;
    w.nodes[size_t(w.current)].facing = d;
    // Refused (the cell can no longer be entered, no connection): the walk is over.
    if (!Walk::WalkRequest(d + 1, -1)) EndPathWalk();
}

void EndPathWalk() {
    w.active = false;
    w.nodes.clear();
    w.current = 0;
    ReleasePath();
}

bool PathWalkActive() { return w.active; }

const WalkNode* WalkNodes(int* count, int* current) {
    *count = int(w.nodes.size());
    *current = w.current;
    return w.nodes.data();
}

bool RequestFromGameArea(int gx, int gy, int gz) {
    if (!Config::AllowPathfind || w.active || Walk::Unacknowledged() > 0 || !CObjectManager::player) return false;
    int sx, sy, sz;
    PredictedStart(&sx, &sy, &sz);
    PathNode* found = FindPath(sx, sy, sz, gx, gy, gz, kRequestLimit, 0);
    if (!found) found = FindPath(sx, sy, sz, gx, gy, gz, kRequestLimit, 1);
    if (!found) {
        ShowOverPlayer("Can't get there");
        return false;
    }
    ShowOverPlayer("Pathfinding!");
    BeginPathWalk(found);
    return true;
}

void RequestFollow(const CMobile& followed) {
    if (!CObjectManager::player) return;
    EndPathWalk();
    int gx = followed.x, gy = followed.y, gz = followed.z;
    if (followed.queuedMoves > 0 && followed.queuedMoves <= CMobile::kQueueSize) {
        const QueuedMove& last = followed.moveQueue[followed.queuedMoves - 1];
        gx = last.x;
        gy = last.y;
        gz = last.z;
    }
    // From the place the queued steps lead to, as the walk requests are made from there.
    int sx, sy, sz;
    PredictedStart(&sx, &sy, &sz);
    PathNode* found = FindPath(sx, sy, sz, gx, gy, gz, kFollowLimit, 1);
    if (!found) {
        Hooks().SystemText("Can't get there (follow)", 0);
        return;
    }
    BeginPathWalk(found);
}

void HandlePathFind(int x, int y, int z) {
    if (--gPathFindCounter > 1) return;
    gPathFindCounter = kPathFindCounter;
    if (!CObjectManager::player) return;
    char text[64];
    std::snprintf(text, sizeof text, "%d %d %d", x, y, z);
    ShowOverPlayer(text);
    int sx, sy, sz;
    PredictedStart(&sx, &sy, &sz);
    sz = MapManager::Centre().z;
    PathNode* found = FindPath(sx, sy, sz, x, y, z, kRequestLimit, 1);
    if (!found) return;
    std::snprintf(text, sizeof text, "Pathfinding to %d, %d, %d.", x, y, z);
    ShowOverPlayer(text);
    BeginPathWalk(found);
}

void OnPathFindPacket(void*, CClientSock&, CPacketReader& r) {
    const int x = r.Get16(), y = r.Get16();
    const int z = int16_t(r.Get16());
    if (r.Failed()) {
        ZNReport::warning("PathManager: a path-find packet too short; ignored.\n");
        return;
    }
    HandlePathFind(x, y, z);
}

}  // namespace PathManager
