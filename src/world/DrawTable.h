// The draw table: 64 × 64 cells around the player, each a doubly linked list of the nodes
// whose foot lies in the cell, kept sorted by height key so that painting is a plain walk.
// Nodes insert and remove themselves (CDrawItem::AddToDrawList / RemoveFromDrawList); the
// renderer reads the table in draw order through VisibleCellCount / VisibleCellHead and
// each node's cellNext link.
#pragma once
#include <cstdint>

#include "data/MapManager.h"
#include "world/DrawHost.h"

class CDrawItem;

class DrawMapThingie {
public:
    static constexpr int kCells = 64;
    static constexpr int kMask = 63;
    static constexpr int kVisibleCells = 1977;
    static constexpr int kNoCeiling = 127;

    // Cell heads, indexed [y & 63][x & 63].
    static inline CDrawItem* table[kCells][kCells] = {};

    // All heads null, window corner (0, 0), last window centre (-128, -128).
    static void ClearDrawTable();
    static CDrawItem*& Head(int x, int y) { return table[y & kMask][x & kMask]; }
    static CDrawItem* CellTail(int x, int y);

    // --- insertion and removal, used by the node classes -------------------------------
    // Links the node into the cell of (cellX, cellY) by the sort walk: before the first node
    // of greater key, or of equal key when the new node is land (nodeIsLand: the node's
    // IsLand, which the caller knows) and that node is not.
    static void LinkSorted(CDrawItem* node, int cellX, int cellY, bool nodeIsLand);
    // Unlinks the node that is believed to be in cell (cellX, cellY). When the node is a
    // cell head but not that cell's head, logs the line "<who>: code would have asserted
    // because 'DrawMapThingie::table[locY][locX] == this' evaluates to 0..." and repairs
    // every head that points at the node. Returns false when a repair was needed. The cell
    // is read only when the node has no predecessor.
    static bool Unlink(CDrawItem* node, int cellX, int cellY, const char* who);

    // --- the window of cells around the player -----------------------------------------
    static inline int cornerX = 0, cornerY = 0;          // window corner (centre - 32)
    static inline int lastCentreX = -128, lastCentreY = -128;
    // Moves the window so that its centre is the player's cell, emptying the cells that
    // leave it of land and transient nodes (see FollowWindow in DrawTable.cpp).
    static void FollowWindow(int centreX, int centreY);
    // Moves the window by a multiple of 64 cells together with its objects (a shift across
    // the wrap line): no cell is emptied.
    static void ShiftWindow(int dx, int dy) {
        cornerX += dx;
        cornerY += dy;
        lastCentreX += dx;
        lastCentreY += dy;
    }
    // Empties one table cell of land and transient nodes.
    static void EmptyCell(int tableX, int tableY);

    // The visible cells in draw order: window-relative (u, v) with |u - v| < 30 and
    // 30 < u + v < 98, by u + v, then u.
    struct WindowCell {
        uint8_t u, v;
    };
    static const WindowCell* VisibleCells();
    static int VisibleCellCount() { return kVisibleCells; }
    // Head of the table cell of visible cell i (0 = drawn first).
    static CDrawItem* VisibleCellHead(int i);

    // --- world-screen mapping ------------------------------------------------------------
    // E: the width of the current map in tiles.
    static int MapWidthKey() { return MapManager::mapWidth(); }
    static int ColumnKey(int x, int y) { return x - y + MapWidthKey(); }
    static int DiagonalSum(int x, int y) { return x + y; }
    // The 44 × 44 box of a land cell at height z.
    static ScreenRect LandBox(int x, int y, int z);

    // --- state the hiding rules consult; set by the renderer ------------------------------
    static inline int ceiling = kNoCeiling;
    static inline bool terrainCut = false;
    static inline int cutHeight = 0;

    // --- picking ---------------------------------------------------------------------------
    // The front-most node at a world-screen point: visible cells from last to first, each
    // from tail to head; a node must contain the point and not be hidden; land only when
    // land is not ignored and it is not cut, inside the land diamond; effects are never
    // picked; everything else by the host's pixel test.
    static CDrawItem* HitTest(int worldX, int worldY, bool ignoreLand);

    // Marks a node's bounds dirty through the host.
    static void Dirty(const CDrawItem& node);

private:
    // EmptyCell's search for the first purgeable node, pass after pass.
    static void EmptyCellSearch(CDrawItem*& head, int tableX, int tableY);
};
