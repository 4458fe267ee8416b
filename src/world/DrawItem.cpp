// The draw node base, land tiles and big-mob pieces: insertion into and removal from the
// draw table, bounds and hiding rules.
#include "world/DrawItem.h"

#include <algorithm>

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

CStretchedLandTile::~CStretchedLandTile() = default;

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
    // The two triangles share the split diagonal; each is hidden by its highest corner.
    bool split02 = std::abs(corners[0] - corners[2]) <= std::abs(corners[1] - corners[3]);
    int a, b;
    if (split02) {
        a = std::max({corners[0], corners[1], corners[2]});
        b = std::max({corners[0], corners[2], corners[3]});
    } else {
        a = std::max({corners[1], corners[2], corners[3]});
        b = std::max({corners[1], corners[3], corners[0]});
    }
    return a > DrawMapThingie::cutHeight && b > DrawMapThingie::cutHeight;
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
