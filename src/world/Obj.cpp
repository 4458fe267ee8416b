// Statics, multi pieces, previews and server items: placement in the world, the lists they
// join by tile flags, containment and wearing.
#include "world/Obj.h"

#include <algorithm>

#include "core/MemoryManager.h"
#include "core/ZNReport.h"
#include "data/MapManager.h"
#include "data/TileData.h"
#include "world/DrawTable.h"
#include "world/Mobile.h"
#include "world/MultiManager.h"
#include "world/ObjectManager.h"

constinit ObjectPool CObj::pool("CObj", sizeof(CObj), 512);
constinit ObjectPool CDynamicObj::pool("CDynamicObj", sizeof(CDynamicObj), 64);

uint16_t SanitizeHue(uint16_t hue) {
    // The low 14 bits are the hue index and the top two bits are kept as flags. 0x4005 stays as it
    // is, 0x8000 keeps only 0x8000, and 3500 becomes 1.
    int index = hue & 0x3FFF;
    if (index == 0) return hue & 0x8000;
    if (index < 3000) return hue;
    return uint16_t((hue & 0xC000) | 1);
}

bool IsItemSerial(uint32_t serial) { return serial & 0x40000000; }

// ---- attachments ----------------------------------------------------------------------------

CAttachment::CAttachment(CObj* o) : owner(o) {
    // New attachments go to the head of the owner's doubly linked list. A null owner leaves the
    // attachment detached.
    if (!owner) return;
    next = owner->attachments;
    if (next) next->prev = this;
    owner->attachments = this;
}

CAttachment::~CAttachment() { Detach(); }

void CAttachment::Detach() {
    // A second Detach does nothing, because owner is cleared at the end.
    if (!owner) return;
    if (prev)
        prev->next = next;
    else
        owner->attachments = next;
    if (next) next->prev = prev;
    owner = nullptr;
    next = prev = nullptr;
}

// ---- CObj -----------------------------------------------------------------------------------

CObj* CObj::NewStaticObj(uint16_t tileId) {
    // The top two bits are masked off, the amount comes from the low 16 bits of the tile quantity,
    // and the tile hue goes through SanitizeHue.
    auto* o = new CObj(tileId & 0x3FFF);
    const ItemTileData& t = TileData::Item(o->graphic);
    o->amount = uint16_t(t.quantity & 0xFFFF);
    o->SetHue(t.hue);
    return o;
}

CObj::CObj(uint16_t g) { SetGraphic(g); }

CObj::~CObj() = default;

void CObj::SetGraphic(uint16_t g) {
    graphic = g;
    drawGraphic = GetDrawHost().DrawGraphic(g, &substituteHue);
    // An explicit hue wins; hue 0 falls back to the substitute hue from the draw host.
    drawHue = hue ? hue : substituteHue;
}

void CObj::SetHue(uint16_t wireHue) {
    hue = SanitizeHue(wireHue);
    drawHue = hue ? hue : substituteHue;
}

void CObj::DestroyAttachments() {
    // Each attachment unlinks itself when destroyed.
    int guard = 0;
    while (attachments && ++guard < 100000) delete attachments;
}

void CObj::Release() {
    // Leaves every list and the draw table before deletion. Nothing may use the object after this
    // call.
    RemoveFromWorld();
    DestroyAttachments();
    delete this;
}

void CObj::Draw(const ScreenRect& clip) { GetDrawHost().DrawItem(*this, clip); }

void CObj::ComputeBounds() {
    int w = 0, h = 0;
    int art = GetArt();
    // GetArt returns -1 when there is no art, which takes the land box path too.
    if (art < 0x4000 || !GetDrawHost().ArtSize(uint16_t(art - 0x4000), &w, &h)) {
        bounds = DrawMapThingie::LandBox(x, y, z);
        return;
    }
    int c = DrawMapThingie::ColumnKey(x, y), s = DrawMapThingie::DiagonalSum(x, y);
    // With a column key of 10, a diagonal sum of 30, z 0 and a 44 by 60 art, the bounds are
    // 198..242 across and 644..704 down.
    bounds.left = c * 22 - w / 2;
    bounds.right = bounds.left + w;
    bounds.bottom = s * 22 - 4 * z + 44;
    bounds.top = bounds.bottom - h;
    // The doubled copy of a pile is drawn 5 pixels right and down.
    if (IsDrawnAsPile()) bounds.right += 5, bounds.bottom += 5;
}

void CObj::AddToDrawList() {
    int key = z;
    // At z 5, a background tile with no height gets key 4, and a tile of height 3 that is not
    // background gets key 6.
    if (GetTileFlags() & TileFlag::Background) key -= 1;
    if (GetHeight() > 0) key += 1;
    InsertWithKey(key);
}

bool CObj::IsHidden() const {
    if (!inDrawTable) return true;
    uint32_t flags = GetTileFlags();
    if (DrawMapThingie::terrainCut) {
        // Unlike a mobile, an item is cut when it or land earlier in its cell is at the cut
        // height, not only above it.
        if (z >= DrawMapThingie::cutHeight) return true;
        for (const CDrawItem* n = cellPrev; n; n = n->cellPrev)
            if (n->IsLand() && n->z >= DrawMapThingie::cutHeight) return true;
    }
    int ceiling = DrawMapThingie::ceiling;
    // Any ceiling hides every roof, whatever its height.
    if (ceiling != DrawMapThingie::kNoCeiling && (flags & TileFlag::Roof)) return true;
    if (z >= ceiling) return true;
    if (flags & TileFlag::Internal) return true;
    if (flags & TileFlag::Foliage) return foliageHidden != 0;
    return false;
}

uint32_t CObj::GetTileFlags() const { return TileData::ItemFlags(TileId()); }

int CObj::GetTopZ() const { return TopZ(z, GetHeight(), GetTileFlags()); }

static_assert(CObj::kBridgeFlag == TileFlag::Bridge);

int CObj::GetHeight() const { return TileData::ItemHeight(TileId()); }

int CObj::GetWornLightId() const { return TileData::WornLightId(TileId()); }

bool CObj::HasAmountArt() const { return GraphicHasAmountArt(graphic); }
bool CObj::GraphicHasAmountArt(uint16_t g) { return g == 0x028E || g == 0x0EED || g == 0x0EF0; }

int CObj::GetArt() const {
    if (drawGraphic >= 0x4000) return -1;
    int id = DrawTileId();
    // Amounts 0 or 1 use the base art, 2 to 5 use the next, and 6 or more use the one after.
    if (HasAmountArt()) id += amount <= 1 ? 0 : amount <= 5 ? 1 : 2;
    if (id >= 0x4000) return -1;
    return 0x4000 + id;
}

bool CObj::IsDrawnAsPile() const {
    // Stackable items in a heap of two or more draw a doubled copy, unless amount art already
    // shows the count.
    return (TileData::ItemFlags(TileId()) & TileFlag::Stackable) && !HasAmountArt() && amount > 1;
}

// Bit 1 marks a multi component. Bit 2, "never placed", is set and cleared by MultiManager.
void CObj::SetMultiComponent(bool on) { componentFlags = on ? (componentFlags | 1) : (componentFlags & ~1); }

void CObj::RemoveFromWorld() {
    RemoveFromDrawList();
    CObjectManager::animationList.Unlink(this);
    // The host hears of the light before the object leaves the light list.
    if (onLightList) {
        GetDrawHost().LightChanged(*this);
        CObjectManager::lightList.Unlink(this);
        onLightList = 0;
    }
    CObjectManager::foliageList.Unlink(this);
    CObjectManager::worldList.Unlink(this);
    // Set last, so later SetLocation or PlaceMulti calls can tell the object is out of the world.
    unplaced = 1;
}

bool CObj::IsWithinRange(int range, int px, int py) const { return CDrawItem::IsWithinRange(range, px, py); }

bool CObj::IsInView() const {
    CPlayerMobile* p = CObjectManager::player;
    // With no player, the view range is taken as 18.
    return IsWithinViewRange(p ? p->viewRange : 18);
}

void CObj::SetLocation(int nx, int ny, int nz) {
    // Removing a placed object first lets SetLocation be called repeatedly without linking the
    // object twice.
    if (!unplaced) RemoveFromWorld();
    CObjectManager::worldList.Append(this);
    x = int16_t(nx);
    y = int16_t(ny);
    z = int16_t(nz);
    unplaced = 0;
    AddToDrawList();
    uint32_t flags = GetTileFlags();
    if (flags & TileFlag::Animated) CObjectManager::animationList.Push(this);
    if (flags & TileFlag::Foliage) {
        CObjectManager::foliageList.Push(this);
        // Bare winter trees: foliage is not drawn in seasons 3 and 4 (there is no option to
        // keep it), except the placeholder graphic 1 and the winter foliage art.
        int season = CObjectManager::season;
        if ((season == 3 || season == 4) && !(graphic == 1 || (graphic >= 15935 && graphic <= 16108)))
            RemoveFromDrawList();
    }
    if (TileData::IsLightSource(TileId()) && !onLightList) {
        CObjectManager::lightList.Push(this);
        onLightList = 1;
        GetDrawHost().LightChanged(*this);
    }
}

void CObj::MoveTo(int nx, int ny, int nz) {
    // The removal sets unplaced, so SetLocation does not remove it again.
    if (!unplaced) RemoveFromWorld();
    SetLocation(nx, ny, nz);
}

void CPreviewObj::Release() {
    // HidePreview's loop depends on this unlink.
    CObjectManager::previewList.Unlink(this);
    CObj::Release();
}

// ---- CDynamicObj ----------------------------------------------------------------------------

CDynamicObj::CDynamicObj(uint32_t s, uint16_t g, uint8_t increment) : CObj(g), serial(s) {
    animOffset = int8_t(increment);
    CObjectManager::dynamicList.Append(this);
}

CDynamicObj::~CDynamicObj() {
    // Frees the multi data even when the object is deleted without Release. ReleaseMulti does
    // nothing when there is none.
    MultiManager::ReleaseMulti(*this);
    CObjectManager::dynamicList.Unlink(this);
}

void CDynamicObj::Release() {
    // Hooks hear of the deletion before anything is torn down.
    GetWorldHooks().ObjectDeleted(*this);
    MultiManager::ReleaseMulti(*this);
    CObj::Release();
}

void CDynamicObj::RemoveFromWorld() {
    if (CDynamicObj* o = owner) {
        // Worn: free the slot. Otherwise it lies in the owner's contents (a mobile holds
        // contents too, put there by the container packets).
        if (IsWorn()) {
            auto* m = static_cast<CMobile*>(o);
            m->equipment[layer] = nullptr;
            if (layer == CMobile::kLayerMount) m->mounted = 0;
            // Hands are taken as the two layers 1 and 2: dropping layer 1 while layer 2 holds
            // something leaves holding at 1.
            if (layer == 1 || layer == 2) m->holding = m->equipment[1] || m->equipment[2];
            GetWorldHooks().EquipmentChanged(*m);
        } else if (o->IsContainer()) {
            auto* c = static_cast<CContainerObj*>(o);
            c->contents.Unlink(this);
            GetWorldHooks().ContainerChanged(*c, false);
        }
        owner = nullptr;
    }
    CObj::RemoveFromWorld();
}

bool CDynamicObj::IsWithinRange(int range, int px, int py) const {
    const CDynamicObj* top = Outermost();
    // Items inside containers or worn are measured from the outermost owner. A multi widens the
    // range by its radius, so range 18 with radius 7 tests 25.
    if (top != this) return top->IsWithinRange(range, px, py);
    return CObj::IsWithinRange(multiData ? range + multiData->radius : range, px, py);
}

bool CDynamicObj::IsWorn() const {
    // Worn only when the owner's slot for this layer points back at this item.
    if (!owner || !owner->IsMobile() || layer >= CMobile::kLayers) return false;
    return static_cast<const CMobile*>(owner)->equipment[layer] == this;
}

// Items of weight 90 or less are movable, and server flag 0x20 makes any item movable.
bool CDynamicObj::IsMovable() const { return TileData::Item(TileId()).weight <= 90 || (serverFlags & 0x20); }

void CDynamicObj::GetScreenCentre(int* cx, int* cy) const {
    *cx = (bounds.left + bounds.right) / 2;
    *cy = (bounds.top + bounds.bottom) / 2;
}

const CDynamicObj* CDynamicObj::Outermost() const {
    const CDynamicObj* o = this;
    // The owner chain is followed at most 256 steps.
    for (int depth = 0; o->owner && depth < 256; ++depth) o = o->owner;
    return o;
}

bool CDynamicObj::HasAncestor(const CDynamicObj* c) const {
    const CDynamicObj* o = this;
    // An object counts as its own ancestor.
    for (int depth = 0; o && depth < 256; ++depth, o = o->owner)
        if (o == c) return true;
    return false;
}

// ---- containers and corpses -----------------------------------------------------------------

CContainerObj::CContainerObj(uint32_t s, uint16_t g, uint8_t increment)
    : CDynamicObj(s, g, increment), contents(WorldLinks::World) {}

CContainerObj::~CContainerObj() = default;

void CContainerObj::ReleaseContents() {
    int guard = 0;
    while (contents.head && ++guard < 1000000) CObjectManager::ReleaseObject(static_cast<CDynamicObj*>(contents.head));
}

void CContainerObj::Release() {
    ReleaseContents();
    RemoveBigMobComponents();
    CDynamicObj::Release();
}

void CContainerObj::RemoveBigMobComponents() {
    // Each piece's Release has to move bigMobPieces on, or the guard stops the loop after 1000
    // rounds.
    int guard = 0;
    while (bigMobPieces && ++guard < 1000) bigMobPieces->Release();
}

void CContainerObj::PlaceBigMobComponents(int footY) {
    RemoveBigMobComponents();
    constexpr int kMaxBands = 8;
    CBigMobComponent* last = nullptr;
    // Bands of 44 pixels run from the foot down to the bottom edge, at most 8 of them. With foot
    // 600 and bottom 700, the bands are 600-644, 644-688 and 688-700.
    for (int i = 1; i <= kMaxBands && footY + 44 * (i - 1) < bounds.bottom; ++i) {
        int top = footY + 44 * (i - 1), bottom = std::min(footY + 44 * i, int(bounds.bottom));
        auto* piece = new CBigMobComponent(this, i, top, bottom);
        piece->prev = last;
        if (last)
            last->next = piece;
        else
            bigMobPieces = piece;
        last = piece;
        piece->AddToDrawList();
    }
}

CCorpse::CCorpse(uint32_t s, uint16_t g, uint8_t increment) : CContainerObj(s, g, increment) { lightId = 0; }

void CCorpse::ComputeBounds() {
    CObj::ComputeBounds();
    int c = DrawMapThingie::ColumnKey(x, y), s = DrawMapThingie::DiagonalSum(x, y);
    // The same foot as a mobile's anchor, but with no drawn offset.
    int anchorX = c * 22 + 1;
    anchorY = s * 22 - 4 * z + 20;
    int v = bounds.right + 22 - anchorX;
    cellOffset = v > 44 ? v / 44 : 0;
}

void CCorpse::AddToDrawList() {
    // Always one above its z, with bands like a big mobile.
    InsertWithKey(z + 1);
    PlaceBigMobComponents(anchorY);
}

void CCorpse::RemoveFromDrawList() {
    if (!inDrawTable) return;
    if (reinterpret_cast<uintptr_t>(bigMobPieces) == MemoryManager::FREED_POINTER_PATTERN) {
        ZNReport::warning(
            "CCorpse::RemoveFromDrawList: bigMobComponents == reinterpret_cast<CBigMobComponent*>(0xdddddddd). code "
            "would have crashed. continuing...\n");
        bigMobPieces = nullptr;
    } else {
        RemoveBigMobComponents();
    }
    UnlinkFromTable("CCorpse::RemoveFromDrawList");
}

// ---- containment and wearing ----------------------------------------------------------------

void PutInContainer(CDynamicObj* item, CContainerObj* container, int px, int py) {
    if (!item || !container) return;
    if (!item->unplaced) item->RemoveFromWorld();
    ObjList& list = container->contents;
    CObj* pos = list.head;
    // Other containers insert at the head. Graphic 11000 keeps contents in rising x, 4006 in
    // falling y, and spellbooks in rising amount; an equal key goes after the ones already there.
    if (container->graphic == 11000) {
        while (pos && pos->x <= px) pos = list.Next(pos);
    } else if (container->graphic == 4006) {
        while (pos && pos->y >= py) pos = list.Next(pos);
    } else if (container->IsSpellbook()) {
        while (pos && pos->amount <= item->amount) pos = list.Next(pos);
    }
    list.InsertBefore(item, pos);
    item->owner = container;
    item->x = int16_t(px);
    item->y = int16_t(py);
    item->z = 0;
    // The item counts as placed while it stays off the world list, so a later RemoveFromWorld
    // unlinks it from the container.
    item->unplaced = 0;
    GetWorldHooks().ContainerChanged(*container, false);
    GetWorldHooks().ItemPutInContainer(*container, *item);
    // A corpse on the ground shows its clothing: draw it again.
    if (container->IsCorpse() && !container->owner && container->inDrawTable) container->AddToDrawList();
}

void Equip(CDynamicObj* item, CMobile* mobile, int layer) {
    if (!item || !mobile) return;
    if (layer < 0 || layer >= CMobile::kLayers) {
        ZNReport::warning("CObjectManager::Equip: layer %d is not a layer. ignoring the item.\n", layer);
        return;
    }
    if (!item->unplaced) item->RemoveFromWorld();
    CDynamicObj* old = mobile->equipment[layer];
    // The item already in the slot is released, unless it is the same item being equipped again.
    if (old && old != item) CObjectManager::ReleaseObject(old);
    item->layer = uint8_t(layer);
    item->owner = mobile;
    item->unplaced = 0;
    mobile->equipment[layer] = item;
    // Layer 0 is stored without holding, mount, light or hook updates.
    if (layer == 0) return;
    if (layer == 1 || layer == 2) mobile->holding = 1;
    if (layer == CMobile::kLayerMount) mobile->mounted = 1;
    if (TileData::IsLightSource(item->TileId()) && !item->onLightList) {
        CObjectManager::lightList.Push(item);
        item->onLightList = 1;
        GetDrawHost().LightChanged(*item);
    }
    GetWorldHooks().EquipmentChanged(*mobile);
}
