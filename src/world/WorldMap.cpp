// Land and statics of the view window, and the map manager's questions about the objects.
#include "world/WorldMap.h"

#include <typeinfo>
#include <vector>

#include "data/TileData.h"
#include "world/DrawTable.h"
#include "world/Effects.h"
#include "world/ObjectManager.h"
#include "world/Walk.h"

namespace {

inline CDrawItem* LandAt(int x, int y) {
    for (CDrawItem* n = DrawMapThingie::Head(x, y); n; n = n->cellNext)
        if (n->IsLand() && n->x == int16_t(x) && n->y == int16_t(y)) return n;
    return nullptr;
}

// Static objects: placed, not server objects, not multi pieces, not house previews. Every
// move across a block edge asks this of the whole world list, so the plain objects (nearly
// all of it) are recognised by their exact type first: a failing downcast costs a walk of
// the class hierarchy with name comparisons.
bool IsStatic(CObj* o) {
    if (o->IsTransient() || o->IsMultiComponent()) return false;
    return typeid(*o) == typeid(CObj) || !dynamic_cast<CPreviewObj*>(o);
}

}  // namespace

WorldMap& WorldMap::Instance() {
    static WorldMap map;
    return map;
}

void WorldMap::Install() { MapManager::setWorld(&Instance()); }

void WorldMap::FollowWindow(int centreX, int centreY) { DrawMapThingie::FollowWindow(centreX, centreY); }

bool WorldMap::HasLand(int x, int y) { return LandAt(x, y) != nullptr; }

int WorldMap::FindMissingLand(int x, int y, int stepX, int stepY, int count, bool* missing) {
    int lacking = 0;
    for (int n = 0; n < count; ++n) {
        missing[n] = LandAt(x + n * stepX, y + n * stepY) == nullptr;
        lacking += missing[n];
    }
    return lacking;
}

void WorldMap::CreateLand(const LandCell& cell) {
    // Called on the land classes themselves: they are final, so the insertion is a direct
    // call.
    if (cell.stretched)
        (new CStretchedLandTile(cell.tileId, cell.x, cell.y, cell.corners.data(), cell.area, cell.areaInside))
            ->AddToDrawList();
    else
        (new CLandTile(cell.tileId, cell.x, cell.y, cell.z))->AddToDrawList();
}

void WorldMap::CreateStatic(const StaticCell& cell) {
    // The map side has already applied the seasonal substitution to the tile id.
    CObj* o = CObj::NewStaticObj(cell.tileId);
    if (cell.lightId >= 0) o->lightId = uint8_t(cell.lightId);
    o->SetHue(cell.hue);
    o->SetLocation(cell.x, cell.y, cell.z);
}

void WorldMap::DeleteStaticsOutside(int bx0, int by0) {
    // The place is asked first: it is plain fields, and most of the world lies inside.
    for (CObj* o = CObjectManager::worldList.head; o;) {
        CObj* next = o->worldLink.next;
        int bx = o->x >> 3, by = o->y >> 3;
        bool outside =
            bx < bx0 || bx >= bx0 + MapManager::kStaticsWindow || by < by0 || by >= by0 + MapManager::kStaticsWindow;
        if (outside && IsStatic(o)) o->Release();
        o = next;
    }
}

void WorldMap::DeleteAllStatics() {
    for (CObj* o = CObjectManager::worldList.head; o;) {
        CObj* next = CObjectManager::worldList.Next(o);
        if (IsStatic(o)) o->Release();
        o = next;
    }
}

void WorldMap::DestroyEffects() { Effects::DestroyAll(); }

void WorldMap::ShiftObjects(int dx, int dy) {
    std::vector<CDrawItem*> nodes;
    for (int ty = 0; ty < DrawMapThingie::kCells; ++ty)
        for (int tx = 0; tx < DrawMapThingie::kCells; ++tx)
            for (CDrawItem* n = DrawMapThingie::table[ty][tx]; n; n = n->cellNext)
                if (!n->IsBigMobComponent()) nodes.push_back(n);
    // Objects placed in the world but out of the table (foliage in winter) move as well.
    std::vector<CObj*> untabled;
    for (CObj* o = CObjectManager::worldList.head; o; o = CObjectManager::worldList.Next(o))
        if (!o->inDrawTable) untabled.push_back(o);
    for (CDrawItem* n : nodes) n->RemoveFromDrawList();
    auto shift = [dx, dy](CDrawItem* n) {
        n->x = int16_t(n->x + dx);
        n->y = int16_t(n->y + dy);
        if (!n->IsMobile()) return;
        auto* m = static_cast<CMobile*>(n);
        for (int i = 0; i < m->queuedMoves && i < CMobile::kQueueSize; ++i) {
            m->moveQueue[i].x = int16_t(m->moveQueue[i].x + dx);
            m->moveQueue[i].y = int16_t(m->moveQueue[i].y + dy);
        }
    };
    for (CDrawItem* n : nodes) shift(n);
    for (CObj* o : untabled) shift(o);
    Effects::ShiftCells(dx, dy);
    // The window of cells moves with its objects; as the shift is a multiple of 64, every
    // cell keeps its slot of the table.
    DrawMapThingie::ShiftWindow(dx, dy);
    for (CDrawItem* n : nodes) n->AddToDrawList();
    // Every position on the screen changed with the shift.
    GetDrawHost().RedrawAll();
}

void WorldMap::ClearLandAndTransient() {
    if (landOnly) {
        for (int ty = 0; ty < DrawMapThingie::kCells; ++ty)
            for (int tx = 0; tx < DrawMapThingie::kCells; ++tx) {
                CDrawItem* n = DrawMapThingie::table[ty][tx];
                while (n) {
                    CDrawItem* next = n->cellNext;
                    if (n->IsLand()) n->Release();
                    n = next;
                }
            }
        return;
    }
    for (int ty = 0; ty < DrawMapThingie::kCells; ++ty)
        for (int tx = 0; tx < DrawMapThingie::kCells; ++tx) DrawMapThingie::EmptyCell(tx, ty);
}

void WorldMap::ResetWalk() { Walk::ResetWalk(); }

bool WorldMap::PlayerUnplaced() { return !CObjectManager::player || CObjectManager::player->unplaced; }

bool WorldMap::LandZ(int x, int y, int* z) {
    CDrawItem* land = LandAt(x, y);
    if (!land) return false;
    *z = land->z;
    return true;
}

void WorldMap::UpdateTerrainCut(int centreZ, int landZ) {
    int h = centreZ + 16;
    bool changed = false;
    if (landZ > h) {
        changed = !DrawMapThingie::terrainCut || DrawMapThingie::cutHeight != h;
        DrawMapThingie::terrainCut = true;
        DrawMapThingie::cutHeight = h;
    } else if (DrawMapThingie::terrainCut) {
        DrawMapThingie::terrainCut = false;
        changed = true;
    }
    if (changed) GetDrawHost().RedrawAll();
}

bool WorldMap::BlocksLine(int x, int y, int z, uint32_t mask) {
    for (CDrawItem* n = DrawMapThingie::Head(x, y); n; n = n->cellNext) {
        if (!n->IsObj() || n->IsMobile() || n->x != int16_t(x) || n->y != int16_t(y)) continue;
        auto* o = static_cast<CObj*>(n);
        if (z >= o->z && z < o->z + o->GetHeight() && (o->GetTileFlags() & mask)) return true;
    }
    return false;
}
