// The draw node base, land tiles and big-mob pieces: insertion into and removal from the
// draw table, bounds and hiding rules.
#include "world/DrawItem.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "core/MemoryManager.h"
#include "core/ZNReport.h"
#include "data/MapManager.h"
#include "world/DrawTable.h"
#include "world/Mobile.h"
#include "world/ObjectManager.h"

constinit ObjectPool CLandTile::pool("CLandTile", sizeof(CLandTile), 128);
constinit ObjectPool CStretchedLandTile::pool("CStretchedLandTile", sizeof(CStretchedLandTile), 128);

// ---- CDrawItem ------------------------------------------------------------------------------

CDrawItem::~CDrawItem() {
    // A node must leave the table before it dies; a forgotten one is taken out here so
    // that no cell keeps a dangling head.
    if (inDrawTable) {
        int cx, cy;
        DrawCell(&cx, &cy);
        DrawMapThingie::Unlink(this, cx, cy, "CDrawItem::~CDrawItem()");
    }
    validationWord = 0;
}

void CDrawItem::Release() {
    RemoveFromDrawList();
    delete this;
}

void CDrawItem::Draw(const ScreenRect& clip) { GetDrawHost().DrawItem(*this, clip); }

void CDrawItem::ComputeBounds() { bounds = DrawMapThingie::LandBox(x, y, z); }

void CDrawItem::AddToDrawList() { InsertWithKey(z); }

void CDrawItem::RemoveFromDrawList() {
    if (inDrawTable) UnlinkFromTable("CDrawItem::RemoveFromDrawList()");
}

namespace {

// The stepping rule of mobiles: a mobile between two cells is linked in the cell it steps
// into for the directions that would otherwise draw it under that cell.
[[gnu::noinline]] void StepShift(const CMobile& m, bool player, int* cx, int* cy) {
    int d = m.Direction();
    if (player) {
        if (m.stepFramesLeft != 0) {
            if (d == 1 || d == 2) *cx += 1;
            else if (d == 3) *cx += 1, *cy += 1;
            else if (d == 4 || d == 5) *cy += 1;
        }
    } else if (m.stepFramesLeft > 0) {
        if (d == 0 || d == 1) *cy += 1;
        else if (d == 5 || d == 6) *cx += 1;
        else if (d == 7) *cx += 1, *cy += 1;
    }
}

// The table cell of a node: its own cell, moved by the stepping rule of mobiles and the cell
// shift of big objects. Written for the node's class so that, for the final land classes,
// the class questions are answered at compile time: the view's land goes in and out by the
// thousand as the player walks.
template <class Node>
void CellOf(const Node& node, int* cellX, int* cellY) {
    *cellX = node.x;
    *cellY = node.y;
    if (node.IsMobile())
        StepShift(static_cast<const CMobile&>(static_cast<const CDrawItem&>(node)), node.IsPlayer(), cellX, cellY);
    if (node.IsContainer()) {
        int k = static_cast<const CContainerObj&>(static_cast<const CDrawItem&>(node)).cellOffset;
        *cellX += k;
        *cellY -= k;
    }
}

// The insertion steps shared by every class: out of the table if in it, store the keys,
// compute the bounds (first: the cell shift of big objects comes from them), link by the
// sort walk, dirty the bounds unless hidden.
template <class Node>
void Insert(Node& node, int sortKey) {
    if (node.inDrawTable) node.RemoveFromDrawList();
    node.sortZ = sortKey;
    node.diagonalSum = DrawMapThingie::DiagonalSum(node.x, node.y);
    node.columnKey = DrawMapThingie::ColumnKey(node.x, node.y);
    node.ComputeBounds();
    int cx, cy;
    CellOf(node, &cx, &cy);
    DrawMapThingie::LinkSorted(&node, cx, cy, node.IsLand());
    if (!node.IsHidden()) DrawMapThingie::Dirty(node);
}

}  // namespace

void CDrawItem::DrawCell(int* cellX, int* cellY) const { CellOf(*this, cellX, cellY); }

void CDrawItem::InsertWithKey(int sortKey) { Insert(*this, sortKey); }

void CDrawItem::UnlinkFromTable(const char* who) {
    if (!IsHidden()) DrawMapThingie::Dirty(*this);
    // Only a node without a predecessor is a cell head, and only a head needs its cell.
    int cx = 0, cy = 0;
    if (!cellPrev) DrawCell(&cx, &cy);
    DrawMapThingie::Unlink(this, cx, cy, who);
}

bool CDrawItem::IsWithinRange(int range, int px, int py) const {
    // Around a centre in the wrapping part, an object beyond the wrap line stands where the
    // view reads that cell wrapped: it is measured there.
    int ox = x;
    if (px < MapManager::wrapWidth() && ox >= MapManager::wrapWidth()) ox -= MapManager::wrapWidth();
    return MapManager::DistanceTo(MapPoint{ox, y, z}, px, py) <= range;
}

bool CDrawItem::IsWithinViewRange(int range) const {
    MapPoint c = MapManager::Centre();
    return IsWithinRange(range, c.x, c.y);
}

bool CDrawItem::IsInView() const {
    CPlayerMobile* p = CObjectManager::player;
    return IsWithinViewRange(p ? p->viewRange : 18);
}

// ---- land -----------------------------------------------------------------------------------

CLandTile::~CLandTile() = default;

void CLandTile::Release() {
    RemoveFromDrawList();
    delete this;
}

void CLandTile::Draw(const ScreenRect& clip) { GetDrawHost().DrawItem(*this, clip); }

void CLandTile::ComputeBounds() { bounds = DrawMapThingie::LandBox(x, y, z); }

void CLandTile::AddToDrawList() { Insert(*this, z - 1); }

bool CLandTile::IsHidden() const {
    if (!inDrawTable) return true;
    return DrawMapThingie::terrainCut && z > DrawMapThingie::cutHeight;
}

namespace {

// The level of a vertex normal (nx, ny, nz): normalised to length 256 (each component cut
// toward zero), then weighted 100, -30 and 23 and divided by 1000, held to 0-15.
int32_t LevelOfNormal(int32_t nx, int32_t ny, int32_t nz) {
    // The height component is never 0, so the length is not either.
    const double f = 256.0 / std::sqrt(double(nx) * nx + double(ny) * ny + double(nz) * nz);
    const int32_t x = int32_t(nx * f), y = int32_t(ny * f), z = int32_t(nz * f);
    return std::clamp((100 * x - 30 * y + 23 * z) / 1000, 0, 15);
}

// A corner's normal is (22 sx, 22 sy, 968), sx and sy the sums of the four cells' corner
// differences; the levels of the gentle slopes, which are nearly all of them, are worked
// out once.
constexpr int kTableReach = 63;
struct LevelTable {
    int8_t level[2 * kTableReach + 1][2 * kTableReach + 1];
    LevelTable() {
        for (int sy = -kTableReach; sy <= kTableReach; ++sy)
            for (int sx = -kTableReach; sx <= kTableReach; ++sx)
                level[sy + kTableReach][sx + kTableReach] = int8_t(LevelOfNormal(22 * sx, 22 * sy, 968));
    }
};

const LevelTable kLevels;

int32_t CornerLevel(int sx, int sy) {
    if (unsigned(sx + kTableReach) <= 2u * kTableReach && unsigned(sy + kTableReach) <= 2u * kTableReach)
        return kLevels.level[sy + kTableReach][sx + kTableReach];
    return LevelOfNormal(22 * sx, 22 * sy, 968);
}

}  // namespace

CStretchedLandTile::~CStretchedLandTile() = default;

void CStretchedLandTile::Init(uint16_t id, int nx, int ny, const int8_t c[4]) {
    int8_t cells[3][3][4];
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            const std::array<int8_t, 4> a = MapManager::GetCornerZ(nx + i, ny + j);
            std::copy(a.begin(), a.end(), cells[j + 1][i + 1]);
        }
    ComputeLevels(cells, levels);
    Setup(id, nx, ny, c);
}

void CStretchedLandTile::Init(uint16_t id, int nx, int ny, const int8_t c[4], const int8_t area[4][4],
                              uint16_t inside) {
    // The corners of cell (x + i, y + j) are the points (i, j), (i + 1, j), (i + 1, j + 1),
    // (i, j + 1) of the area (0 off the map); a cell off the map has all four at 0, so its
    // slopes are 0. The slopes come straight from the points, without a copy of the cells.
    int sx[3][3], sy[3][3];
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const int on = -int((inside >> (4 * j + i)) & 1u);  // all ones for a cell on the map
            sx[j][i] = (area[j + 1][i] - area[j][i + 1]) & on;
            sy[j][i] = (area[j][i] - area[j + 1][i + 1]) & on;
        }
    LevelsFromSlopes(sx, sy, levels);
    Setup(id, nx, ny, c);
}

void CStretchedLandTile::Setup(uint16_t id, int nx, int ny, const int8_t c[4]) {
    tileId = id;
    for (int i = 0; i < 4; ++i) corners[i] = c[i];
    x = int16_t(nx);
    y = int16_t(ny);
    z = int16_t((c[0] + c[1] + c[2] + c[3]) >> 2);
    backFacing = c[2] >= c[0] + 11;

    // Split along the diagonal whose corners differ least (ties along 0-2); each triangle
    // keeps its highest corner, the earlier candidate winning on equal heights.
    const auto higher = [c](int a, int b) { return c[b] > c[a] ? b : a; };
    if (std::abs(c[0] - c[2]) <= std::abs(c[1] - c[3])) {
        const uint8_t t[2][3] = {{0, 1, 2}, {2, 3, 0}};
        std::copy(&t[0][0], &t[0][0] + 6, &triangles[0][0]);
        highest[0] = higher(higher(0, 1), 2);
        highest[1] = higher(higher(2, 3), 0);
    } else {
        const uint8_t t[2][3] = {{0, 1, 3}, {1, 2, 3}};
        std::copy(&t[0][0], &t[0][0] + 6, &triangles[0][0]);
        highest[0] = higher(higher(0, 1), 3);
        highest[1] = higher(higher(2, 3), 1);
    }
}


void CStretchedLandTile::ComputeLevels(const int8_t cells[3][3][4], int32_t levels[4]) {
    int sx[3][3], sy[3][3];
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const int8_t* a = cells[j][i];
            sx[j][i] = a[3] - a[1];
            sy[j][i] = a[0] - a[2];
        }
    LevelsFromSlopes(sx, sy, levels);
}

void CStretchedLandTile::LevelsFromSlopes(const int sx[3][3], const int sy[3][3], int32_t levels[4]) {
    // The normal of a cell is (88 (a3 - a1), 88 (a0 - a2), 968) in screen-x, screen-y and
    // height, the mean of its two triangles' normals whichever way it is split. A corner
    // adds the normals of the four cells around it and shifts each sum right by 2: exactly
    // (22 sx, 22 sy, 968) with sx and sy the sums of the differences. The four cells around
    // corner k: the 2 x 2 block whose top-left is (0, 0), (1, 0), (1, 1), (0, 1).
    static const int kBlock[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
        const int i = kBlock[k][0], j = kBlock[k][1];
        levels[k] = CornerLevel(sx[j][i] + sx[j][i + 1] + sx[j + 1][i] + sx[j + 1][i + 1],
                                sy[j][i] + sy[j][i + 1] + sy[j + 1][i] + sy[j + 1][i + 1]);
    }
}

void CStretchedLandTile::Release() {
    RemoveFromDrawList();
    delete this;
}

void CStretchedLandTile::Draw(const ScreenRect& clip) { GetDrawHost().DrawItem(*this, clip); }

void CStretchedLandTile::ComputeBounds() {
    int base = DrawMapThingie::DiagonalSum(x, y) * 22;
    int y0 = base - 4 * corners[0], y1 = base - 4 * corners[1] + 22, y2 = base - 4 * corners[2] + 44,
        y3 = base - 4 * corners[3] + 22;
    bounds.left = DrawMapThingie::ColumnKey(x, y) * 22 - 22;
    bounds.right = bounds.left + 44;
    bounds.top = std::min(std::min(y0, y1), std::min(y2, y3));
    bounds.bottom = std::max(std::max(y0, y1), std::max(y2, y3));
}

void CStretchedLandTile::AddToDrawList() { Insert(*this, GetTopZ() - 1); }

// The tile is split along the diagonal whose corners differ least; its top height is the
// mean of that pair.
int CStretchedLandTile::GetTopZ() const {
    // Both means computed and one chosen: the choice follows the ground, which no branch
    // predictor learns. The halving is an arithmetic shift: an odd negative sum rounds down.
    int mean02 = (corners[0] + corners[2]) >> 1, mean13 = (corners[1] + corners[3]) >> 1;
    return std::abs(corners[0] - corners[2]) <= std::abs(corners[1] - corners[3]) ? mean02 : mean13;
}

int CStretchedLandTile::GetLowZ() const { return *std::min_element(corners, corners + 4); }

int CStretchedLandTile::GetZAt(int d) const {
    const int8_t* c = corners;
    switch (d & 7) {
        case 0: return (c[0] + c[1]) / 2;
        case 1: return c[1];
        case 2: return (c[1] + c[2]) / 2;
        case 3: return c[2];
        case 4: return (c[2] + c[3]) / 2;
        case 5: return c[3];
        case 6: return (c[3] + c[0]) / 2;
        default: return c[0];
    }
}

bool CStretchedLandTile::IsHidden() const {
    if (!inDrawTable) return true;
    if (!DrawMapThingie::terrainCut) return false;
    // Each triangle is cut away by its highest corner.
    return corners[highest[0]] > DrawMapThingie::cutHeight && corners[highest[1]] > DrawMapThingie::cutHeight;
}

// ---- big-mob pieces -------------------------------------------------------------------------

CBigMobComponent::CBigMobComponent(CContainerObj* o, int b, int top, int bottom)
    : clipTop(top), clipBottom(bottom), band(b), owner(o) {
    if (!owner) ZNReport::fatal("CBigMobComponent::CBigMobComponent: myOwner == NULL\n");
    int k = owner->cellOffset;
    x = int16_t(owner->x + band + k);
    y = int16_t(owner->y + band - k);
    z = owner->z;
}

CBigMobComponent::~CBigMobComponent() = default;

void CBigMobComponent::Release() {
    RemoveFromDrawList();
    if (prev)
        prev->next = next;
    else if (owner && owner->bigMobPieces == this)
        owner->bigMobPieces = next;
    if (next) next->prev = prev;
    delete this;
}

void CBigMobComponent::Draw(const ScreenRect& clip) { GetDrawHost().DrawItem(*this, clip); }

void CBigMobComponent::ComputeBounds() {
    bounds = owner->bounds;
    bounds.top = std::max(bounds.top, int(clipTop));
    bounds.bottom = std::min(bounds.bottom, int(clipBottom));
}

void CBigMobComponent::AddToDrawList() { InsertWithKey(owner->sortZ); }

void CBigMobComponent::RemoveFromDrawList() {
    if (inDrawTable) UnlinkFromTable("CDrawItem::RemoveFromDrawList()");
}

bool CBigMobComponent::IsHidden() const { return !inDrawTable || owner->IsHidden(); }
