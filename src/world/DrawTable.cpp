// The draw table: sorted cell lists, the window of cells around the player, the visible
// cell order and picking.
#include "world/DrawTable.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/MemoryManager.h"
#include "core/ZNReport.h"
#include "data/MapManager.h"
#include "world/Mobile.h"
#include "world/ObjectManager.h"

void DrawMapThingie::ClearDrawTable() {
    std::memset(table, 0, sizeof(table));
    cornerX = cornerY = 0;
    lastCentreX = lastCentreY = -128;
}

CDrawItem* DrawMapThingie::CellTail(int x, int y) {
    CDrawItem* n = Head(x, y);
    while (n && n->cellNext) n = n->cellNext;
    return n;
}

namespace {

// The sort walk of a cell whose head the node does not go before.
[[gnu::noinline]] void LinkByWalk(CDrawItem* node, CDrawItem*& head, bool land) {
    CDrawItem* prev = nullptr;
    CDrawItem* n = head;
    while (n) {
        if (node->sortZ < n->sortZ || (node->sortZ == n->sortZ && land && !n->IsLand())) break;
        prev = n;
        n = n->cellNext;
    }
    node->cellPrev = prev;
    node->cellNext = n;
    if (n) n->cellPrev = node;
    if (prev)
        prev->cellNext = node;
    else
        head = node;
}

}  // namespace

void DrawMapThingie::LinkSorted(CDrawItem* node, int cellX, int cellY, bool land) {
    CDrawItem*& head = Head(cellX, cellY);
    CDrawItem* n = head;
    node->inDrawTable = 1;
    // The common case without the walk: an empty cell, or a node going below everything in
    // it (land, under the statics of its cell).
    if (n && node->sortZ >= n->sortZ) {
        LinkByWalk(node, head, land);
        return;
    }
    node->cellPrev = nullptr;
    node->cellNext = n;
    if (n) n->cellPrev = node;
    head = node;
}

bool DrawMapThingie::Unlink(CDrawItem* node, int cellX, int cellY, const char* who) {
    bool ok = true;
    if (node->cellNext) node->cellNext->cellPrev = node->cellPrev;
    if (node->cellPrev) {
        node->cellPrev->cellNext = node->cellNext;
    } else {
        CDrawItem*& head = Head(cellX, cellY);
        if (head == node) {
            head = node->cellNext;
        } else {
            ZNReport::error(
                "%s: code would have asserted because 'DrawMapThingie::table[locY][locX] == this' evaluates to 0. "
                "repairing the table.\n",
                who);
            for (auto& row : table)
                for (CDrawItem*& h : row)
                    if (h == node) h = node->cellNext;
            ok = false;
        }
    }
    node->inDrawTable = 0;
    node->cellNext = node->cellPrev = nullptr;
    return ok;
}

namespace {

// The validation word read in place; a bad node goes through the memory manager for its
// report line.
inline bool ValidNode(CDrawItem* n, const char* file, int line) {
    if (reinterpret_cast<uintptr_t>(n) != MemoryManager::FREED_POINTER_PATTERN &&
        n->validationWord == MemoryManager::VALID_OBJECT_BIT_PATTERN)
        return true;
    return MemoryManager::validateRawPointer(n, &n->validationWord, file, line);
}

}  // namespace

void DrawMapThingie::EmptyCell(int tableX, int tableY) {
    CDrawItem*& head = table[tableY & kMask][tableX & kMask];
    // Land at the head of the cell, the usual case, goes first without the general search;
    // the search below takes what is left (and reports a bad node).
    while (CDrawItem* n = head) {
        if (reinterpret_cast<uintptr_t>(n) == MemoryManager::FREED_POINTER_PATTERN ||
            n->validationWord != MemoryManager::VALID_OBJECT_BIT_PATTERN || !n->IsLand())
            break;
        head = n->cellNext;
        if (head) head->cellPrev = nullptr;
        n->cellNext = n->cellPrev = nullptr;
        n->inDrawTable = 0;
        n->Release();
    }
    if (head) EmptyCellSearch(head, tableX, tableY);
}

void DrawMapThingie::EmptyCellSearch(CDrawItem*& head, int tableX, int tableY) {
    bool reinsertPlayer = false;
    CPlayerMobile* player = nullptr;
    // Each pass takes out the first purgeable node. After a server object the next pass
    // starts again from the head: deleting it may take other nodes of the same cell with it
    // (pieces of a big mobile). Land takes nothing with it, so after land the search goes on
    // where it stood.
    CDrawItem* from = head;
    for (;;) {
        CDrawItem* n = from;
        bool land = false;
        while (n) {
            if (!ValidNode(n, __FILE__, __LINE__)) {
                ZNReport::error(
                    "DrawMapThingie::EmptyCell: either pointer 'pItem' is not valid, or the data it points to is not "
                    "valid. emptying the cell.\n");
                head = nullptr;
                n = nullptr;
                break;
            }
            // Land is never a big-mob piece.
            land = n->IsLand();
            if (land || (n->IsTransient() && !n->IsBigMobComponent())) break;
            n = n->cellNext;
        }
        if (!n) break;
        // Pieces of a big mobile go with their owner, before it leaves the table.
        if (!land && n->IsContainer()) static_cast<CContainerObj*>(n)->RemoveBigMobComponents();
        CDrawItem* prev = n->cellPrev;
        if (n->cellNext) n->cellNext->cellPrev = prev;
        if (prev)
            prev->cellNext = n->cellNext;
        else
            head = n->cellNext;
        n->cellNext = n->cellPrev = nullptr;
        n->inDrawTable = 0;
        if (land) {
            n->Release();
            from = prev ? prev->cellNext : head;
            continue;
        }
        from = head;
        if (n->IsPlayer()) {
            reinsertPlayer = true;
            player = static_cast<CPlayerMobile*>(n);
            GetDrawHost().RedrawAll();
            continue;
        }
        if (n->IsMobile() && CObjectManager::IsPartyMember(static_cast<CMobile*>(n)->serial)) continue;
        // Transient objects are server objects; land and effects release themselves.
        if (n->IsObj())
            CObjectManager::ReleaseObject(static_cast<CDynamicObj*>(n));
        else
            n->Release();
    }
    if (reinsertPlayer) player->AddToDrawList();
}

void DrawMapThingie::FollowWindow(int centreX, int centreY) {
    int a = centreX - 32, b = centreY - 32;
    int c = cornerX, d = cornerY;
    lastCentreX = centreX;
    lastCentreY = centreY;
    if (a == c && b == d) return;
    int W = MapManager::mapWidth(), H = MapManager::mapHeight();
    if (c + 32 < W) {
        if (c >= W - 64 && a < 0) c -= W;
        if (c < 0 && a > W - 64) c += W;
    }
    if (d + 32 < H) {
        if (d >= H - 64 && b < 0) d -= H;
        if (d < 0 && b > H - 64) d += H;
    }
    // Most cells of a line leaving the window hold nothing (the view is narrower than the
    // table): those are passed over here.
    auto empty = [](int col, int row) {
        if (table[row & kMask][col & kMask]) EmptyCell(col, row);
    };
    if (std::abs(a - c) >= kCells || std::abs(b - d) >= kCells) {
        for (int ty = 0; ty < kCells; ++ty)
            for (int tx = 0; tx < kCells; ++tx) empty(tx, ty);
    } else {
        int from = a > c ? c : a, to = a > c ? a : c;
        for (int col = from; col < to; ++col)
            for (int row = 0; row < kCells; ++row) empty(col, row);
        from = b > d ? d : b;
        to = b > d ? b : d;
        for (int row = from; row < to; ++row)
            for (int col = 0; col < kCells; ++col) empty(col, row);
    }
    cornerX = a;
    cornerY = b;
}

const DrawMapThingie::WindowCell* DrawMapThingie::VisibleCells() {
    static WindowCell cells[kVisibleCells];
    static bool built = false;
    if (!built) {
        int n = 0;
        for (int sum = 0; sum <= 126; ++sum)
            for (int u = 0; u < kCells; ++u) {
                int v = sum - u;
                if (v < 0 || v >= kCells) continue;
                if (std::abs(u - v) < 30 && sum > 30 && sum < 98 && n < kVisibleCells)
                    cells[n++] = {uint8_t(u), uint8_t(v)};
            }
        built = true;
    }
    return cells;
}

CDrawItem* DrawMapThingie::VisibleCellHead(int i) {
    if (i < 0 || i >= kVisibleCells) return nullptr;
    const WindowCell& c = VisibleCells()[i];
    return Head(cornerX + c.u, cornerY + c.v);
}

ScreenRect DrawMapThingie::LandBox(int x, int y, int z) {
    ScreenRect r;
    r.left = ColumnKey(x, y) * 22 - 22;
    r.top = DiagonalSum(x, y) * 22 - 4 * z;
    r.right = r.left + 44;
    r.bottom = r.top + 44;
    return r;
}

namespace {
bool NeverPicked(const CDrawItem& n) {
    if (!n.IsObj() || n.IsMobile()) return false;
    int g = static_cast<const CObj&>(n).graphic;
    return g == 1 || (g >= 8600 && g <= 8610);
}
}  // namespace

CDrawItem* DrawMapThingie::HitTest(int wx, int wy, bool ignoreLand) {
    DrawHost& host = GetDrawHost();
    for (int i = kVisibleCells - 1; i >= 0; --i) {
        CDrawItem* n = VisibleCellHead(i);
        if (!n) continue;
        int guard = 0;
        while (n->cellNext && ++guard < 100000) n = n->cellNext;
        for (; n; n = n->cellPrev) {
            if (!ZN_VALID_OBJECT(n)) {
                ZNReport::error(
                    "DrawMapThingie::HitTest: either pointer 'pItem' is not valid, or the data it points to is not "
                    "valid. returning NULL.\n");
                return nullptr;
            }
            const ScreenRect& b = n->bounds;
            if (wx < b.left || wx >= b.right || wy < b.top || wy >= b.bottom) continue;
            if (n->IsHidden() || n->IsEffect() || n->IsBigMobComponent()) continue;
            if (n->IsLand()) {
                if (ignoreLand || (terrainCut && n->z > cutHeight)) continue;
                int dx = wx - b.left, dy = wy - b.top;
                if (20 < dx + dy && dx + dy < 66 && -22 <= dy - dx && dy - dx < 23) return n;
                continue;
            }
            if (NeverPicked(*n)) continue;
            if (host.HitPixel(*n, wx, wy)) return n;
        }
    }
    return nullptr;
}

void DrawMapThingie::Dirty(const CDrawItem& node) {
    if (!node.bounds.Empty()) GetDrawHost().MarkDirty(node.bounds);
}
