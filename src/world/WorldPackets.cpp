// The world update packets: objects created, moved, contained, worn, deleted; status,
// light, combat, drag results, season and the general-information sub-commands the world
// owns. Every handler reads all its fields first and acts only when they were all there.
#include "world/WorldPackets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/Config.h"
#include "core/ZNReport.h"
#include "data/MapManager.h"
#include "net/ClientRequests.h"
#include "net/ClientSock.h"
#include "net/ConnectionList.h"
#include "net/PacketManager.h"
#include "net/PacketReader.h"
#include "platform/Clock.h"
#include "platform/Services.h"
#include "world/DrawTable.h"
#include "world/Effects.h"
#include "world/ObjectManager.h"
#include "world/PathFind.h"
#include "world/Walk.h"
#include "world/WorldMap.h"

namespace {

using OM = CObjectManager;

// Every handler reaches the windows, texts and walk-path code through the installed hooks, whose
// operations do nothing unless an implementation has been installed.
WorldHooks& Hooks() { return GetWorldHooks(); }

// False while there is no player, so a packet that arrives before the player exists never matches
// it.
bool IsPlayerSerial(uint32_t serial) { return OM::player && serial == OM::player->serial; }

// Mobile packets refuse item serials and item packets mobile serials.
bool ExpectMobile(uint32_t serial, const char* method) {
    // Refuses any serial that IsItemSerial accepts. The method name appears only in the warning
    // text.
    if (!IsItemSerial(serial)) return true;
    ZNReport::warning("CObjectManager::%s: serial 0x%08X is an item serial in a mobile packet. ignored.\n", method,
                      unsigned(serial));
    return false;
}

// The mirror of ExpectMobile: only serials that IsItemSerial accepts pass.
bool ExpectItem(uint32_t serial, const char* method) {
    if (IsItemSerial(serial)) return true;
    ZNReport::warning("CObjectManager::%s: serial 0x%08X is a mobile serial in an item packet. ignored.\n", method,
                      unsigned(serial));
    return false;
}

// Accepts 0 up to kLayers - 1, because the layer indexes the mobile's equipment slots. Anything
// else is reported and refused.
bool ValidLayer(int layer, const char* method) {
    if (layer >= 0 && layer < CMobile::kLayers) return true;
    ZNReport::warning("CObjectManager::%s: layer %d is outside the %d equipment layers. ignored.\n", method, layer,
                      CMobile::kLayers);
    return false;
}

// The player's flags from a mobile packet: re-inserted and its status refreshed on change.
void TakePlayerFlags(uint8_t flags) {
    // Dereferences the player without a check. Both callers reach it only with a player:
    // MobileMoving through a found mobile equal to the player, and MobileIncoming through
    // IsPlayerSerial.
    CPlayerMobile* p = OM::player;
    // Identical flags stop here, so a stream of unchanged mobile packets costs no draw-table
    // insertion and no status refresh.
    if (p->serverFlags == flags) return;
    p->serverFlags = flags;
    // Only a player already in the draw table is added again. An unplaced player stays out.
    if (p->inDrawTable) p->AddToDrawList();
    Hooks().StatusChanged(p->serial);
}

// Creates or reuses the item of an equipment entry and wears it.
void EquipEntry(uint32_t itemSerial, uint16_t graphic, uint8_t increment, int layer, CMobile* mobile, uint16_t hue,
                const char* method) {
    // Both checks run before any object is touched, so a refused entry leaves the wearer's
    // equipment as it was.
    if (!ExpectItem(itemSerial, method) || !ValidLayer(layer, method)) return;
    // Graphics at or above 0x4000 are replaced with 1 before the item is looked up or created.
    if (graphic >= 0x4000) graphic = 1;
    CDynamicObj* item = OM::FindObject(itemSerial);
    // A serial that already names a mobile is left alone. This entry does not turn it into
    // equipment.
    if (item && item->IsMobile()) return;
    // A known item is taken out of its current place first and then reused under its serial, with
    // the new increment and graphic.
    if (item) {
        item->RemoveFromWorld();
        item->animOffset = int8_t(increment);
        item->SetGraphic(graphic);
    } else {
        // An unknown serial creates the object with the given graphic and increment.
        item = OM::CreateObject(itemSerial, graphic, increment);
    }
    item->SetHue(hue);
    // The hue is set in both branches before the item is worn on the given layer.
    Equip(item, mobile, layer);
}

// ---- objects ----------------------------------------------------------------------------------

void ObjectInfo(CClientSock&, CPacketReader& r) {  // 0x1A
    uint32_t serial = r.Get32();
    // The top bit of the serial says an amount field follows, and it is cleared before the serial
    // is used. For example, 0x80001234 reads an amount and names serial 0x00001234.
    bool hasAmount = serial & 0x80000000u;
    serial &= 0x7FFFFFFFu;
    uint16_t graphic = r.Get16();
    // Likewise, bit 15 of the graphic announces an increment byte. It is stripped, leaving a
    // 15-bit graphic.
    bool hasIncrement = graphic & 0x8000;
    graphic &= 0x7FFF;
    uint8_t increment = hasIncrement ? r.Get8() : 0;
    // An absent amount counts as 1.
    uint16_t amount = hasAmount ? r.Get16() : 1;
    uint16_t x = r.Get16();
    // x carries the direction flag in bit 15. y carries the hue flag in bit 15 and the flags flag
    // in bit 14, so x keeps 15 bits while y keeps only 14 (0x3FFF).
    bool hasDirection = x & 0x8000;
    x &= 0x7FFF;
    uint16_t y = r.Get16();
    bool hasHue = y & 0x8000, hasFlags = y & 0x4000;
    y &= 0x3FFF;
    // Optional fields are read in wire order: direction, height, hue, flags. A clear flag means
    // the field is absent, not zero-filled.
    uint8_t direction = hasDirection ? r.Get8() : 0;
    // The height is a signed byte, so 0xF6 reads as -10.
    int z = int8_t(r.Get8());
    uint16_t hue = hasHue ? r.Get16() : 0;
    uint8_t flags = hasFlags ? r.Get8() : 0;
    // This packet never moves the player; a packet for the player's serial is dropped.
    if (r.Failed() || IsPlayerSerial(serial)) return;
    if (!ExpectItem(serial, "HandleMove")) return;
    OM::HandleMove(serial, graphic, increment, amount, x, y, z, direction, hue, flags);
}

void PlayerEnters(CClientSock&, CPacketReader& r) {  // 0x1B
    uint32_t serial = r.Get32();
    // Four bytes between the serial and the body are skipped unread.
    r.Skip(4);
    uint16_t body = r.Get16();
    int x = r.Get16(), y = r.Get16();
    // Unlike the other world packets, the height here is a signed 16-bit field.
    int z = int16_t(r.Get16());
    uint8_t direction = r.Get8();
    if (r.Failed()) return;
    if (!ExpectMobile(serial, "EnterWorld")) return;
    OM::EnterWorld(serial, body, x, y, z, direction);
}

// No item-or-mobile check: DeleteObject receives any serial.
void Delete(CClientSock&, CPacketReader& r) {  // 0x1D
    uint32_t serial = r.Get32();
    if (r.Failed()) return;
    OM::DeleteObject(serial);
}

void PlayerUpdate(CClientSock&, CPacketReader& r) {  // 0x20
    uint32_t serial = r.Get32();
    uint16_t body = r.Get16();
    r.Skip(1);
    uint16_t hue = r.Get16();
    uint8_t flags = r.Get8();
    int x = r.Get16(), y = r.Get16();
    r.Skip(2);
    uint8_t direction = r.Get8();
    int z = int8_t(r.Get8());
    // Only the player's own serial is accepted. An update for any other serial is dropped after
    // being read.
    if (r.Failed() || !IsPlayerSerial(serial)) return;
    CPlayerMobile* p = OM::player;
    // Compared before the flags are overwritten below, so the status refresh at the end fires only
    // on a real change.
    bool flagsChanged = p->serverFlags != flags;
    Hooks().CloseBankWindow(*p);
    // A placement lowers the death screen, so walking and step animation can resume.
    Walk::SetDeathScreen(false);
    // The server's placement ends a path walk: its nodes were planned from elsewhere.
    PathManager::EndPathWalk();
    // The walk queue, counters and flags are emptied before the position changes, so no predicted
    // step is applied on top of the new place.
    Walk::ResetWalk();
    // The player leaves the draw table while its graphic, hue and position change.
    p->RemoveFromDrawList();
    p->graphic = p->drawGraphic = body;
    // The direction byte is split: bit 7 becomes the running flag, and the low three bits are
    // stored in lightId as they stand.
    p->running = direction & 0x80;
    p->lightId = direction & 7;
    p->SetHue(hue);
    p->serverFlags = flags;
    // Queued moves, the remaining frames of a step and the drawn offset are all zeroed, so the
    // player stands at the new cell at once instead of finishing a step.
    p->queuedMoves = 0;
    p->stepFramesLeft = 0;
    p->drawnOffsetX = p->drawnOffsetY = 0;
    p->MoveTo(x, y, z);
    // The map view is set to the new cell.
    MapManager::SetView(x, y, z, 0);
    // false tells the hooks this is a placement by update rather than a world entry.
    Hooks().PlayerPlaced(false);
    if (flagsChanged) Hooks().StatusChanged(serial);
}

// ---- the player's walk ------------------------------------------------------------------------

void MoveReject(CClientSock&, CPacketReader& r) {  // 0x21
    // Wire order: sequence, x, y, direction, then a signed height byte.
    uint8_t sequence = r.Get8();
    int x = r.Get16(), y = r.Get16();
    uint8_t direction = r.Get8();
    int z = int8_t(r.Get8());
    if (r.Failed()) return;
    // A rejected step ends any path walk before the walk queue hears of it, since the path's nodes
    // were planned from a position the player no longer holds.
    PathManager::EndPathWalk();
    Walk::HandleMoveReject(sequence, x, y, z, direction);
}

void MoveAck(CClientSock&, CPacketReader& r) {  // 0x22
    // The notoriety travels with the acknowledgement of the step carrying this sequence.
    uint8_t sequence = r.Get8(), notoriety = r.Get8();
    if (r.Failed()) return;
    Walk::HandleMoveAck(sequence, notoriety);
}

void ServerMove(CClientSock&, CPacketReader& r) {  // 0x97
    // A single direction byte; the walk code applies the forced step.
    uint8_t direction = r.Get8();
    if (r.Failed()) return;
    Walk::HandleServerMove(direction);
}

// One 19-byte entry: serial 4, graphic 2, increment 1, amount 2, x 2, y 2, container 4, hue 2. The
// same layout serves 0x25 and every entry of 0x3C.
struct ContainerEntry {
    uint32_t serial;
    uint16_t graphic;
    uint8_t increment;
    uint16_t amount;
    uint16_t x, y;
    uint32_t container;
    uint16_t hue;
};

// Reads the fields in wire order. On a short packet the reader fails and the caller drops the
// entry.
ContainerEntry ReadContainerEntry(CPacketReader& r) {
    ContainerEntry e;
    e.serial = r.Get32();
    e.graphic = r.Get16();
    e.increment = r.Get8();
    e.amount = r.Get16();
    e.x = r.Get16();
    e.y = r.Get16();
    e.container = r.Get32();
    e.hue = r.Get16();
    return e;
}

void AddToContainer(CClientSock&, CPacketReader& r) {  // 0x25
    ContainerEntry e = ReadContainerEntry(r);
    if (r.Failed()) return;
    OM::AddToContainer(e.serial, e.graphic, e.increment, e.amount, e.x, e.y, e.container, e.hue);
}

void ContainerContents(CClientSock&, CPacketReader& r) {  // 0x3C
    // kEntry must equal the bytes ReadContainerEntry consumes (19). Both the size check and the
    // rewinding second pass rely on it.
    constexpr size_t kEntry = 19;
    size_t count = r.Get16();
    if (r.Failed()) return;
    // The whole list is checked before anything changes: 10 entries need 190 bytes, so with 150
    // remaining nothing is applied. count is at most 65535, so the product cannot overflow.
    if (count * kEntry > r.Remaining()) {
        ZNReport::warning("CObjectManager::ContainerContents: %zu entries do not fit in %zu bytes. ignored.\n", count,
                          r.Remaining());
        r.Skip(count * kEntry);  // marks the reader failed for the dispatcher's report
        return;
    }
    // An empty list changes nothing; not even the container is cleared.
    if (count == 0) return;
    // Two passes. The first entry is read only to learn which container is being filled, then the
    // reader rewinds here and every entry is applied.
    size_t first = r.Position();
    ContainerEntry e = ReadContainerEntry(r);
    const uint32_t firstContainer = e.container;
    CDynamicObj* c = OM::FindObject(firstContainer);
    CContainerObj* container = nullptr;
    // Only that first container's old contents are released, so items missing from the new list
    // disappear. When a mobile owns the container, its bank window also closes.
    if (c && c->IsContainer()) {
        container = static_cast<CContainerObj*>(c);
        container->ReleaseContents();
        if (container->owner && container->owner->IsMobile())
            Hooks().CloseBankWindow(*static_cast<CMobile*>(container->owner));
    }
    r.SetPosition(first);
    // Entries naming a different container are still added, but that container was not emptied
    // first.
    for (size_t i = 0; i < count; ++i) {
        e = ReadContainerEntry(r);
        OM::AddToContainer(e.serial, e.graphic, e.increment, e.amount, e.x, e.y, e.container, e.hue);
    }
    // The first container may have gone while the entries were applied (a loop refused, or
    // an entry that replaced it): find it again.
    c = OM::FindObject(firstContainer);
    // The full refresh fires only if the same object still stands under the first container's
    // serial.
    if (container && c == container) Hooks().ContainerChanged(*container, true);
}

void EquipItem(CClientSock&, CPacketReader& r) {  // 0x2E
    uint32_t itemSerial = r.Get32();
    uint16_t graphic = r.Get16();
    uint8_t increment = r.Get8();
    int layer = r.Get8();
    uint32_t mobileSerial = r.Get32();
    uint16_t hue = r.Get16();
    if (r.Failed()) return;
    // The wearer's serial is checked before the lookup. An unknown wearer drops the packet without
    // a warning.
    if (!ExpectMobile(mobileSerial, "EquipItem")) return;
    CMobile* mobile = OM::FindMobile(mobileSerial);
    if (!mobile) return;
    // EquipEntry repeats these checks. Here they keep the wearer from leaving the draw table for
    // an entry that would be refused anyway.
    if (!ExpectItem(itemSerial, "EquipItem") || !ValidLayer(layer, "EquipItem")) return;
    // The wearer leaves the draw table while its equipment changes and returns only if it was
    // there before, so an unplaced mobile stays out.
    bool placed = mobile->inDrawTable;
    mobile->RemoveFromDrawList();
    EquipEntry(itemSerial, graphic, increment, layer, mobile, hue, "EquipItem");
    if (placed) mobile->AddToDrawList();
}

// The leading fields that a mobile's move (0x77) and its arrival (0x78) share.
struct MobileFields {
    uint32_t serial = 0;
    uint16_t body = 0;
    int x = 0, y = 0, z = 0;
    uint8_t direction = 0;
    uint16_t hue = 0;
    uint8_t flags = 0, notoriety = 0;
};

// Wire order: serial 4, body 2, x 2, y 2, signed height 1, direction 1, hue 2, flags 1, notoriety
// 1, making 16 bytes. After them, 0x78 continues with its equipment list.
MobileFields ReadMobileFields(CPacketReader& r) {
    MobileFields f;
    f.serial = r.Get32();
    f.body = r.Get16();
    f.x = r.Get16();
    f.y = r.Get16();
    f.z = int8_t(r.Get8());
    f.direction = r.Get8();
    f.hue = r.Get16();
    f.flags = r.Get8();
    f.notoriety = r.Get8();
    return f;
}

void MobileMoving(CClientSock&, CPacketReader& r) {  // 0x77
    MobileFields f = ReadMobileFields(r);
    if (r.Failed()) return;
    if (!ExpectMobile(f.serial, "MobileMoving")) return;
    CMobile* m = OM::FindMobile(f.serial);
    // Unlike 0x78, this handler does nothing for a serial that is not yet known.
    if (!m) return;
    m->SetNotoriety(f.notoriety);
    // For the player, only notoriety and flags are taken. Its position is left to the walk code.
    if (m == OM::player) {
        TakePlayerFlags(f.flags);
        return;
    }
    if (m->inDrawTable) m->AddToDrawList();
    // Mobiles go through the same HandleMove as items, with increment 0 and amount 1.
    OM::HandleMove(f.serial, f.body, 0, 1, f.x, f.y, f.z, f.direction, f.hue, f.flags);
}

void MobileIncoming(CClientSock&, CPacketReader& r) {  // 0x78
    MobileFields f = ReadMobileFields(r);
    if (r.Failed()) return;
    uint32_t serial = f.serial;
    if (!ExpectMobile(serial, "MobileIncoming")) return;
    // Whether the serial was known before this packet decides the name request at the end.
    bool known = OM::FindObject(serial) != nullptr;
    if (IsPlayerSerial(serial))
        TakePlayerFlags(f.flags);
    else
        OM::HandleMove(serial, f.body, 0, 1, f.x, f.y, f.z, f.direction, f.hue, f.flags);
    // Looked up again after HandleMove, since the mobile may have been created there.
    CMobile* m = OM::FindMobile(serial);
    if (!m) return;  // out of view: released again
    m->SetNotoriety(f.notoriety);
    bool placed = m->inDrawTable;
    // The mobile leaves the draw table while its equipment list is applied; the branch after the
    // loop decides whether it returns.
    m->RemoveFromDrawList();
    // The equipment list ends at a zero serial or at the end of the packet. The guard caps it at
    // 256 entries.
    for (int guard = 0; guard < 256; ++guard) {
        uint32_t itemSerial = r.Get32();
        if (r.Failed() || itemSerial == 0) break;
        uint16_t graphic = r.Get16();
        int layer = r.Get8();
        // Bit 15 of the graphic says a hue follows and is stripped afterwards. For example, 0x8203
        // reads a hue and wears graphic 0x0203.
        uint16_t itemHue = (graphic & 0x8000) ? r.Get16() : 0;
        graphic &= 0x7FFF;
        if (r.Failed()) break;
        // Increment 0. A bad serial or layer in one entry skips only that entry.
        EquipEntry(itemSerial, graphic, 0, layer, m, itemHue, "MobileIncoming");
    }
    if (m->IsWorn() && m->layer == CMobile::kLayerMount && !m->equipment[CMobile::kLayerMount]) {
        // Worn by another mobile as its mount and without a mount of its own: the rider got
        // off. It leaves the rider (whose mounted flag goes with the slot) and stands at its
        // own location.
        m->RemoveFromWorld();
        m->SetLocation(m->x, m->y, m->z);
    } else if (placed || !m->unplaced) {
        m->AddToDrawList();
    }
    // The player's mounted value is cleared whenever its mount slot is empty, including after an
    // entry of this packet for another mobile.
    if (OM::player && !OM::player->equipment[CMobile::kLayerMount]) OM::player->mounted = 0;
    // An open status window for this serial makes a fresh status request to the server.
    if (Hooks().StatusWindowOpen(serial)) ClientRequests::StatusRequest(ClientRequests::kStatus, serial);
    // At most one look request per mobile: only for a serial unknown before this packet, not yet
    // seen, not the player, with a nonzero graphic and without flag 0x80.
    if (Config::ShowIncomingNames && !known && !m->seen && m != OM::player && m->graphic != 0 &&
        !(m->serverFlags & 0x80)) {
        m->seen = true;
        ClientRequests::Look(serial);
    }
}

void CorpseClothing(CClientSock&, CPacketReader& r) {  // 0x89
    uint32_t serial = r.Get32();
    if (r.Failed()) return;
    CDynamicObj* o = OM::FindObject(serial);
    CCorpse* corpse = o && o->IsCorpse() ? static_cast<CCorpse*>(o) : nullptr;
    // Pairs of a layer byte and an item serial, ended by layer 0, by the end of the packet, or
    // after 40 pairs.
    for (int i = 0; i < 40; ++i) {
        int layer = r.Get8();
        if (r.Failed() || layer == 0) break;
        uint32_t item = r.Get32();
        if (r.Failed()) break;
        // An out-of-range layer skips its pair but reading goes on.
        if (!ValidLayer(layer, "CorpseClothing")) continue;
        // Layer n fills slot n - 1, and layers above kClothingLayers are read and dropped. Without
        // a corpse for the serial, the pairs are still consumed.
        if (corpse && layer <= CCorpse::kClothingLayers) corpse->clothing[layer - 1] = item;
    }
    if (corpse && corpse->inDrawTable) DrawMapThingie::Dirty(*corpse);
}

// ---- status -----------------------------------------------------------------------------------

void HitsManaStamina(CClientSock&, CPacketReader& r) {  // 0xA1, 0xA2, 0xA3
    // One handler serves three ids: the packet id picks which maximum and current pair is stored.
    uint8_t id = r.Id();
    uint32_t serial = r.Get32();
    int maximum = r.Get16(), current = r.Get16();
    if (r.Failed()) return;
    if (CMobile* m = OM::FindMobile(serial)) {
        if (id == 0xA1) m->maxHits = maximum, m->hits = current;
        if (id == 0xA2) m->maxMana = maximum, m->mana = current;
        if (id == 0xA3) m->maxStamina = maximum, m->stamina = current;
    }
    // The status hook fires even when no mobile has this serial.
    Hooks().StatusChanged(serial);
}

void MobileAttributes(CClientSock&, CPacketReader& r) {  // 0x2D
    uint32_t serial = r.Get32();
    // Six values in wire order: maximum hits, hits, maximum mana, mana, maximum stamina, stamina.
    int v[6];
    for (int& value : v) value = r.Get16();
    if (r.Failed()) return;
    if (CMobile* m = OM::FindMobile(serial)) {
        m->maxHits = v[0], m->hits = v[1];
        m->maxMana = v[2], m->mana = v[3];
        m->maxStamina = v[4], m->stamina = v[5];
    }
    Hooks().StatusChanged(serial);
}

// A before value of -1 or an unchanged value is not reported. For example, strength 50 becoming 53
// gives "changed by 3. It is now 53."
void ReportStatChange(const char* stat, int before, int after) {
    if (!Config::StatReport || before == -1 || before == after) return;
    char text[128];
    std::snprintf(text, sizeof text, "Your %s has changed by %d.  It is now %d.", stat, after - before, after);
    Hooks().SystemText(text, 368);
}

void MobileStatus(CClientSock&, CPacketReader& r) {  // 0x11
    uint32_t serial = r.Get32();
    // The name is a text field of 30.
    std::string name = r.GetText(30);
    int hits = r.Get16(), maxHits = r.Get16();
    const uint8_t renamable = r.Get8();
    // The stats after this byte are read only when it is nonzero; otherwise those locals keep 0.
    uint8_t extended = r.Get8();
    uint8_t female = 0;
    int str = 0, dex = 0, intel = 0, stam = 0, maxStam = 0, mana = 0, maxMana = 0, armour = 0, weight = 0;
    uint32_t gold = 0;
    if (extended) {
        female = r.Get8();
        str = r.Get16(), dex = r.Get16(), intel = r.Get16();
        stam = r.Get16(), maxStam = r.Get16(), mana = r.Get16(), maxMana = r.Get16();
        gold = r.Get32();
        armour = r.Get16(), weight = r.Get16();
    }
    if (r.Failed()) return;
    if (CMobile* m = OM::FindMobile(serial)) {
        m->name = name;
        m->renamable = renamable != 0;
        m->hits = hits;
        m->maxHits = maxHits;
        if (m == OM::player) {
            CPlayerMobile* p = OM::player;
            // Each change is reported against the stored value before it is overwritten on the
            // next line.
            ReportStatChange("strength", p->strength, str);
            ReportStatChange("dexterity", p->dexterity, dex);
            ReportStatChange("intelligence", p->intelligence, intel);
            p->strength = str, p->dexterity = dex, p->intelligence = intel;
            p->stamina = stam, p->maxStamina = maxStam, p->mana = mana, p->maxMana = maxMana;
            p->female = female;
            p->gold = int32_t(gold);
            p->armour = armour;
            p->weight = weight;
        }
    }
    Hooks().StatusChanged(serial);
}

// ---- light, death, animation, combat -------------------------------------------------------------

void PersonalLight(CClientSock&, CPacketReader& r) {  // 0x4E
    uint32_t serial = r.Get32();
    int level = r.Get8();
    // Only the player's own light level is kept.
    if (r.Failed() || !IsPlayerSerial(serial)) return;
    // An unchanged level triggers no light recomputation.
    if (OM::player->personalLight == level) return;
    OM::player->personalLight = level;
    Hooks().LightChanged();
}

void GlobalLight(CClientSock&, CPacketReader& r) {  // 0x4F
    int level = r.Get8();
    // As with the personal light, only a different global level reaches the hook.
    if (r.Failed() || OM::globalLight == level) return;
    OM::globalLight = level;
    Hooks().LightChanged();
}

void DeathScreen(CClientSock&, CPacketReader& r) {  // 0x2C
    int action = r.Get8();
    if (r.Failed()) return;
    // Any action other than 1 ends war mode and raises the death screen, which blocks walking
    // until a PlayerUpdate lowers it.
    if (action != 1 && OM::player) OM::player->warMode = 0;
    if (action != 1) Walk::SetDeathScreen(true);
    Hooks().DeathScreen(action);
}

void DisplayDeath(CClientSock&, CPacketReader& r) {  // 0xAF
    // Three 32-bit fields: the dying mobile, its corpse serial, and a direction of which only the
    // low three bits are used.
    uint32_t serial = r.Get32(), corpse = r.Get32(), direction = r.Get32();
    if (r.Failed()) return;
    CMobile* m = OM::FindMobile(serial);
    // The player's own death is not handled here.
    if (!m || m == OM::player) return;
    // Later packets for the old serial no longer reach the dying mobile.
    m->serial = serial | 0x80000000u;
    // The corpse is linked to the mobile's new serial, and the last field is true for direction 0.
    // A zero corpse serial records nothing.
    if (corpse) OM::deathTable.push_back({corpse, m->serial, uint8_t(direction & 7), (direction & 7) == 0});
    m->dying = CObjectManager::kDeathFrames;
    m->action = -1;
}

void CharacterAnimation(CClientSock&, CPacketReader& r) {  // 0x6E
    uint32_t serial = r.Get32();
    int action = r.Get16(), frames = r.Get16(), repeats = r.Get16();
    uint8_t reverse = r.Get8(), repeat = r.Get8(), delay = r.Get8();
    if (r.Failed()) return;
    // The effects code may take the animation itself. Only when it does not does the mobile start
    // the action.
    if (Effects::RecordAnimation(serial, action, frames, repeats, reverse != 0, repeat != 0, delay)) return;
    CMobile* m = OM::FindMobile(serial);
    if (!m) return;
    // The mobile's update time is stamped before the action starts.
    m->lastUpdate = int32_t(platform::GetClock().TickCount());
    m->StartAction(action, frames, repeats, reverse != 0, repeat != 0, delay);
}

void CombatOpponent(CClientSock&, CPacketReader& r) {  // 0x2F
    // The first 32-bit value is skipped, and the second becomes the last combat opponent.
    r.Skip(4);
    uint32_t value = r.Get32();
    if (r.Failed()) return;
    OM::lastCombatOpponent = value;
}

void CombatTarget(CClientSock&, CPacketReader& r) {  // 0x30, 0x31
    // 0x30 carries a serial. 0x31 carries none and clears the target to 0.
    uint32_t serial = r.Id() == 0x30 ? r.Get32() : 0;
    if (r.Failed()) return;
    OM::combatTarget = serial;
}

void AttackTarget(CClientSock&, CPacketReader& r) {  // 0xAA
    uint32_t serial = r.Get32();
    if (r.Failed()) return;
    uint32_t old = OM::attackTarget;
    OM::attackTarget = serial;
    // Both the old and the new target are marked dirty so each is redrawn; a zero serial is
    // skipped.
    for (uint32_t s : {old, serial})
        if (CDynamicObj* o = s ? OM::FindObject(s) : nullptr)
            if (o->inDrawTable) DrawMapThingie::Dirty(*o);
    Hooks().AttackTargetChanged(old, serial);
}

void WarMode(CClientSock&, CPacketReader& r) {  // 0x72
    uint8_t war = r.Get8();
    uint8_t b[3] = {r.Get8(), r.Get8(), r.Get8()};
    if (r.Failed()) return;
    // The three bytes after the war flag are kept as they stand.
    std::copy(b, b + 3, OM::warModeBytes);
    if (CPlayerMobile* p = OM::player) {
        p->warMode = war;
        if (p->inDrawTable) p->AddToDrawList();
    }
    Hooks().WarModeChanged(war != 0);
}

// ---- drag results -----------------------------------------------------------------------------

const char* const kRefusals[] = {
    "You can not pick that up.",
    "That is too far away.",
    "That is out of sight.",
    "That item does not belong to you.  You'll have to steal it.",
    "You are already holding an item.",
};

void DragRefused(CClientSock&, CPacketReader& r) {  // 0x27
    int reason = r.Get8();
    if (r.Failed()) return;
    // A copy, because the drag state is reset further down.
    OM::DragState d = OM::drag;
    // If the picked-up object no longer exists, it is rebuilt from the saved fields and put back
    // at its saved wearer, container or ground location.
    if (d.active && !OM::FindObject(d.serial)) {
        CDynamicObj* obj = OM::CreateObject(d.serial, d.graphic, uint8_t(d.animOffset));
        obj->drawGraphic = d.drawGraphic;
        obj->hue = d.hue;
        obj->drawHue = d.drawHue;
        obj->amount = d.amount;
        obj->serverFlags = d.serverFlags;
        // The holder is the wearer when a mobile serial was saved, otherwise the container,
        // otherwise none.
        CDynamicObj* holder = d.mobileSerial ? OM::FindObject(d.mobileSerial)
                              : d.containerSerial ? OM::FindObject(d.containerSerial) : nullptr;
        // It goes back on the wearer only if that serial still names a mobile and the saved layer
        // is in range.
        if (holder && d.mobileSerial && holder->IsMobile() && d.layer >= 0 && d.layer < CMobile::kLayers) {
            auto* m = static_cast<CMobile*>(holder);
            bool placed = m->inDrawTable;
            m->RemoveFromDrawList();
            Equip(obj, m, d.layer);
            if (placed) m->AddToDrawList();
        } else if (holder && d.containerSerial && holder->IsContainer() && !holder->HasAncestor(obj)) {
            // A container is used only if it still is one and does not sit inside the rebuilt
            // object, which would close a loop.
            PutInContainer(obj, static_cast<CContainerObj*>(holder), d.x, d.y);
        } else {
            // Every other case drops the object at the saved ground location.
            obj->SetLocation(d.x, d.y, d.z);
        }
    }
    // The drag window closes and the state clears even when nothing had to be rebuilt.
    Hooks().CloseDragWindow();
    OM::drag = OM::DragState{};
    // Reasons 0 to 4 show their text; any other reason shows none.
    if (reason >= 0 && reason < int(std::size(kRefusals))) Hooks().SystemText(kRefusals[reason], 0);
}

void DragDone(CClientSock&, CPacketReader& r) {  // 0x28, 0x29
    // 0x28 carries four bytes that are skipped, and 0x29 has none. Either one ends the drag
    // without rebuilding anything.
    if (r.Id() == 0x28) r.Skip(4);
    if (r.Failed()) return;
    OM::drag = OM::DragState{};
}

// ---- follow, group, server change, names, shop ----------------------------------------------------

void Follow(CClientSock&, CPacketReader& r) {  // 0x15
    uint32_t a = r.Get32(), b = r.Get32();
    if (r.Failed() || !OM::player) return;
    CPlayerMobile* p = OM::player;
    // A zero in either serial stops following; otherwise the second serial becomes the followed
    // one.
    if (a == 0 || b == 0) {
        p->following = false;
        p->followSerial = 0;
        Hooks().OverheadText(*p, "No longer following.");
        return;
    }
    p->following = true;
    p->followSerial = b;
    // The confirmation shows above the followed object only if it is known.
    if (CDynamicObj* o = OM::FindObject(b)) Hooks().OverheadText(*o, "Now following.");
}

void Group(CClientSock&, CPacketReader& r) {  // 0x39
    uint32_t a = r.Get32(), b = r.Get32();
    if (r.Failed()) return;
    // With the player's serial first, the second serial names the new group member. The pairs (0,
    // 0) and (0, 1) give system texts; any other pair does nothing.
    if (a != 0 && IsPlayerSerial(a)) {
        if (CDynamicObj* o = OM::FindObject(b)) Hooks().OverheadText(*o, "Now grouped.");
    } else if (a == 0 && b == 0) {
        Hooks().SystemText("Illegal group.", 0);
    } else if (a == 0 && b == 1) {
        Hooks().SystemText("Removed from group.", 0);
    }
}

void ServerChange(CClientSock&, CPacketReader& r) {  // 0x76
    // The 15 bytes are skipped unread, and the view is set again at the current centre.
    r.Skip(15);
    if (r.Failed()) return;
    MapPoint c = MapManager::Centre();
    MapManager::SetView(c.x, c.y, c.z, 0);
}

void NameReply(CClientSock&, CPacketReader& r) {  // 0x98
    uint32_t serial = r.Get32();
    // The name runs to the end of the packet.
    std::string name = r.GetText(r.Remaining());
    if (r.Failed()) return;
    Hooks().NameReply(serial, name);
}

void BuyList(CClientSock&, CPacketReader& r) {  // 0x74
    uint32_t serial = r.Get32();
    int count = r.Get8();
    if (r.Failed()) return;
    CDynamicObj* c = OM::FindObject(serial);
    CContainerObj* container = c && c->IsContainer() ? static_cast<CContainerObj*>(c) : nullptr;
    // Prices are matched to the container's contents in list order: entry i goes to the i-th item.
    // Entries past the last item are read and dropped.
    CObj* item = container ? container->contents.head : nullptr;
    for (int i = 0; i < count; ++i) {
        uint32_t price = r.Get32();
        size_t length = r.Get8();
        // Each description is a length byte followed by that many bytes, cut at the first zero
        // byte by strnlen.
        const uint8_t* text = r.GetPointer(length);
        if (r.Failed()) return;
        if (!item) continue;
        auto* d = static_cast<CDynamicObj*>(item);
        d->shopPrice = price;
        d->shopDescription.assign(reinterpret_cast<const char*>(text), strnlen(reinterpret_cast<const char*>(text), length));
        item = container->contents.Next(item);
    }
}

// ---- general information, map check, marks, drag effect, season ---------------------------------

bool IsMainConnection(CClientSock& from) {
    // With no main socket recorded, every connection counts as the main one.
    return ConnectionList::mainSocket == nullptr || &from == ConnectionList::mainSocket;
}

void GeneralInfo(CClientSock& from, CPacketReader& r) {  // 0xBF
    uint16_t sub = r.Get16();
    if (r.Failed()) return;
    switch (sub) {
        // Sub 1 replaces all five walk keys and sub 2 adds one. The main connection's keys go to
        // the player's walk, another connection's to the hook.
        case 1: {
            uint32_t keys[5];
            for (uint32_t& k : keys) k = r.Get32();
            if (r.Failed()) break;
            if (IsMainConnection(from))
                Walk::SetWalkKeys(keys, 5, true);
            else
                Hooks().WalkKeys(from, keys, 5, true);
            break;
        }
        case 2: {
            uint32_t key = r.Get32();
            if (r.Failed()) break;
            if (IsMainConnection(from))
                Walk::SetWalkKeys(&key, 1, false);
            else
                Hooks().WalkKeys(from, &key, 1, false);
            break;
        }
        // Sub 8 sets the map for the main connection. For another connection, the hook receives
        // the reader already past the map byte.
        case 8: {
            int map = r.Get8();
            if (r.Failed()) break;
            if (IsMainConnection(from))
                MapManager::SetMap(map);
            else
                Hooks().GeneralInfo(from, sub, r);
            break;
        }
        // Any other sub goes to the hook with the reader just past the sub number.
        default:
            Hooks().GeneralInfo(from, sub, r);
            break;
    }
}

// The packet's content is not read: any 0xC6 enables the map check.
void MapCheck(CClientSock&, CPacketReader&) { MapManager::EnableMapCheck(true); }  // 0xC6

void MarkObject(CClientSock&, CPacketReader& r) {  // 0xC4
    uint32_t serial = r.Get32();
    uint8_t on = r.Get8();
    if (r.Failed()) return;
    auto& set = OM::marked;
    // Serial 0xFFFFFFFF clears every mark, redrawing each marked object still in the draw table.
    if (serial == 0xFFFFFFFFu) {
        for (uint32_t s : set)
            if (CDynamicObj* o = OM::FindObject(s))
                if (o->inDrawTable) DrawMapThingie::Dirty(*o);
        set.clear();
        return;
    }
    CDynamicObj* o = OM::FindObject(serial);
    // An unknown serial changes nothing.
    if (!o) return;
    auto it = std::find(set.begin(), set.end(), serial);
    // The list holds each serial once, so adding a marked serial or removing an unmarked one
    // changes nothing, but the object is still redrawn.
    if (on && it == set.end()) set.push_back(serial);
    if (!on && it != set.end()) set.erase(it);
    if (o->inDrawTable) DrawMapThingie::Dirty(*o);
}


void Season(CClientSock&, CPacketReader& r) {  // 0xBC
    int season = r.Get8();
    int change = r.Get8();
    if (r.Failed()) return;
    // Values above 4, or 4 without the Desolation option, fall back to season 0.
    if (season > 4 || (season == 4 && !Config::Desolation)) season = 0;
    // While season 4 is current, a change byte of 0 keeps it.
    if (OM::season == 4 && change == 0) return;
    if (season == OM::season) return;
    OM::ChangeSeason(season);
}

struct Handler {
    uint8_t id;
    PacketHandlerFn fn;
};

// Adapts a two-argument handler to the dispatcher's signature; the leading void* is ignored.
template <void (*F)(CClientSock&, CPacketReader&)>
void Adapt(void*, CClientSock& from, CPacketReader& r) {
    F(from, r);
}

// Maps each packet id to its handler, with 0x23, 0x70, 0x7B, 0xC0 and 0xC7 all going to
// Effects::HandlePacket. Dispatch takes the first match, so a repeated id would never reach its
// second entry.
const Handler kHandlers[] = {
    {0x11, Adapt<MobileStatus>},     {0x15, Adapt<Follow>},           {0x1A, Adapt<ObjectInfo>},
    {0x1B, Adapt<PlayerEnters>},       {0x1D, Adapt<Delete>},           {0x20, Adapt<PlayerUpdate>},
    {0x21, Adapt<MoveReject>},       {0x22, Adapt<MoveAck>},          {0x97, Adapt<ServerMove>},
    {0x23, Adapt<Effects::HandlePacket>},       {0x25, Adapt<AddToContainer>},   {0x27, Adapt<DragRefused>},
    {0x28, Adapt<DragDone>},         {0x29, Adapt<DragDone>},         {0x2C, Adapt<DeathScreen>},
    {0x2D, Adapt<MobileAttributes>}, {0x2E, Adapt<EquipItem>},        {0x2F, Adapt<CombatOpponent>},
    {0x30, Adapt<CombatTarget>},     {0x31, Adapt<CombatTarget>},     {0x39, Adapt<Group>},
    {0x3C, Adapt<ContainerContents>}, {0x4E, Adapt<PersonalLight>},   {0x4F, Adapt<GlobalLight>},
    {0x6E, Adapt<CharacterAnimation>}, {0x72, Adapt<WarMode>},        {0x74, Adapt<BuyList>},
    {0x76, Adapt<ServerChange>},     {0x77, Adapt<MobileMoving>},     {0x78, Adapt<MobileIncoming>},
    {0x89, Adapt<CorpseClothing>},   {0x98, Adapt<NameReply>},        {0xA1, Adapt<HitsManaStamina>},
    {0xA2, Adapt<HitsManaStamina>},  {0xA3, Adapt<HitsManaStamina>},  {0xAA, Adapt<AttackTarget>},
    {0xAF, Adapt<DisplayDeath>},     {0xBC, Adapt<Season>},           {0xBF, Adapt<GeneralInfo>},
    {0xC4, Adapt<MarkObject>},       {0xC6, Adapt<MapCheck>},
    {0x70, Adapt<Effects::HandlePacket>},   {0x7B, Adapt<Effects::HandlePacket>},
    {0xC0, Adapt<Effects::HandlePacket>},   {0xC7, Adapt<Effects::HandlePacket>},
};

}  // namespace

namespace WorldPackets {

// The same 45 ids as kHandlers, 0x1B included, though not in the same order. A handler added to
// one table needs its id in the other.
const uint8_t kIds[] = {0x11, 0x15, 0x1A, 0x1B, 0x1D, 0x20, 0x21, 0x22, 0x23, 0x25, 0x27, 0x28, 0x29,
                        0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x39, 0x3C, 0x4E, 0x4F, 0x6E, 0x72, 0x74,
                        0x76, 0x77, 0x78, 0x89, 0x97, 0x98, 0xA1, 0xA2, 0xA3, 0xAA, 0xAF, 0xBC, 0xBF,
                        0xC4, 0xC6, 0x70, 0x7B, 0xC0, 0xC7};
const int kIdCount = int(std::size(kIds));

void Register() {
    // A refused id is reported, and the remaining ids still register.
    for (const Handler& h : kHandlers)
        // The login session owns the player-enters packet and hands it on to PlacePlayer.
        if (h.id != 0x1B && !PacketManager::RegisterHandler(h.id, h.fn))
            ZNReport::warning("CObjectManager::RegisterPackets: the dispatcher refused id 0x%02X.\n", unsigned(h.id));
}

bool Dispatch(CClientSock& from, CPacketReader& packet) {
    // An empty packet or an unknown id returns false. Unlike Register, this reaches every handler,
    // 0x1B included.
    if (packet.Length() == 0) return false;
    for (const Handler& h : kHandlers)
        if (h.id == packet.Id()) {
            // nullptr fills the context argument that Adapt ignores.
            h.fn(nullptr, from, packet);
            return true;
        }
    return false;
}

}  // namespace WorldPackets

void CObjectManager::RegisterPackets() { WorldPackets::Register(); }

// The login session's way into the 0x1B handler that Register leaves out.
void CObjectManager::PlacePlayer(CClientSock& from, CPacketReader& packet) { PlayerEnters(from, packet); }
