/*
 * Turns multi records into component objects hung off a multi object, keeps those components
 * positioned with the multi and the view range, and runs the placement preview. BuildMulti reads a
 * record through ReadRecord, gives the first entry's tile to the object itself and makes one
 * component for each later entry whose flags are 1. PlaceMulti builds on demand, then sets every
 * component from its offsets, and UpdateVisibility later places or removes components as they
 * enter or leave view. The multis vector and the component list are shared state, and an object's
 * MultiData must go through ReleaseMulti before the object dies, as CDynamicObj's Release and
 * destructor do. Preview pieces are separate objects on the preview list, made anew on each
 * ShowPreview.
 */
#include "world/MultiManager.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "core/MemoryManager.h"
#include "core/ZNReport.h"
#include "data/ByteReader.h"
#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "data/MapManager.h"
#include "world/Mobile.h"
#include "world/Obj.h"
#include "world/ObjectManager.h"

namespace MultiManager {
namespace {

constexpr int kEntryBytes = 12;
// Multi ids are the 14 bits left of a graphic above 0x4000; a record is read as a copy, as the
// cache's pointer lasts only until its next call.
constexpr int kMaxEntries = 65536;

struct Entry {
    uint16_t tileId;
    int16_t x, y, z;
    uint32_t flags;
};

// Every multi component is on this list from AddMultiComp until ReleaseComponents unlinks it.
ObjList componentList{WorldLinks::Component};
std::vector<CDynamicObj*> multis;
std::vector<PreviewPiece> preview;
// The packet's z offset, added at show time rather than stored in each piece.
int previewZOffset = 0;

// The entries of a multi record: a length that is not a whole number of entries is trimmed;
// false when the record is missing.
bool ReadRecord(int id, std::vector<Entry>& out) {
    // Cleared even on failure, so a false return leaves no stale entries. A length of 30 gives 2
    // entries and drops the last 6 bytes.
    out.clear();
    if (id < 0) return false;
    int32_t length = 0;
    const uint8_t* p = CDHDCache::GetCacheItem(DataFile::MultiIdx, DataFile::Multi, id, &length);
    if (!p || length < kEntryBytes) return false;
    // A record longer than 65536 entries is cut at that count.
    const int count = std::min(length / kEntryBytes, kMaxEntries);
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i, p += kEntryBytes)
        out.push_back({LoadLE16(p), int16_t(LoadLE16(p + 2)), int16_t(LoadLE16(p + 4)), int16_t(LoadLE16(p + 6)),
                       uint32_t(LoadLE32(p + 8))});
    return true;
}

bool InsideMap(int x, int y) { return x >= 0 && y >= 0 && x < MapManager::mapWidth() && y < MapManager::mapHeight(); }

void ReleaseComponents(MultiData& data) {
    // Each component leaves the component list before its Release. When the components are owned
    // elsewhere, only the vector is emptied.
    if (!data.ownedElsewhere)
        for (MultiComponent& c : data.components) {
            RemoveMultiComp(c.obj);
            c.obj->Release();
        }
    data.components.clear();
}

}  // namespace

void startup() { ZNReport::message("MultiManager::startup: begin.\n"); }

void shutdown() {
    // The multis go first, then the preview objects and list.
    ReleaseAll();
    ClearPreview();
}

int BuildMulti(int id, CDynamicObj& obj) {
    std::vector<Entry> entries;
    // A missing record returns before ReleaseMulti, so a multi already built on the object stays
    // as it is.
    if (!ReadRecord(id, entries)) return 0;
    ReleaseMulti(obj);
    auto* data = new (std::nothrow) MultiData;
    if (!data) return 0;
    data->multiId = uint16_t(id);
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        // The first entry is the multi's own picture, not a component.
        if (i == 0) {
            obj.SetGraphic(e.tileId);
            obj.drawHue = 0;
            continue;
        }
        if (e.flags != 1) continue;
        auto* comp = new CObj(e.tileId);
        comp->drawHue = 0;
        comp->SetMultiComponent(true);
        // A component the list refuses is released at once and not kept.
        if (!AddMultiComp(comp)) {
            comp->Release();
            continue;
        }
        data->components.push_back({comp, e.x, e.y, e.z});
    }
    // Left unplaced so that the next PlaceMulti positions every component.
    data->placed = false;
    obj.multiData = data;
    multis.push_back(&obj);
    return 1;
}

void PlaceMulti(CDynamicObj& obj, int x, int y, int z, int id) {
    // A different id throws away the old components and builds anew.
    if (obj.multiData && obj.multiData->multiId != id) ReleaseMulti(obj);
    if (!obj.multiData && !BuildMulti(id, obj)) {
        obj.SetLocation(x, y, z);
        return;
    }
    MultiData& data = *obj.multiData;
    // Same place and already placed: nothing to move.
    if (data.placed && !obj.unplaced && obj.x == x && obj.y == y && obj.z == z) return;
    obj.SetLocation(x, y, z);
    // The radius counts the components that stand on the map; those that would stand off it
    // are not placed at all.
    data.radius = 0;
    const MapPoint centre{x, y, z};
    for (MultiComponent& c : data.components) {
        const int cx = x + c.dx, cy = y + c.dy, cz = z + c.dz;
        // Placed components leave the world first, so none is linked twice when placed again.
        if (!c.obj->unplaced) c.obj->RemoveFromWorld();
        c.obj->x = int16_t(cx);
        c.obj->y = int16_t(cy);
        c.obj->z = int16_t(cz);
        if (!InsideMap(cx, cy)) {
            // Kept with its coordinates but flagged, so UpdateVisibility never places it.
            c.obj->componentFlags |= 2;  // never placed
            continue;
        }
        c.obj->componentFlags &= ~2;
        data.radius = std::max(data.radius, MapManager::DistanceTo(centre, cx, cy));
        // A component out of view keeps its new coordinates and waits for UpdateVisibility to
        // place it.
        if (c.obj->IsInView()) c.obj->SetLocation(cx, cy, cz);
    }
    data.placed = true;
}

void ReleaseMulti(CDynamicObj& obj) {
    MultiData* data = obj.multiData;
    if (!data) return;
    // The object drops its pointer and leaves the multis list before the components go.
    obj.multiData = nullptr;
    multis.erase(std::remove(multis.begin(), multis.end(), &obj), multis.end());
    ReleaseComponents(*data);
    delete data;
}

void ReleaseAll() {
    while (!multis.empty()) ReleaseMulti(*multis.back());
}

void UpdateVisibility() {
    for (CDynamicObj* m : multis) {
        if (!m->multiData || !m->multiData->placed) continue;
        for (MultiComponent& c : m->multiData->components) {
            CObj* o = c.obj;
            if (o->componentFlags & 2) continue;
            const bool inView = o->IsInView();
            // SetLocation with the stored coordinates, which PlaceMulti set even for components it
            // left out.
            if (o->unplaced && inView)
                o->SetLocation(o->x, o->y, o->z);
            else if (!o->unplaced && !inView)
                o->RemoveFromWorld();
        }
    }
}

bool AddMultiComp(CObj* comp) {
    if (!comp || !ZN_VALID_OBJECT(comp)) {
        ZNReport::error(
            "AddMultiComp: either pointer 'pObj' is not valid, or the data it points to is not valid. the program may "
            "crash!\n");
        return false;
    }
    componentList.Append(comp);
    return true;
}

void RemoveMultiComp(CObj* comp) {
    if (comp) componentList.Unlink(comp);
}

bool BuildPreview(int id, int xOffset, int yOffset, int zOffset) {
    // Pieces shown and the old list go first, so a missing record leaves an empty preview.
    HidePreview();
    preview.clear();
    std::vector<Entry> entries;
    if (!ReadRecord(id, entries)) return false;
    // Unlike BuildMulti, every entry is kept, the first included, whatever its flags. An entry at
    // x 3 with xOffset 1 gets dx 2, and z is kept as it stands.
    for (const Entry& e : entries) preview.push_back({e.x - xOffset, e.y - yOffset, e.z, e.tileId});
    previewZOffset = zOffset;
    return true;
}

void ShowPreview(int x, int y, int groundZ) {
    HidePreview();
    for (const PreviewPiece& p : preview) {
        const int px = x + p.dx, py = y + p.dy;
        if (!InsideMap(px, py)) continue;
        auto* piece = new CPreviewObj(p.tileId);
        CObjectManager::previewList.Append(piece);
        // Height: ground, plus the packet's offset, plus the entry's own z.
        piece->SetLocation(px, py, groundZ + previewZOffset + p.dz);
    }
}

void HidePreview() {
    while (CObj* o = CObjectManager::previewList.head) o->Release();
}

void ClearPreview() {
    HidePreview();
    preview.clear();
    previewZOffset = 0;
}

const std::vector<PreviewPiece>& Preview() { return preview; }

const std::vector<CDynamicObj*>& Multis() { return multis; }

}  // namespace MultiManager
