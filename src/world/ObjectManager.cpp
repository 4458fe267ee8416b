// The object manager: creating, finding, moving, containing and deleting server objects,
// the per-frame pass, picking and the labels kept for deleted objects.
#include "world/ObjectManager.h"

#include <algorithm>
#include <cstdlib>

#include "core/App.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "core/MemoryManager.h"
#include "core/ZNReport.h"
#include "data/AnimData.h"
#include "data/MapManager.h"
#include "data/TileData.h"
#include "net/ClientRequests.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "world/DrawTable.h"
#include "world/Effects.h"
#include "world/MultiManager.h"
#include "world/Walk.h"
#include "world/WorldMap.h"

namespace {

uint32_t Now() { return platform::GetClock().TickCount(); }

// The drawn position lags behind the cell by the frames still to go of the step.
void SetStepOffset(CMobile* m) {
    int n = std::max(1, int(m->stepFrames)), f = m->stepFramesLeft, d = m->Direction();
    m->drawnOffsetX = 22 * Walk::kStepPixels[d][0] * f / n;
    m->drawnOffsetY = 22 * Walk::kStepPixels[d][1] * f / n;
}

// One tick of a mobile that is not the player: the step under way counts down, then the
// next queued move is taken.
void StepOtherMobile(CMobile* m, uint32_t now) {
    bool placed = m->inDrawTable;
    if (m->stepFramesLeft > 0) {
        // The drawn position and, at the end, the cell change: out of the table first.
        m->RemoveFromDrawList();
        --m->stepFramesLeft;
        SetStepOffset(m);
        if (placed) m->AddToDrawList();
    }
    if (m->stepFramesLeft == 0 && m->queuedMoves > 0) {
        QueuedMove mv = m->moveQueue[0];
        std::copy(m->moveQueue + 1, m->moveQueue + m->queuedMoves, m->moveQueue);
        --m->queuedMoves;
        int dx = std::abs(mv.x - m->x), dy = std::abs(mv.y - m->y);
        bool adjacent = dx < 2 && dy < 2 && (dx || dy);
        int drop = m->z - mv.z;
        m->RemoveFromDrawList();
        m->jumping = std::abs(drop) > 21;
        m->drop = drop;
        m->running = mv.direction & 0x80;
        m->lightId = mv.direction & 7;
        m->graphic = m->drawGraphic = mv.body;
        m->serverFlags = mv.flags;
        m->x = mv.x;
        m->y = mv.y;
        m->z = mv.z;
        m->standing = 0;
        m->stepFrames = adjacent ? Walk::StepFrames(m->graphic, m->mounted, m->running, m->jumping && m->drop > 0, m->drop) : 1;
        m->stepFramesLeft = adjacent ? m->stepFrames - 1 : 0;
        SetStepOffset(m);
        if (placed) m->AddToDrawList();
    }
    if (m->stepFramesLeft == 0 && m->queuedMoves == 0 &&
        (uint32_t(now - uint32_t(m->lastUpdate)) > 2000 || m->graphic == 80 || m->graphic == 81))
        m->standing = 1;
}

// The pass at which each animation-data entry last stepped (0: none yet).
std::vector<uint32_t> animationSteppedAt(AnimData::kEntries, 0);

void EmptyList(ObjList& list) {
    // Members are owned elsewhere; only the list forgets them.
    while (CObj* o = list.head) list.Unlink(o);
}

}  // namespace

void CObjectManager::startup() {
    ZNReport::message("CObjectManager::startup: begin.\n");
    DrawMapThingie::ClearDrawTable();
    // The tile-data tables come from "tiledata.mul" through the file manager; without it
    // (tools, tests) they stay as they are.
    if (FileManager::isStarted()) TileData::LoadFile();
    if (!player) player = new CPlayerMobile(0, 0, 0);
    CApp::playerObject = player;
    CApp::playerSerial = player->serial;
    WorldMap::Install();
    Walk::startup();
    drag = DragState{};
    attackTarget = combatTarget = lastCombatOpponent = 0;
    party.clear();
    marked.clear();
    deathTable.clear();
    restoreList.clear();
    animationPass = 0;
    std::fill(animationSteppedAt.begin(), animationSteppedAt.end(), 0u);
}

void CObjectManager::shutdown() {
    Walk::shutdown();
    Effects::shutdown();
    ClearWorld();
    // Objects that never reached the world (unplaced) are still on the dynamic list.
    int guard = 0;
    for (CObj* o = dynamicList.head; o && ++guard < 10000000;) {
        auto* d = static_cast<CDynamicObj*>(o);
        if (d == player || d->owner) {
            o = dynamicList.Next(o);
            continue;
        }
        ReleaseObject(d);
        o = dynamicList.head;
    }
    if (player) {
        player->RemoveFromWorld();
        player->ReleaseLayers(0, CMobile::kLayers - 1);
        player->ReleaseContents();
        delete player;
        player = nullptr;
    }
    CApp::playerObject = nullptr;
    EmptyList(worldList);
    EmptyList(lightList);
    EmptyList(animationList);
    EmptyList(foliageList);
    // Land and statics left in the table go with it.
    for (int ty = 0; ty < DrawMapThingie::kCells; ++ty)
        for (int tx = 0; tx < DrawMapThingie::kCells; ++tx)
            while (CDrawItem* n = DrawMapThingie::table[ty][tx]) n->Release();
    DrawMapThingie::ClearDrawTable();
}

CDynamicObj* CObjectManager::FindObject(uint32_t serial) {
    if (player && serial == player->serial && serial != 0) return player;
    int guard = 0;
    for (CObj* o = dynamicList.head; o; o = dynamicList.Next(o)) {
        auto* d = static_cast<CDynamicObj*>(o);
        if (!ZN_VALID_OBJECT(d)) {
            ZNReport::error(
                "CObjectManager::FindObject: either pointer 'pObj' is not valid, or the data it points to is not "
                "valid. returning NULL.\n");
            return nullptr;
        }
        if (d->serial == serial && d != player) return d;
        if (++guard > 10000000) break;
    }
    return nullptr;
}

CMobile* CObjectManager::FindMobile(uint32_t serial) {
    CDynamicObj* o = FindObject(serial);
    return o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
}

bool CObjectManager::IsPartyMember(uint32_t serial) {
    return serial && std::find(party.begin(), party.end(), serial) != party.end();
}

bool CObjectManager::IsMarked(uint32_t serial) { return std::find(marked.begin(), marked.end(), serial) != marked.end(); }

CDynamicObj* CObjectManager::CreateObject(uint32_t serial, uint16_t graphic, uint8_t increment) {
    if (!IsItemSerial(serial)) return new CMobile(serial, graphic, increment);
    if (graphic == 0x2006) return new CCorpse(serial, graphic, increment);
    uint32_t flags = TileData::ItemFlags(graphic);
    if (flags & TileFlag::Map) return new CMapObj(serial, graphic, increment);
    if (flags & TileFlag::Container) return new CContainerObj(serial, graphic, increment);
    return new CDynamicObj(serial, graphic, increment);
}

void CObjectManager::ReleaseObject(CDynamicObj* obj) {
    if (!obj || obj == player) return;
    if (drag.active && drag.serial == obj->serial && obj->layer == 0 && obj->IsWorn()) drag.active = false;
    obj->Release();
}

void CObjectManager::HandleMove(uint32_t serial, uint16_t graphic, uint8_t increment, uint16_t amount, int x, int y,
                                int z, uint8_t direction, uint16_t hue, uint8_t flags) {
    // 1. In the wrapping part, bring the position to the side of the wrap line nearest
    //    the centre.
    MapPoint centre = MapManager::Centre();
    int W = MapManager::wrapWidth(), H = MapManager::wrapHeight();
    if (centre.x < W && x < W && W > 0 && H > 0) {
        if (x - centre.x > W / 2) x -= W;
        else if (centre.x - x > W / 2) x += W;
        if (y - centre.y > H / 2) y -= H;
        else if (centre.y - y > H / 2) y += H;
    }
    // 2. Multis are shown as item 1.
    bool multi = graphic >= 0x4000 && IsItemSerial(serial);
    uint16_t multiId = multi ? uint16_t(graphic - 0x4000) : 0;
    if (multi) graphic = 1;

    CDynamicObj* obj = FindObject(serial);
    bool created = false;
    if (obj && obj->IsMobile() != !IsItemSerial(serial)) {
        ZNReport::warning("CObjectManager::HandleMove: serial 0x%08X names an object of the other kind. ignored.\n",
                          unsigned(serial));
        return;
    }
    // 3. An existing item leaves its place first.
    if (obj && !obj->IsMobile() && !obj->isMulti) obj->RemoveFromWorld();
    if (!obj) {
        // 4. A new object.
        obj = CreateObject(serial, graphic, increment);
        created = true;
        obj->SetHue(hue);
        obj->amount = amount;
        obj->serverFlags = flags;
        if (obj->IsMobile()) {
            auto* m = static_cast<CMobile*>(obj);
            m->running = direction & 0x80;
            m->lightId = direction & 7;
            m->lastUpdate = int32_t(Now());
            m->SetLocation(x, y, z);
        }
    } else if (obj->IsMobile()) {
        // 5. A known mobile walks there through its move queue, or jumps when it is full.
        auto* m = static_cast<CMobile*>(obj);
        m->lastUpdate = int32_t(Now());
        if (m->unplaced) {
            // Taken out of the world earlier (a party member that was deleted): placed again.
            m->Teleport(x, y, z, graphic, direction, hue, flags);
            m->SetLocation(x, y, z);
        } else if (m->queuedMoves >= CMobile::kQueueSize) {
            m->Teleport(x, y, z, graphic, direction, hue, flags);
        } else {
            QueuedMove mv{int16_t(x), int16_t(y), int16_t(z), graphic, uint8_t((direction & 0x80) | (direction & 7)), flags};
            QueuedMove last = m->queuedMoves > 0
                                  ? m->moveQueue[m->queuedMoves - 1]
                                  : QueuedMove{m->x, m->y, m->z, m->graphic, uint8_t((m->running ? 0x80 : 0) | m->Direction()),
                                               m->serverFlags};
            bool repeat = last.x == mv.x && last.y == mv.y && last.z == mv.z && (last.direction & 7) == (mv.direction & 7) &&
                          last.body == mv.body && last.flags == mv.flags;
            if (!repeat) m->moveQueue[m->queuedMoves++] = mv;
            m->SetHue(hue);
        }
        // Following this mobile: far from the view centre, the path code looks for a way.
        if (player && player->following && player->followSerial == serial &&
            MapManager::DistanceTo(MapManager::Centre(), x, y) > 3)
            GetWorldHooks().FollowedMobileMoved(*m);
    }
    if (!obj->IsMobile()) {
        // 6. Items take their state and their place.
        obj->animOffset = int8_t(increment);
        obj->lightId = direction;
        obj->amount = amount;
        obj->serverFlags = flags;
        obj->SetHue(hue);
        obj->isMulti = multi;
        obj->multiId = multiId;
        if (multi) {
            // A built multi keeps the graphic of its record's first entry.
            if (!obj->multiData || obj->multiData->multiId != multiId) obj->SetGraphic(graphic);
            MultiManager::PlaceMulti(*obj, x, y, z, multiId);
        } else {
            MultiManager::ReleaseMulti(*obj);
            obj->SetGraphic(graphic);
            obj->SetLocation(x, y, z);
        }
    }
    // 7. Labels kept for the serial come back.
    if (created) {
        for (auto it = restoreList.begin(); it != restoreList.end(); ++it)
            if (it->serial == serial) {
                GetWorldHooks().RestoreLabels(*obj, it->labels);
                restoreList.erase(it);
                break;
            }
    }
    // 8. Out of view: gone again.
    if (!obj->IsInView() && !obj->IsMultiComponent()) ReleaseObject(obj);
}

void CObjectManager::AddToContainer(uint32_t serial, uint16_t graphic, uint8_t increment, uint16_t amount, int x,
                                    int y, uint32_t containerSerial, uint16_t hue) {
    if (!IsItemSerial(serial)) {
        ZNReport::warning(
            "CObjectManager::AddToContainer: serial 0x%08X is not an item serial. ignored.\n", unsigned(serial));
        return;
    }
    CDynamicObj* c = FindObject(containerSerial);
    if (!c || !c->IsContainer()) return;
    auto* container = static_cast<CContainerObj*>(c);
    if (CDynamicObj* old = FindObject(serial)) {
        // An object never holds itself nor one of its own holders.
        if (container->HasAncestor(old)) {
            ZNReport::warning(
                "CObjectManager::AddToContainer: item 0x%08X would contain itself through 0x%08X. ignored.\n",
                unsigned(serial), unsigned(containerSerial));
            return;
        }
        ReleaseObject(old);
    }
    if (graphic >= 0x4000) graphic = 1;
    CDynamicObj* obj = CreateObject(serial, graphic, increment);
    obj->SetHue(hue);
    obj->amount = amount;
    PutInContainer(obj, container, x, y);
}

void CObjectManager::DeleteObject(uint32_t serial) {
    CDynamicObj* obj = FindObject(serial);
    if (!obj || obj == player) return;
    if (obj->IsMobile())
        for (const DeathEntry& e : deathTable)
            if (e.mobile == obj->serial) return;
    if (drag.active && drag.serial == serial) drag.active = false;
    if (attackTarget == serial) {
        GetWorldHooks().AttackTargetChanged(serial, 0);
        attackTarget = 0;
    }
    if (IsPartyMember(serial)) {
        if (obj->IsMobile()) static_cast<CMobile*>(obj)->ReleaseLayers(1, 25);
        obj->RemoveFromWorld();
        return;
    }
    SavedLabels saved{serial, 0, {}};
    GetWorldHooks().CollectLabels(*obj, saved.labels);
    if (!saved.labels.empty()) restoreList.push_back(std::move(saved));
    ReleaseObject(obj);
}

void CObjectManager::ClearWorld() {
    // Multi pieces stand in the world list too: their multis release them first.
    MultiManager::ReleaseAll();
    MultiManager::ClearPreview();
    if (player) {
        player->RemoveFromWorld();
        for (int layer = 0; layer <= 25; ++layer)
            if (CDynamicObj* item = player->equipment[layer]) ReleaseObject(item);
    }
    int guard = 0;
    while (CObj* o = worldList.head) {
        if (++guard > 10000000) break;
        if (!ZN_VALID_OBJECT(o)) {
            ZNReport::error(
                "CObjectManager::ClearWorld: either pointer 'pObj' is not valid, or the data it points to is not "
                "valid. emptying the list.\n");
            worldList.Clear();
            break;
        }
        if (o->IsTransient())
            ReleaseObject(static_cast<CDynamicObj*>(o));
        else
            o->Release();
    }
    // Server objects that have no place (unplaced, not contained) go too.
    for (CObj* o = dynamicList.head; o && ++guard < 10000000;) {
        auto* d = static_cast<CDynamicObj*>(o);
        if (d == player || d->owner || IsPartyMember(d->serial)) {
            o = dynamicList.Next(o);
            continue;
        }
        ReleaseObject(d);
        o = dynamicList.head;
    }
    drag.active = false;
}

void CObjectManager::UpdateMovement() {
    // 2. Server objects lying in the world that are out of view go (party members are only
    //    taken out of the world). Every placed object is checked, not only those whose keys
    //    changed: the player's own steps move the view away from objects that never move.
    for (CObj* o = dynamicList.head; o;) {
        auto* d = static_cast<CDynamicObj*>(o);
        if (!ZN_VALID_OBJECT(d)) {
            ZNReport::error(
                "CObjectManager::UpdateMovement: either pointer 'pObj' is not valid, or the data it points to is not "
                "valid. the program may crash!\n");
            return;
        }
        d->sortPending = 0;
        if (d != player && !d->owner && !d->unplaced && !d->IsMultiComponent() && !d->IsInView()) {
            if (IsPartyMember(d->serial)) {
                d->RemoveFromWorld();
            } else {
                ReleaseObject(d);
                // Releasing may take other objects with it (contents); start over.
                o = dynamicList.head;
                continue;
            }
        }
        o = dynamicList.Next(o);
    }
    // Multi pieces come and go with the view, never deleted.
    MultiManager::UpdateVisibility();
    // 3. Other mobiles walk their queued moves and every mobile's animation advances; dying
    //    mobiles go when their time is up.
    std::vector<CMobile*> dead;
    const uint32_t now = Now();
    for (CObj* o = mobileList.head; o; o = mobileList.Next(o)) {
        auto* m = static_cast<CMobile*>(o);
        if (!ZN_VALID_OBJECT(m)) {
            ZNReport::error(
                "CObjectManager::UpdateMovement: either pointer 'pObj' is not valid, or the data it points to is not "
                "valid. the program may crash!\n");
            return;
        }
        if (m->dying > 0) {
            if (--m->dying == 0) dead.push_back(m);
            continue;
        }
        // The player's steps belong to the movement code; its frames count on here too.
        if (m != player) {
            StepOtherMobile(m, now);
            if (m->standing && m->queuedMoves == 0 && m->stepFramesLeft == 0 && !m->owner && !m->unplaced)
                Walk::MaybeIdleAnimation(*m, now);
        }
        m->UpdateAnimation();
    }
    for (CMobile* m : dead) {
        uint32_t serial = m->serial;
        deathTable.erase(std::remove_if(deathTable.begin(), deathTable.end(),
                                        [serial](const DeathEntry& e) { return e.mobile == serial; }),
                         deathTable.end());
        ReleaseObject(m);
    }
    // 4. Animated graphics step their frames.
    ++animationPass;
    for (CObj* o = animationList.head; o; o = animationList.Next(o)) {
        if (!ZN_VALID_OBJECT(o)) {
            ZNReport::error(
                "animCrap::Update: either pointer 'pObj' is not valid, or the data it points to is not valid. "
                "breaking out of loop.\n");
            break;
        }
        if (o->IsHidden()) continue;
        AnimDataEntry* entry = AnimData::GetMutable(o->graphic);
        if (!entry) continue;
        AnimDataEntry& e = *entry;
        if (e.interval == 0 || e.frameCount == 0) continue;
        if ((animationPass + e.startPhase) % e.interval != 0) continue;
        // The entry is shared by every object of the graphic: it steps once per pass, and
        // each object then shows its frame.
        uint32_t& stepped = animationSteppedAt[o->graphic];
        if (stepped != animationPass) {
            stepped = animationPass;
            e.frameCounter = uint8_t((e.frameCounter + 1) % e.frameCount);
        }
        int offset = AnimData::FrameOffset(e, e.frameCounter);
        if (offset != o->animOffset) {
            o->animOffset = int8_t(offset);
            // Another frame has its own picture size and tile data: the box and the sort
            // key are computed again.
            if (o->inDrawTable) o->AddToDrawList();
        }
    }
}

CDynamicObj* CObjectManager::GetObjAtScreenLoc(int x, int y) {
    int sx = 0, sy = 0;
    GetDrawHost().Camera(&sx, &sy);
    CDrawItem* item = DrawMapThingie::HitTest(x + sx, y + sy, true);
    if (!item) return nullptr;
    if (!ZN_VALID_OBJECT(item)) {
        ZNReport::error(
            "CObjectManager::GetObjAtScreenLoc: either pointer 'pItem' is not valid, or the data it points to is not "
            "valid. setting 'pItem = 0'.\n");
        return nullptr;
    }
    if (!item->IsObj() || !item->IsTransient()) return nullptr;
    return static_cast<CDynamicObj*>(item);
}

void CObjectManager::GetObject(CDynamicObj* obj, uint16_t amount) {
    if (!obj || obj == player || obj->IsMobile()) return;
    if (amount == 0 && obj->amount >= 2 && (obj->GetTileFlags() & TileFlag::Stackable)) {
        if (!GetWorldHooks().OpenStackWindow(*obj))
            ZNReport::warning(
                "CObjectManager::GetObject: Prevented client crash by testing for return value from "
                "'(CStackGump*)CGumpManager::OpenGump(pObj, 49, NULL, FALSE);'. It is NULL! Returning from "
                "function.\n");
        return;
    }
    if (amount == 0) amount = obj->amount;
    DragState d;
    d.active = true;
    d.serial = obj->serial;
    d.graphic = obj->graphic;
    d.drawGraphic = obj->drawGraphic;
    d.animOffset = obj->animOffset;
    d.hue = obj->hue;
    d.drawHue = obj->drawHue;
    d.amount = obj->amount;
    d.serverFlags = obj->serverFlags;
    d.tileFlags = obj->GetTileFlags();
    d.x = obj->x;
    d.y = obj->y;
    d.z = obj->z;
    if (obj->owner && obj->IsWorn()) {
        d.mobileSerial = obj->owner->serial;
        d.layer = obj->layer;
    } else if (obj->owner) {
        d.containerSerial = obj->owner->serial;
    }
    drag = d;
    uint32_t serial = obj->serial;
    ReleaseObject(obj);
    drag.active = true;
    ClientRequests::PickUp(serial, amount);
    GetWorldHooks().OpenDragWindow(serial, d.drawGraphic, d.drawHue, amount);
}

void CObjectManager::ExpireObjectLabels() {
    for (auto& s : restoreList) ++s.ages;
    restoreList.erase(std::remove_if(restoreList.begin(), restoreList.end(),
                                     [](const SavedLabels& s) { return s.ages >= kLabelAges; }),
                      restoreList.end());
}

void CObjectManager::EnterWorld(uint32_t serial, uint16_t body, int x, int y, int z, uint8_t direction) {
    if (!player) startup();
    ClearWorld();
    MapManager::Reset();
    player->serial = serial;
    CApp::playerSerial = serial;
    player->graphic = player->drawGraphic = body;
    player->lightId = direction & 7;
    player->running = direction & 0x80;
    player->queuedMoves = 0;
    player->stepFramesLeft = 0;
    // The idle time counts from the entry, not from the start of the program.
    player->lastUpdate = int32_t(Now());
    player->SetLocation(x, y, z);
    MapManager::SetView(x, y, z, 0);
    Walk::SetDeathScreen(false);
    Walk::ResetWalk();
    GetWorldHooks().PlayerPlaced(true);
}

void CObjectManager::ChangeSeason(int newSeason) {
    season = newSeason;
    MapManager::SetSeason(newSeason);
    GetWorldHooks().LightChanged();
    WorldMap::DeleteAllStatics();
    // Forget the statics window and take the land out; server objects stay.
    WorldMap::landOnly = true;
    MapManager::Reset();
    WorldMap::landOnly = false;
    Walk::ResetWalk();
    if (player && !player->unplaced) {
        int x = player->x, y = player->y, z = player->z;
        player->RemoveFromWorld();
        player->SetLocation(x, y, z);
        MapManager::SetView(x, y, z, 0);
    }
    GetWorldHooks().SeasonChanged(newSeason, newSeason == 4 && Config::Sound);
    GetDrawHost().RedrawAll();
}
