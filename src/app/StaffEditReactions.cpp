// The client's reactions to staff edits of its data.
#include "app/StaffEditReactions.h"

#include <vector>

#include "data/CDHDCache.h"
#include "data/DataFiles.h"
#include "data/StaffUpdates.h"
#include "world/DrawHost.h"
#include "world/DrawItem.h"
#include "world/DrawTable.h"
#include "world/Mobile.h"
#include "world/Obj.h"
#include "world/ObjectManager.h"

namespace StaffEditReactions {
namespace {

// Item graphics sit above the land tiles in the art records: item graphic g is record kItemArtBase
// + g, so record 0x4005 is item graphic 5.
constexpr int kItemArtBase = 0x4000;

// The tile id is read through the subclass that matches the node's stretched flag; the node must
// be a land node.
int LandTileOf(const CDrawItem& node) {
    if (node.IsStretchedLand()) return static_cast<const CStretchedLandTile&>(node).tileId;
    return static_cast<const CLandTile&>(node).tileId;
}

}  // namespace

void Register() {
    TileData::SetGroupChangeHandler(OnTileDataGroup);
    StaffUpdates::SetArtRefreshHandler(OnArtRecord);
}

// Null handlers clear what Register installed.
void Unregister() {
    TileData::SetGroupChangeHandler(nullptr);
    StaffUpdates::SetArtRefreshHandler(nullptr);
}

void RebuildLightAndAnimationLists() {
    // Members are owned by the world list; these lists only forget them.
    while (CObj* o = CObjectManager::lightList.head) {
        CObjectManager::lightList.Unlink(o);
        o->onLightList = 0;
    }
    while (CObj* o = CObjectManager::animationList.head) CObjectManager::animationList.Unlink(o);
    // The flag makes a second visit a no-op, so an object reached twice is pushed once; objects
    // whose tile is no light source are left off.
    auto light = [](CObj* o) {
        if (o->onLightList || !TileData::IsLightSource(o->TileId())) return;
        CObjectManager::lightList.Push(o);
        o->onLightList = 1;
    };
    // The same members as placing and equipping give them: objects in the world, and the
    // lights that mobiles in the world wear.
    for (CObj* o = CObjectManager::worldList.head; o; o = CObjectManager::worldList.Next(o)) {
        if (o->GetTileFlags() & TileFlag::Animated) CObjectManager::animationList.Push(o);
        light(o);
        if (!o->IsMobile()) continue;
        auto* mobile = static_cast<CMobile*>(o);
        // Layers from 1 up to kLayers - 1 are looked at; layer 0 is not.
        for (int layer = 1; layer < CMobile::kLayers; ++layer)
            if (CDynamicObj* worn = mobile->equipment[layer]) light(worn);
    }
}

void OnTileDataGroup(bool land, const TileData::GroupChange& change) {
    if (change.rebuildLists) RebuildLightAndAnimationLists();
    // The loop also stops at kGroupRecords, so a larger count never reads past that many entries.
    for (int i = 0; i < change.imagesChangedCount && i < TileData::kGroupRecords; ++i) {
        const int id = change.imagesChanged[i];
        // Land ids name their art record directly; an item id is shifted, so item 5 evicts record
        // 0x4005.
        CDHDCache::Evict(DataFile::Art, land ? id : kItemArtBase + id);
    }
    // Without a rebuild or a changed image nothing is redrawn.
    if (change.rebuildLists || change.imagesChangedCount > 0) GetDrawHost().RedrawAll();
}

void OnArtRecord(int artId) {
    if (artId < 0) return;
    if (artId < kItemArtBase) {
        // Land nodes are only marked dirty, not relinked, so the table can be walked and marked in
        // one pass.
        for (int ty = 0; ty < DrawMapThingie::kCells; ++ty)
            for (int tx = 0; tx < DrawMapThingie::kCells; ++tx)
                for (CDrawItem* n = DrawMapThingie::table[ty][tx]; n; n = n->cellNext)
                    if (n->IsLand() && LandTileOf(*n) == artId) DrawMapThingie::Dirty(*n);
        return;
    }
    // Collected first: taking a node out and putting it back relinks the cells walked.
    const int graphic = artId - kItemArtBase;
    std::vector<CObj*> showing;
    for (int ty = 0; ty < DrawMapThingie::kCells; ++ty)
        for (int tx = 0; tx < DrawMapThingie::kCells; ++tx)
            for (CDrawItem* n = DrawMapThingie::table[ty][tx]; n; n = n->cellNext)
                if (n->IsObj() && !n->IsMobile() && static_cast<CObj*>(n)->TileId() == graphic)
                    showing.push_back(static_cast<CObj*>(n));
    for (CObj* o : showing) {
        o->RemoveFromDrawList();
        o->AddToDrawList();
    }
}

}  // namespace StaffEditReactions
