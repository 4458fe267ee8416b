// The player's walk: the queue of requested steps, where a step lands, the replies of the
// server, and the step animation that moves the player and the view.
#include "world/Walk.h"

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "core/Config.h"
#include "core/ZNReport.h"
#include "data/MapManager.h"
#include "data/TileData.h"
#include "net/ClientRequests.h"
#include "net/ClientSock.h"
#include "net/ConnectionList.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "world/DrawTable.h"
#include "world/ObjectManager.h"

namespace Walk {

namespace {

constexpr int kQueueSize = 4;
// A cell's surfaces: as many as the list holds; the last slot is kept for the sentinel.
constexpr int kSurfaces = 256;
// Head room: a solid thing whose bottom lies more than this above the floor leaves room to
// stand under it.
constexpr int kHeadRoom = 15;
// How far up a walker reaches from the floor.
constexpr int kStepUp = 2;
constexpr int kSentinelZ = 128;
constexpr int kNoFloor = -1000;

enum : uint8_t { kSolid = 1, kStandable = 2, kBridge = 4 };
enum class Mode : uint8_t { Normal, Ghost, Swimming };

struct Surface {
    uint8_t kind;
    int16_t low, top, height;
};

struct State {
    QueueEntry queue[kQueueSize];
    int count = 0;
    int started = 0;
    uint8_t nextSequence = 0;
    int unacknowledged = 0;
    bool resyncPending = false;
    bool resyncSent = false;
    int latency = 0;
    int frame = 0;
    int framesPerTile = 1;
    uint32_t lastRequest = 0;
    bool deathScreen = false;
    uint32_t random = 0x2545F491u;
};

State g;
// The surface list of the cell under test, and the order of its entries.
Surface gSurfaces[kSurfaces];
uint64_t gOrder[kSurfaces];

uint32_t Now() { return platform::GetClock().TickCount(); }

WorldHooks& Hooks() { return GetWorldHooks(); }

int Random() {
    // A small generator of its own: the grunts and idle animations need no more.
    g.random = g.random * 1103515245u + 12345u;
    return int((g.random >> 16) & 0x7FFF);
}

CPlayerMobile* Player() {
    CPlayerMobile* p = CObjectManager::player;
    return p && !p->unplaced ? p : nullptr;
}

Mode PlayerMode(const CPlayerMobile& p) {
    if (p.graphic == 402 || p.graphic == 403 || p.graphic == 987) return Mode::Ghost;
    const CDynamicObj* mount = p.equipment[CMobile::kLayerMount];
    if (mount && mount->graphic == 16051) return Mode::Swimming;
    return Mode::Normal;
}

uint8_t NextOf(uint8_t sequence) { return sequence == 255 ? 1 : uint8_t(sequence + 1); }

// ---- where a step lands ---------------------------------------------------------------------

// In the wrapping part of the map a cell may be asked for on either side of the wrap line
// (the prediction runs ahead of the view, whose objects keep unwrapped positions).
struct CellTest {
    int x, y;
    int W, H;  // 0: no wrapping
    bool Is(int ox, int oy) const {
        if (ox == x && oy == y) return true;
        if (!W) return false;
        return (ox - x) % W == 0 && (oy - y) % H == 0;
    }
};

CellTest MakeCell(int x, int y) {
    int W = MapManager::wrapWidth(), H = MapManager::wrapHeight();
    MapPoint c = MapManager::Centre();
    if (c.x < W && W > 0 && H > 0) return {x, y, W, H};
    return {x, y, 0, 0};
}

bool SkippedLand(int tile) { return tile == 2 || (tile >= 430 && tile <= 437) || tile == 475; }

int LandTile(const CDrawItem& land) {
    return land.IsStretchedLand() ? static_cast<const CStretchedLandTile&>(land).tileId
                                  : static_cast<const CLandTile&>(land).tileId;
}

uint8_t LandKind(int tile, Mode mode) {
    uint32_t flags = TileData::LandFlags(tile);
    if (mode == Mode::Swimming) return (flags & TileFlag::Wet) ? kSolid | kStandable | kBridge : kSolid;
    return (flags & TileFlag::Impassable) ? kSolid : kSolid | kStandable | kBridge;
}

bool GhostPasses(int graphic) {
    return graphic == 1682 || graphic == 1781 || graphic == 1782 || graphic == 2118 || graphic == 2163;
}

inline uint8_t ObjectKind(const CObj& o, uint32_t flags, Mode mode) {
    if (mode == Mode::Swimming) return (flags & TileFlag::Wet) ? kStandable | kBridge : 0;
    const bool impassable = flags & TileFlag::Impassable, surface = flags & TileFlag::Surface,
               bridge = flags & TileFlag::Bridge;
    uint8_t kind = 0;
    if (impassable || surface) kind |= kSolid;
    if (surface && !impassable) kind |= kStandable;
    if (bridge && !impassable) kind |= kBridge;
    if (!(kind & kSolid)) return kind;
    // Server objects are the transient ones among the objects.
    const int g = o.graphic;
    if ((g == 130 || (g >= 14662 && g <= 14692)) && o.IsTransient()) kind &= uint8_t(~kSolid);
    if (mode == Mode::Ghost &&
        ((flags & TileFlag::Door) || GhostPasses(g) || (o.IsTransient() && static_cast<const CDynamicObj&>(o).IsMovable())))
        kind &= uint8_t(~kSolid);
    return kind;
}

// The floor under a walker at height z in the cell it leaves in direction d, and how high
// it reaches.
void CurrentFloor(const CellTest& cell, int z, int d, Mode mode, int* floor, int* reach) {
    int f = kNoFloor, r = z, bridgeLow = kSentinelZ;
    for (CDrawItem* n = DrawMapThingie::Head(cell.x, cell.y); n; n = n->cellNext) {
        if (!cell.Is(n->x, n->y)) continue;
        if (!n->IsObj()) {
            if (!n->IsLand() || n->GetTopZ() > z) continue;
            int edge = n->GetZAt(d);
            f = std::max(f, edge);
            r = std::max(r, edge);
            continue;
        }
        if (n->IsMobile() || n->IsEffect()) continue;
        auto* o = static_cast<CObj*>(n);
        const uint32_t flags = o->GetTileFlags();
        uint8_t kind = ObjectKind(*o, flags, mode);
        int top = CObj::TopZ(o->z, o->GetHeight(), flags);
        if ((kind & kSolid) && top <= z) f = std::max(f, top);
        if ((kind & kBridge) && top == z) {
            r = std::max(r, top);
            bridgeLow = std::min(bridgeLow, int(o->z));
        }
    }
    // A bridge the walker stands on lets it step down to its foot.
    *floor = std::min(f, bridgeLow);
    *reach = r + kStepUp;
}

// Fills the surface list of the target cell; the count, or -1 when the cell holds more
// than the list does.
int CollectSurfaces(const CellTest& cell, Mode mode) {
    int n = 0;
    const int capacity = kSurfaces - 1;
    auto add = [&n](uint8_t kind, int low, int top, int height) {
        gSurfaces[n] = Surface{kind, int16_t(low), int16_t(top), int16_t(height)};
        ++n;
    };
    for (CDrawItem* node = DrawMapThingie::Head(cell.x, cell.y); node; node = node->cellNext) {
        if (!cell.Is(node->x, node->y)) continue;
        const CObj* o;
        uint32_t flags;
        int height;
        if (typeid(*node) == typeid(CObj)) {
            // A static, nearly everything a cell holds: its own class's answers, called
            // directly.
            o = static_cast<const CObj*>(node);
            flags = o->CObj::GetTileFlags();
            height = o->CObj::GetHeight();
        } else if (node->IsObj()) {
            // Mobiles are asked for apart; the moving pictures of effects carry nobody.
            if (node->IsMobile() || node->IsEffect()) continue;
            o = static_cast<const CObj*>(node);
            flags = o->GetTileFlags();
            height = o->GetHeight();
        } else {
            if (!node->IsLand()) continue;
            int tile = LandTile(*node);
            if (SkippedLand(tile)) continue;
            if (n == capacity) return -1;
            int low = node->GetLowZ(), top = node->GetTopZ();
            add(LandKind(tile, mode), low, top, std::max(0, top - low));
            continue;
        }
        uint8_t kind = ObjectKind(*o, flags, mode);
        if (!kind) continue;
        if (n == capacity) return -1;
        add(kind, o->z, CObj::TopZ(o->z, height, flags), height);
    }
    // Mobiles block only on the first map, and only the living for the living.
    if (MapManager::mapNumber() != 0 || mode != Mode::Normal) return n;
    const CPlayerMobile* p = CObjectManager::player;
    if (p && p->stamina == p->maxStamina) return n;
    for (CObj* o = CObjectManager::mobileList.head; o; o = CObjectManager::mobileList.Next(o)) {
        auto* m = static_cast<CMobile*>(o);
        if (m == p || m->unplaced || m->owner || m->IsGhost() || !cell.Is(m->x, m->y)) continue;
        if (n == capacity) return -1;
        add(kSolid, m->z, m->z + 16, 16);
    }
    return n;
}

bool StandingHeightFor(const CellTest& target, int z, int d, Mode mode, int* height) {
    int floor, reach;
    CurrentFloor(CellTest{target.x - kDx[d], target.y - kDy[d], target.W, target.H}, z, d, mode, &floor, &reach);
    int n = CollectSurfaces(target, mode);
    if (n < 0) {
        static bool reported = false;
        if (!reported)
            ZNReport::warning("Walk::StandingHeight: cell (%d, %d) holds more than %d surfaces; it cannot be entered.\n",
                              target.x, target.y, kSurfaces - 1);
        reported = true;
        return false;
    }
    gSurfaces[n] = Surface{kSolid, int16_t(kSentinelZ), int16_t(kSentinelZ), 0};
    // Ordered by bottom, then height; the place in the list keeps equal entries in order. A
    // cell of the draw table is kept in order of height, so the entries come nearly sorted
    // and an insertion sort has little to move.
    for (int i = 0; i < n; ++i) {
        const uint64_t key = (uint64_t(uint16_t(gSurfaces[i].low + 0x8000)) << 32) |
                             (uint64_t(uint16_t(gSurfaces[i].height + 0x8000)) << 16) | uint64_t(i);
        int j = i;
        for (; j > 0 && gOrder[j - 1] > key; --j) gOrder[j] = gOrder[j - 1];
        gOrder[j] = key;
    }
    gOrder[n] = uint64_t(n);  // the sentinel stays last

    const int ref = std::max(z, floor);
    int running = floor, highest = kNoFloor;
    int best = 0, bestDistance = -1;
    // Earlier entries that can be stood on and reached; those below the highest top seen
    // can never be chosen again and leave the list.
    int pending[kSurfaces];
    int pendingCount = 0;
    for (int i = 0; i <= n; ++i) {
        const Surface& e = gSurfaces[gOrder[i] & 0xFFFF];
        if (e.kind & kSolid) {
            if (e.low > running + kHeadRoom) {
                for (int k = 0; k < pendingCount; ++k) {
                    int top = pending[k];
                    if (top < highest || top + kHeadRoom >= e.low) continue;
                    int distance = std::abs(top - ref);
                    if (bestDistance < 0 || distance < bestDistance) {
                        best = top;
                        bestDistance = distance;
                    }
                }
            }
            running = std::max(running, int(e.top));
            highest = std::max(highest, int(e.top));
            int kept = 0;
            for (int k = 0; k < pendingCount; ++k)
                if (pending[k] >= highest) pending[kept++] = pending[k];
            pendingCount = kept;
        }
        bool reachable = ((e.kind & kStandable) && e.top <= reach) || ((e.kind & kBridge) && e.low <= reach);
        if (reachable) pending[pendingCount++] = e.top;
    }
    if (bestDistance < 0) return false;
    *height = best;
    return true;
}

// ---- requests -------------------------------------------------------------------------------

struct Position {
    int x, y, z;
};

Position Predicted() {
    MapPoint c = MapManager::Centre();
    Position p{c.x, c.y, c.z};
    for (int i = 0; i < g.count; ++i) {
        const QueueEntry& e = g.queue[i];
        if (e.confirmed || e.direction != e.facing) continue;
        p.x += kDx[e.direction];
        p.y += kDy[e.direction];
        p.z = e.z;
    }
    int W = MapManager::wrapWidth(), H = MapManager::wrapHeight();
    if (c.x < W && W > 0 && H > 0) {
        p.x = ((p.x % W) + W) % W;
        p.y = ((p.y % H) + H) % H;
    }
    return p;
}

// The step in map direction d from the predicted position: the direction it goes (a
// diagonal blocked at one side slides along the other) and its height; false when no cell
// can be entered.
bool ComputeStep(const Position& start, int d, Mode mode, int* direction, int* z) {
    auto standing = [&](int dir, int* h) {
        return StandingHeightFor(MakeCell(start.x + kDx[dir], start.y + kDy[dir]), start.z, dir, mode, h);
    };
    int h;
    if (!(d & 1)) {
        if (!standing(d, &h)) return false;
        *direction = d;
        *z = h;
        return true;
    }
    const int left = (d + 7) & 7, right = (d + 1) & 7;
    int hl, hr;
    const bool okRight = standing(right, &hr);
    const bool okLeft = standing(left, &hl);
    if (okLeft && okRight && standing(d, &h)) {
        *direction = d;
        *z = h;
    } else if (okRight) {
        *direction = right;
        *z = hr;
    } else if (okLeft) {
        *direction = left;
        *z = hl;
    } else {
        return false;
    }
    return true;
}

bool Running(int running) {
    if (running >= 0) return running != 0;
    return Config::AlwaysRun || Hooks().CursorFar();
}

uint32_t TakeWalkKey(CPlayerMobile& p) {
    for (uint32_t& key : p.walkKeys)
        if (key) {
            uint32_t value = key;
            key = 0;
            return value;
        }
    return 0;
}

// Fills the next queue entry for map direction d; false when there is nothing to send (no
// step possible and no turn).
bool MakeEntry(CPlayerMobile& p, int d, int running, bool check, bool forced, QueueEntry* out) {
    const Position start = Predicted();
    const int facing = QueuedFacing();
    int z = start.z;
    if (check) {
        int direction, height;
        if (ComputeStep(start, d, PlayerMode(p), &direction, &height)) {
            d = direction;
            if (d == facing) z = height;
        } else if (d == facing && !forced) {
            return false;
        }
    }
    QueueEntry e{};
    e.direction = uint8_t(d);
    e.facing = uint8_t(facing);
    e.sequence = g.nextSequence;
    e.confirmed = 0;
    e.running = Running(running);
    e.time = Now();
    e.z = int8_t(z);
    // The fall is measured from where this step starts: the player lags behind the steps
    // queued before it.
    e.falling = d == facing && start.z - z > 10;
    *out = e;
    return true;
}

void Push(const QueueEntry& e) {
    g.queue[g.count++] = e;
    g.nextSequence = NextOf(g.nextSequence);
}

void RemoveAt(int i) {
    std::copy(g.queue + i + 1, g.queue + g.count, g.queue + i);
    --g.count;
    if (i < g.started) --g.started;
}

// Entries whose animation is done leave from the head once the server confirmed them.
bool PopConfirmedHead() {
    bool removed = false;
    while (g.count > 0 && g.started > 0 && g.queue[0].confirmed) {
        RemoveAt(0);
        removed = true;
    }
    return removed;
}

// The step under way is dropped: the player stands at its cell again.
void StopStepping(CPlayerMobile& p) {
    bool placed = p.inDrawTable;
    p.RemoveFromDrawList();
    p.stepFramesLeft = 0;
    p.drawnOffsetX = p.drawnOffsetY = 0;
    if (placed) p.AddToDrawList();
}

// Out of the draw table, the view placed (unless it is there already: a reset keeps the
// view as it is), the player set there with no step under way (the caller puts it back
// into the table).
void PlaceAt(CPlayerMobile& p, int x, int y, int z, bool setView) {
    p.RemoveFromDrawList();
    if (setView) MapManager::SetView(x, y, z, 0);
    p.x = int16_t(x);
    p.y = int16_t(y);
    p.z = int16_t(z);
    p.stepFramesLeft = 0;
    p.drawnOffsetX = p.drawnOffsetY = 0;
    p.standing = 1;
}

void ClearState() {
    g.count = g.started = 0;
    g.nextSequence = 0;
    g.unacknowledged = 0;
    g.resyncPending = g.resyncSent = false;
    g.frame = 0;
    g.framesPerTile = 1;
}

void Resync() {
    if (!g.resyncSent) {
        ClientRequests::MoveResync();
        g.resyncSent = true;
    }
    g.resyncPending = true;
    g.count = g.started = 0;
    g.frame = 0;
    if (CPlayerMobile* p = Player()) {
        StopStepping(*p);
        Hooks().ViewFollowsPlayer(false);
    }
}

// The server confirmed the entry of this sequence (or it was a step the server made).
void Confirm(uint8_t sequence) {
    int i = 0;
    while (i < g.count && (g.queue[i].sequence != sequence || g.queue[i].confirmed)) ++i;
    if (i == g.count) {
        ZNReport::warning("Walk::HandleMoveAck: sequence %u is not waiting; asking the server to place the player.\n",
                          unsigned(sequence));
        Resync();
        return;
    }
    QueueEntry& e = g.queue[i];
    uint32_t latency = Now() - e.time;
    if (latency < 60000) g.latency = (int(latency) + g.latency) / 2;
    e.confirmed = 1;
    if (e.direction == e.facing) MapManager::MoveView(kDx[e.direction], kDy[e.direction], e.z);
    PopConfirmedHead();
}

void StopFollowing(CPlayerMobile& p) {
    if (!p.following) return;
    p.following = false;
    p.followSerial = 0;
    Hooks().OverheadText(p, "Stopped following.");
}

// ---- the step animation ---------------------------------------------------------------------

void SetStepOffset(CPlayerMobile& p, int d, int f, int n) {
    // The drawn offset is subtracted from the cell's foot point; the player moves ahead of
    // its cell, so its offset is the negative of the view's.
    p.drawnOffsetX = -22 * kStepPixels[d][0] * f / n;
    p.drawnOffsetY = -22 * kStepPixels[d][1] * f / n;
}

void Grunt(CPlayerMobile& p) {
    Hooks().OverheadText(p, "ouch!");
    int r = Random() % 5;
    Hooks().PlaySound((p.graphic & 1) ? 331 + r : 340 + r, p);
}

// The entry at the start index has played its frames: the step is made or the facing
// changes.
void FinishEntry(CPlayerMobile& p, uint32_t now) {
    const QueueEntry e = g.queue[g.started];
    const bool step = e.direction == e.facing;
    bool placed = p.inDrawTable;
    p.RemoveFromDrawList();
    if (step) {
        if (e.falling && p.z - e.z > 21 && PlayerMode(p) != Mode::Ghost) Grunt(p);
        p.x = int16_t(p.x + kDx[e.direction]);
        p.y = int16_t(p.y + kDy[e.direction]);
        p.z = e.z;
    }
    p.lightId = e.direction;
    p.stepFramesLeft = 0;
    p.drawnOffsetX = p.drawnOffsetY = 0;
    p.lastUpdate = int32_t(now);
    if (placed) p.AddToDrawList();
    ++g.started;
    g.frame = 0;
    if (PopConfirmedHead()) Hooks().CloseContainersOutOfReach();
    Hooks().ViewFollowsPlayer(step);
}

// Turns the player towards the last opponent while it stands in war mode.
void FaceOpponent(CPlayerMobile& p, uint32_t now) {
    if (!p.warMode || g.unacknowledged > 0 || now - g.lastRequest <= 3000) return;
    CMobile* m = CObjectManager::FindMobile(CObjectManager::lastCombatOpponent);
    if (!m || m == &p) return;
    int sx = (m->x > p.x) - (m->x < p.x), sy = (m->y > p.y) - (m->y < p.y);
    if (!sx && !sy) return;
    int d = 0;
    while (kDx[d] != sx || kDy[d] != sy) ++d;
    if (d != p.Direction()) WalkRequest(d + 1, -1, false);
}

}  // namespace

// ---- shared pieces ----------------------------------------------------------------------------

int StepFrames(uint16_t body, bool mounted, bool running, bool falling, int drop) {
    int walk = 4, run = 2;
    GetWorldHooks().StepValues(body, &walk, &run);
    int n;
    if (mounted)
        n = (running ? run : walk) / 2;
    else if (falling)
        n = walk + (drop / 11) * 2;
    else
        n = running ? run : walk;
    static bool reported = false;
    if (n <= 0) {
        if (!reported) platform::GetDialogs().MessageBox("MovesPerTile()==0", "UpdateMovement:", platform::BoxIcon::None);
        reported = true;
        n = 1;
    }
    return n;
}

bool StandingHeight(int x, int y, int z, int direction, int* height) {
    const CPlayerMobile* p = CObjectManager::player;
    Mode mode = p ? PlayerMode(*p) : Mode::Normal;
    return StandingHeightFor(MakeCell(x, y), z, direction & 7, mode, height);
}

int GetZVal(const int c[4], bool flat, int offset, int direction) {
    const int centre = flat ? (c[0] + c[2]) >> 1 : (c[1] + c[3]) >> 1;
    // A bad argument is a fault of the caller: reported once for each kind, and the centre
    // is the answer.
    static bool reported[2] = {false, false};
    const bool badOffset = offset < 0 || offset > 2;
    if (badOffset || direction < 0 || direction > 7) {
        if (!reported[badOffset]) {
            reported[badOffset] = true;
            ZNReport::warning("Walk::GetZVal: Someone tried to call GetZVal with %s (%d).\n",
                              badOffset ? "theOffset not between 0 and 2" : "theDir not between 0 and 7",
                              badOffset ? offset : direction);
        }
        return centre;
    }
    // Even directions are edges (the mean of two corners), odd ones corners.
    static constexpr int kFirst[8] = {0, 1, 1, 2, 2, 3, 3, 0};
    static constexpr int kSecond[8] = {1, 1, 2, 2, 3, 3, 0, 0};
    const int edge = (c[kFirst[direction]] + c[kSecond[direction]]) >> 1;
    if (offset == 0) return centre;
    if (offset == 2) return edge;
    return (centre + edge) >> 1;
}

void MaybeIdleAnimation(CMobile& m, uint32_t now) {
    if (m.action >= 0 || m.equipment[CMobile::kLayerMount] || now - uint32_t(m.lastUpdate) <= 15000) return;
    // Every mobile in existence, the player included, is on the mobile list.
    const int mobiles = CObjectManager::mobileList.count;
    if (mobiles > 20) return;
    const int r = Random() % (4 * mobiles + 120);
    if (r > 1) return;
    const int body = m.graphic;
    int action, frames, repeats = 1;
    bool repeat = false;
    switch (BodyClass::Of(Hooks().RemapBody(body))) {
        case 0:
            action = r == 0 ? 18 : 17;
            frames = 5;
            repeat = body == 21 && r == 0;
            break;
        case 1:
            action = r == 0 ? 4 : 3;
            frames = r == 0 ? 20 : 15;
            break;
        case 2:
            action = r == 0 && body != 5 ? 10 : 9;
            frames = r == 0 && body != 5 ? 3 : 5;
            break;
        default:
            action = r == 0 ? 6 : 5;
            frames = 5;
            repeat = r == 1;
            break;
    }
    m.lastUpdate = int32_t(now);
    m.StartAction(action, frames, repeats, false, repeat, 0);
}

// ---- the interface ----------------------------------------------------------------------------

void startup() {
    g = State{};
    g.random ^= Now();
}

void shutdown() { g = State{}; }

int WalkRequest(int screenDirection, int running, bool check) {
    CPlayerMobile* p = Player();
    if (!p || g.deathScreen || g.resyncPending || g.count >= kQueueSize || !ConnectionList::mainSocket) return 0;
    const int d = (screenDirection + 7) & 7;
    QueueEntry e;
    if (!MakeEntry(*p, d, running, check, false, &e)) return 0;
    const uint32_t key = TakeWalkKey(*p);
    if (!ClientRequests::Walk(uint8_t(e.direction | (e.running ? 0x80 : 0)), e.sequence, key)) return 0;
    Push(e);
    ++g.unacknowledged;
    g.lastRequest = e.time;
    Hooks().CloseBankWindow(*p);
    Hooks().CloseContainersOutOfReach();
    return 1;
}

int WalkTowards(int screenDirection, int running) {
    CPlayerMobile* p = Player();
    if (!p) return 0;
    StopFollowing(*p);
    if (g.resyncPending || g.started < g.count) return 0;
    return WalkRequest(screenDirection, running, true);
}

int WalkByKey(int screenDirection, uint32_t keyState) {
    CPlayerMobile* p = Player();
    if (!p) return 0;
    StopFollowing(*p);
    // The keyboard runs while always-run is on.
    const int running = Config::AlwaysRun ? 1 : 0;
    if ((keyState & (1u << 30)) && (g.resyncPending || g.started < g.count)) return 0;
    return WalkRequest(screenDirection, running, true);
}

void HandleMoveAck(uint8_t sequence, uint8_t notoriety) {
    if (CPlayerMobile* p = CObjectManager::player) p->SetNotoriety(notoriety);
    if (g.unacknowledged > 0) --g.unacknowledged;
    Confirm(sequence);
}

void HandleMoveReject(uint8_t, int x, int y, int z, uint8_t direction) {
    ClearState();
    CPlayerMobile* p = Player();
    if (!p) return;
    PlaceAt(*p, x, y, z, true);
    p->lightId = direction & 7;
    p->AddToDrawList();
    Hooks().ViewFollowsPlayer(true);
}

void HandleServerMove(uint8_t direction) {
    CPlayerMobile* p = Player();
    if (!p || g.resyncPending) return;
    if (g.count >= kQueueSize) Resync();
    QueueEntry e;
    if (!MakeEntry(*p, direction & 7, -1, true, true, &e)) return;
    Push(e);
    // A step the server made: nothing was sent, so nothing awaits its acknowledgement.
    Confirm(e.sequence);
}

void UpdatePlayerStep() {
    CPlayerMobile* p = Player();
    if (!p || g.deathScreen) return;
    const uint32_t now = Now();
    if (g.count == 0) {
        if (!p->standing) {
            p->standing = 1;
            if (p->inDrawTable) p->AddToDrawList();
        }
    } else {
        p->standing = 0;
    }
    if (g.started < g.count) {
        const QueueEntry& e = g.queue[g.started];
        if (p->following && !e.confirmed) return;
        const bool step = e.direction == e.facing;
        if (g.frame == 0) {
            const bool mounted = p->mounted || p->equipment[CMobile::kLayerMount];
            g.framesPerTile = step ? StepFrames(p->graphic, mounted, e.running, e.falling, p->z - e.z) : 1;
            p->running = e.running ? 0x80 : 0;
        }
        ++g.frame;
        if (!step || g.frame >= g.framesPerTile) {
            FinishEntry(*p, now);
            return;
        }
        bool placed = p->inDrawTable;
        p->RemoveFromDrawList();
        p->lightId = e.direction;
        p->stepFramesLeft = g.frame;
        p->stepFrames = g.framesPerTile;
        SetStepOffset(*p, e.direction, g.frame, g.framesPerTile);
        if (placed) p->AddToDrawList();
        Hooks().ViewFollowsPlayer(false);
        return;
    }
    MaybeIdleAnimation(*p, now);
    if (g.count == 0) FaceOpponent(*p, now);
}

void ResetWalk() {
    ClearState();
    if (CPlayerMobile* p = Player()) {
        MapPoint c = MapManager::Centre();
        PlaceAt(*p, c.x, c.y, c.z, false);
        p->AddToDrawList();
        Hooks().ViewFollowsPlayer(true);
    }
    Hooks().ResetWalk();
}

void SetDeathScreen(bool up) { g.deathScreen = up; }

int Unacknowledged() { return g.unacknowledged; }
bool ResyncPending() { return g.resyncPending; }
bool AllStarted() { return g.started >= g.count; }
bool CanQueue() { return !g.resyncPending && g.count < kQueueSize; }

int QueuedFacing() {
    if (g.count) return g.queue[g.count - 1].direction;
    const CPlayerMobile* p = CObjectManager::player;
    return p ? p->Direction() : 0;
}

void PredictedPosition(int* x, int* y, int* z) {
    Position p = Predicted();
    *x = p.x;
    *y = p.y;
    *z = p.z;
}

int Latency() { return g.latency; }

void SetWalkKeys(const uint32_t* keys, int count, bool replace) {
    CPlayerMobile* p = CObjectManager::player;
    if (!p || !keys || count < 0) return;
    if (replace) {
        for (int i = 0; i < 5; ++i) p->walkKeys[i] = i < count ? keys[i] : 0;
        return;
    }
    for (int k = 0; k < count; ++k)
        for (uint32_t& slot : p->walkKeys)
            if (!slot) {
                slot = keys[k];
                break;
            }
}

const QueueEntry* Queue(int* count, int* started) {
    *count = g.count;
    *started = g.started;
    return g.queue;
}

uint8_t NextSequence() { return g.nextSequence; }

void StepProgress(int* frame, int* framesPerTile) {
    *frame = g.frame;
    *framesPerTile = g.framesPerTile;
}

}  // namespace Walk
