// Mobiles and the player: foot point and bounds, the cell rules of the draw table, hiding
// under cover, equipment release, and the body class table.
#include "world/Mobile.h"

#include <algorithm>
#include <array>

#include "data/TileData.h"
#include "world/DrawTable.h"
#include "world/Effects.h"
#include "world/ObjectManager.h"

// Unlike items, a mobile has no substitute hue, so its drawn hue is just its own hue.
CMobile::CMobile(uint32_t s, uint16_t body, uint8_t increment) : CContainerObj(s, body, increment) {
    // A body is drawn from its animation, not through the item art substitution.
    drawGraphic = body;
    substituteHue = 0;
    drawHue = hue;
    // Joined here and left in the destructor, so a mobile is on the mobile list for its whole
    // lifetime.
    CObjectManager::mobileList.Append(this);
}

CMobile::~CMobile() { CObjectManager::mobileList.Unlink(this); }

// Equipment and effects go first because CContainerObj::Release ends by deleting this object; it
// also releases the contents and the big-mob bands.
void CMobile::Release() {
    ReleaseLayers(0, kLayers - 1);
    Effects::DestroyEffectsOf(*this);
    CContainerObj::Release();
}

void CMobile::ReleaseLayers(int first, int last) {
    // The bound on kLayers holds even when last is larger, so ReleaseLayers(0, 99) stops at layer
    // 29.
    for (int layer = first; layer <= last && layer < kLayers; ++layer)
        if (CDynamicObj* item = equipment[layer]) CObjectManager::ReleaseObject(item);
}

// Each z unit lifts the foot 4 pixels. For example, a column key of 10, a diagonal sum of 30, z 0
// and no drawn offset give (221, 680); z 5 gives ay 660.
void CMobile::AnchorPoint(int* ax, int* ay) const {
    *ax = DrawMapThingie::ColumnKey(x, y) * 22 - drawnOffsetX + 1;
    *ay = DrawMapThingie::DiagonalSum(x, y) * 22 - 4 * z - drawnOffsetY + 20;
}

void CMobile::ComputeBounds() {
    int ax, ay;
    AnchorPoint(&ax, &ay);
    ScreenRect rel;
    // Without a frame the mobile covers a tile-wide box standing on its foot point.
    if (!GetDrawHost().AnimFrameBounds(*this, &rel)) rel = {-22, -60, 22, 4};
    bounds = {ax + rel.left, ay + rel.top, ax + rel.right, ay + rel.bottom};
    // Kept for AddToDrawList, which hangs the big-mob bands from this foot line.
    anchorY = ay;
    int v = bounds.right + 22 - ax;
    // Counts the 44-pixel cells the right edge reaches past the foot cell: a right edge of 22
    // gives v 44 and offset 0, and 70 gives v 92 and offset 2.
    cellOffset = v > 44 ? v / 44 : 0;
}

void CMobile::AddToDrawList() {
    // With a height, the mobile sorts one above flat items at its z. The bands use anchorY from
    // the last ComputeBounds.
    InsertWithKey(z + (GetHeight() > 0 ? 1 : 0));
    if (graphic < 400) PlaceBigMobComponents(anchorY);
}

void CMobile::RemoveFromDrawList() {
    // The bands are removed before the mobile leaves its cell, and only while it is in the table.
    if (!inDrawTable) return;
    RemoveBigMobComponents();
    UnlinkFromTable("CMobile::RemoveFromDrawList()");
}

bool CMobile::IsHidden() const {
    if (!inDrawTable) return true;
    if (z >= DrawMapThingie::ceiling) return true;
    // Land anywhere earlier in the mobile's cell that rises above the cut height hides it.
    if (DrawMapThingie::terrainCut)
        for (const CDrawItem* n = cellPrev; n; n = n->cellPrev)
            if (n->IsLand() && n->z > DrawMapThingie::cutHeight) return true;
    // Covered: each of five cells around and behind the foot holds a roof or surface at
    // least 20 above it.
    static constexpr int kCover[5][2] = {{0, 0}, {1, 1}, {1, 0}, {0, 1}, {2, 2}};
    // One uncovered cell is enough to show the mobile. At z 0, a roof at z 20 in all five cells
    // hides it, and a roof at z 19 in any one of them leaves it shown.
    for (const auto& d : kCover) {
        bool covered = false;
        for (const CDrawItem* n = DrawMapThingie::Head(x + d[0], y + d[1]); n && !covered; n = n->cellNext) {
            if (n->IsMobile() || n->IsLand() || n->IsBigMobComponent()) continue;
            if (n->z < z + 20) continue;
            if (!(n->GetTileFlags() & (TileFlag::Roof | TileFlag::Surface))) continue;
            // An item that is itself hidden (for example a roof under a ceiling) gives no cover.
            if (n->IsHidden()) continue;
            covered = true;
        }
        if (!covered) return false;
    }
    return true;
}

void CMobile::GetScreenCentre(int* cx, int* cy) const {
    int ax, ay;
    AnchorPoint(&ax, &ay);
    *cx = ax;
    *cy = (bounds.top + ay) / 2;
}

void CMobile::GetDrawnOffset(int* dx, int* dy) const {
    *dx = drawnOffsetX;
    *dy = drawnOffsetY;
}

int CMobile::GetAnimationType() const { return BodyClass::Of(graphic); }

namespace {
// The free-running counter of the walking and standing cycles wraps at a common multiple of
// every cycle length (periods of 1 to 10 frames), so that wrapping never makes a cycle jump.
constexpr int32_t kCycleWrap = 2520;
}  // namespace

// Frames 0 becomes 1, and negative repeats or delay become 0. Resetting both counters makes the
// action start at its first frame after the next delay.
void CMobile::StartAction(int newAction, int frames, int repeats, bool reverse, bool repeat, int delay) {
    action = newAction;
    actionFrames = std::max(1, frames);
    actionRepeats = std::max(0, repeats);
    actionReverse = reverse;
    actionRepeat = repeat;
    actionDelay = std::max(0, delay);
    actionDelayCount = 0;
    frameCounter = 0;
    if (inDrawTable) AddToDrawList();
}

int CMobile::ActionFrame() const {
    if (action < 0) return 0;
    // With reverse and 5 frames, counter 0 shows frame 4 and counter 4 shows frame 0.
    return actionReverse ? std::max(0, actionFrames - 1 - frameCounter) : frameCounter;
}

void CMobile::UpdateAnimation() {
    DrawHost& host = GetDrawHost();
    // The frame key from before the step, compared after it to decide whether a redraw is needed.
    const uint64_t shown = inDrawTable ? host.AnimFrameKey(*this) : 0;
    if (action >= 0) {
        // With delay 2, calls 1 and 2 return here and call 3 advances a frame, so each frame lasts
        // three ticks.
        if (++actionDelayCount <= actionDelay) return;
        actionDelayCount = 0;
        if (++frameCounter >= std::max(1, int(actionFrames))) {
            frameCounter = 0;
            // Repeat with repeats 2 plays the action three times in all; without repeat it plays
            // once.
            if (actionRepeat && actionRepeats > 0) {
                --actionRepeats;
            } else {
                // The action is over: the walking or standing cycle starts again at its
                // first frame.
                action = -1;
            }
        }
    } else {
        frameCounter = (frameCounter + 1) % kCycleWrap;
    }
    if (inDrawTable && host.AnimFrameKey(*this) != shown) AddToDrawList();
    GetWorldHooks().AnimationStepped(*this);
}

void CMobile::Teleport(int nx, int ny, int nz, uint16_t body, uint8_t direction, uint16_t wireHue, uint8_t flags) {
    // Whether it was in the table is taken before RemoveFromDrawList clears it.
    bool placed = inDrawTable;
    RemoveFromDrawList();
    x = int16_t(nx);
    y = int16_t(ny);
    z = int16_t(nz);
    graphic = drawGraphic = body;
    // The running bit is 0x80 of the direction byte, and the low three bits become the facing that
    // Direction() reads back.
    running = direction & 0x80;
    lightId = direction & 7;
    SetHue(wireHue);
    serverFlags = flags;
    // Moves queued and the step in progress belong to the old position, so they are dropped.
    queuedMoves = 0;
    stepFramesLeft = 0;
    drawnOffsetX = drawnOffsetY = 0;
    standing = 1;
    if (placed || !unplaced) AddToDrawList();
}

CPlayerMobile::CPlayerMobile(uint32_t s, uint16_t body, uint8_t increment) : CMobile(s, body, increment) {}

// ---- body classes ---------------------------------------------------------------------------

namespace {
struct Range {
    int16_t first, last;
    int8_t cls;
};
// clang-format off
constexpr Range kBodyClasses[] = {
    {1, 4, 0}, {7, 22, 0}, {24, 24, 0}, {26, 26, 0}, {28, 28, 0}, {30, 31, 0}, {33, 33, 0}, {35, 36, 0},
    {38, 51, 0}, {53, 62, 0}, {66, 80, 0}, {82, 87, 0}, {89, 94, 0}, {96, 96, 0}, {101, 104, 0},
    {106, 113, 0}, {123, 126, 0}, {128, 132, 0}, {135, 143, 0}, {146, 149, 0}, {152, 155, 0},
    {157, 166, 0}, {168, 168, 0}, {206, 206, 0}, {215, 215, 0}, {574, 574, 0},
    {144, 145, 1}, {150, 151, 1},
    {5, 6, 2}, {23, 23, 2}, {25, 25, 2}, {27, 27, 2}, {29, 29, 2}, {34, 34, 2}, {37, 37, 2}, {52, 52, 2},
    {63, 65, 2}, {81, 81, 2}, {88, 88, 2}, {97, 100, 2}, {114, 122, 2}, {127, 127, 2}, {133, 134, 2},
    {167, 167, 2}, {170, 171, 2}, {200, 205, 2}, {207, 214, 2}, {216, 221, 2}, {223, 223, 2},
    {225, 226, 2}, {228, 228, 2}, {231, 234, 2}, {237, 238, 2}, {290, 292, 2},
    {400, 401, 3}, {987, 988, 3}, {990, 991, 3}, {994, 994, 3},
};
// clang-format on

std::array<uint8_t, 2000> BuildTable() {
    std::array<uint8_t, 2000> t;
    // Every body not listed falls into class 4. A later range would overwrite an earlier one where
    // they overlap.
    t.fill(4);
    for (const Range& r : kBodyClasses)
        for (int b = r.first; b <= r.last; ++b) t[size_t(b)] = uint8_t(r.cls);
    return t;
}
}  // namespace

int BodyClass::Of(int body) {
    // Built once, on the first call.
    static const std::array<uint8_t, 2000> table = BuildTable();
    if (body < 0 || body >= int(table.size())) return 4;
    return table[size_t(body)];
}
