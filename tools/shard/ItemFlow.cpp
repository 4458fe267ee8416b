// What the player does with the mouse: pick up (0x07), drop (0x08), equip (0x13), look
// (0x09), use (0x06), pop-up help (0xB6), attack (0x05) and the target response (0x6C).
#include "Accounts.h"
#include "ServerPackets.h"
#include "Shard.h"
#include "ShardLog.h"
#include "ShardWorld.h"

namespace shard {

namespace {
// Set on a serial the client sends with 0x06 to ask for a paperdoll; OnUse clears it before any
// lookup, so 0x80001234 and 0x00001234 name the same object.
constexpr uint32_t kPaperdollBit = 0x80000000u;
// OnUse picks kGumpBackpack when the item's graphic is kGraphicBackpack, and kGumpBag for every
// other container graphic.
constexpr uint16_t kGumpBackpack = 0x3C, kGumpBag = 0x3D;
// The result PickUp gives when the item was taken; any other value is a refusal reason and goes
// back to the client in PickUpRefused.
constexpr uint8_t kTaken = 0xFF;
// Graphics OfferTrade gives the two trade containers and the coin pile it puts in the other side's
// container.
constexpr uint16_t kTradeBag = 0x0E76, kTradeCoins = 0x0EEE;

// Shows an item at its recorded place: on the ground by position, in a container by container and
// slot, and otherwise (Worn included) as worn by its mobile on its layer.
Bytes ItemPacket(const PlacedItem& i) {
    switch (i.where) {
    case PlacedItem::Ground: return ObjectInfo({i.serial, i.graphic, i.x, i.y, i.z, i.amount, i.hue});
    case PlacedItem::Contained: return AddToContainer({i.serial, i.graphic, i.amount, i.x, i.y, i.container, i.hue});
    case PlacedItem::Worn: break;
    }
    return WornItemPacket({i.serial, i.graphic, i.layer, i.hue}, i.mobile);
}
}  // namespace

void Shard::RegisterItemHandlers() {
    AddRoute(0x07, &Shard::OnPickUp, {Stage::InWorld});
    AddRoute(0x08, &Shard::OnDrop, {Stage::InWorld});
    AddRoute(0x13, &Shard::OnEquip, {Stage::InWorld});
    AddRoute(0x09, &Shard::OnLook, {Stage::InWorld});
    AddRoute(0x06, &Shard::OnUse, {Stage::InWorld});
    AddRoute(0xB6, &Shard::OnHelpRequest, {Stage::InWorld});
    AddRoute(0x05, &Shard::OnAttack, {Stage::InWorld});
    AddRoute(0x6C, &Shard::OnTargetResponse, {Stage::InWorld});
    AddRoute(0x6F, &Shard::OnSecureTrade, {Stage::InWorld});
}

// PickUp is judged against the player's current walk position; the amount read is logged but not
// passed on.
bool Shard::OnPickUp(Connection& c, PacketReader& r) {
    uint32_t serial = r.Get32();
    uint16_t amount = r.Get16();
    if (r.Failed()) return false;
    log_.Line("conn %u: decoded 0x07 serial=0x%08X amount=%u", c.Id(), serial, amount);
    uint8_t result = c.items.PickUp(serial, c.walk.X(), c.walk.Y());
    if (result == kTaken) {
        log_.Line("conn %u: picked up 0x%08X", c.Id(), serial);
        return true;
    }
    log_.Line("conn %u: pick-up of 0x%08X refused, reason %u", c.Id(), serial, result);
    c.Send(PickUpRefused(result), log_);
    return true;
}

// Ends a drop or equip. A refused move changes nothing on the shard and resends the item's
// recorded place. An accepted one is applied, then the moved serial is deleted and the destination
// item shown, so a merge removes the moved item and redraws the stack it joined.
void Shard::FinishItemMove(Connection& c, const ItemMove& move) {
    if (move.refused) {
        log_.Line("conn %u: 0x%08X stays where it was, reason %u", c.Id(), move.moved, move.reason);
        c.Send(PickUpRefused(move.reason), log_);
        // The client put the item back from its own copy; the shard's place is the truth.
        if (const PlacedItem* item = c.items.Find(move.moved)) c.Send(ItemPacket(*item), log_);
        return;
    }
    // Apply runs before the packets, so a later Find or Contents already sees the new place.
    c.items.Apply(move);
    c.Send(DeleteObject(move.moved), log_);
    c.Send(ItemPacket(move.to), log_);
    const PlacedItem& to = move.to;
    if (move.mergedInto)
        log_.Line("conn %u: 0x%08X joins the stack 0x%08X, now %u", c.Id(), move.moved, move.mergedInto, to.amount);
    else if (to.where == PlacedItem::Ground)
        log_.Line("conn %u: 0x%08X put on the ground at %d,%d,%d", c.Id(), to.serial, to.x, to.y, to.z);
    else if (to.where == PlacedItem::Contained)
        log_.Line("conn %u: 0x%08X put in 0x%08X at %d,%d", c.Id(), to.serial, to.container, to.x, to.y);
    else
        log_.Line("conn %u: 0x%08X worn by 0x%08X on layer %u", c.Id(), to.serial, to.mobile, to.layer);
}

bool Shard::OnDrop(Connection& c, PacketReader& r) {
    uint32_t serial = r.Get32();
    uint16_t x = r.Get16(), y = r.Get16();
    // z is a signed byte: 0xFB becomes -5, not 251.
    int z = static_cast<int8_t>(r.Get8());
    uint32_t container = r.Get32();
    if (r.Failed()) return false;
    log_.Line("conn %u: decoded 0x08 serial=0x%08X x=%u y=%u z=%d container=0x%08X", c.Id(), serial, x, y, z,
              container);
    // Drop gets both the target and the player's walk position; its ItemMove says whether the move
    // was refused and where the item ends up.
    const ItemMove move = c.items.Drop(serial, x, y, z, container, c.walk.X(), c.walk.Y());
    FinishItemMove(c, move);
    // DropApproved goes only after an accepted move, behind the delete and item packets; an
    // accepted equip in OnEquip sends none.
    if (!move.refused) c.Send(DropApproved(), log_);
    return true;
}

bool Shard::OnEquip(Connection& c, PacketReader& r) {
    uint32_t serial = r.Get32();
    uint8_t layer = r.Get8();
    uint32_t mobile = r.Get32();
    if (r.Failed()) return false;
    log_.Line("conn %u: decoded 0x13 serial=0x%08X layer=%u mobile=0x%08X", c.Id(), serial, layer, mobile);
    FinishItemMove(c, c.items.Equip(serial, layer, mobile));
    return true;
}

// Tries the played character, then scenario mobiles, then the connection's items, and the first
// match wins. On false both outputs are left as they were. The player's graphic is the male or
// female body.
bool Shard::Describe(Connection& c, uint32_t serial, std::string& text, uint16_t& graphic) {
    const Character* ch = PlayedCharacter(c);
    if (ch && serial == ch->serial) {
        text = ch->name;
        graphic = ch->female ? kBodyFemale : kBodyMale;
        return true;
    }
    if (const ScenarioMobile* m = scenario_.FindMobile(serial)) {
        text = m->name;
        graphic = m->body;
        return true;
    }
    if (const PlacedItem* item = c.items.Find(serial)) {
        text = WorldItems::Label(*item);
        graphic = item->graphic;
        return true;
    }
    return false;
}

bool Shard::OnLook(Connection& c, PacketReader& r) {
    uint32_t serial = r.Get32();
    if (r.Failed()) return false;
    log_.Line("conn %u: decoded 0x09 serial=0x%08X", c.Id(), serial);
    std::string text;
    uint16_t graphic = 0;
    if (!Describe(c, serial, text, graphic)) {
        log_.Line("conn %u: nothing to say about 0x%08X", c.Id(), serial);
        return true;
    }
    log_.Line("conn %u: label of 0x%08X: '%s'", c.Id(), serial, text.c_str());
    // The same text fills both text fields of ObjectLabel.
    c.Send(ObjectLabel(serial, graphic, text, text), log_);
    return true;
}

bool Shard::OnUse(Connection& c, PacketReader& r) {
    uint32_t raw = r.Get32();
    if (r.Failed()) return false;
    log_.Line("conn %u: decoded 0x06 serial=0x%08X", c.Id(), raw);
    const Character* ch = PlayedCharacter(c);
    // Without a played character this returns false, while every other early exit here returns
    // true.
    if (!ch) return false;
    uint32_t serial = raw & ~kPaperdollBit;
    if (serial == ch->serial) {
        log_.Line("conn %u: paperdoll of the player", c.Id());
        c.Send(OpenPaperdoll(serial, ch->name, 0), log_);
        return true;
    }
    if (const ScenarioMobile* m = scenario_.FindMobile(serial)) {
        log_.Line("conn %u: paperdoll of '%s'", c.Id(), m->name.c_str());
        c.Send(OpenPaperdoll(serial, m->name, 0), log_);
        return true;
    }
    const PlacedItem* item = c.items.Find(serial);
    // Only items with a container graphic can be used; anything else, known or not, is logged and
    // gets no reply.
    if (!item || !WorldItems::IsContainerGraphic(item->graphic)) {
        log_.Line("conn %u: 0x%08X has no use", c.Id(), serial);
        return true;
    }
    // A container worn by another mobile stays closed; one on the ground, inside a container or
    // worn by the player may open.
    if (item->where == PlacedItem::Worn && item->mobile != ch->serial) {
        log_.Line("conn %u: 0x%08X is not the player's to open", c.Id(), serial);
        return true;
    }
    // Each sealed number from the scenario is turned into the player's owned-item serial and
    // compared; a match gets no reply at all.
    for (uint32_t number : scenario_.sealedNumbers)
        if (serial == OwnedItemSerial(ch->serial, number)) {
            log_.Line("conn %u: 0x%08X is sealed; no answer", c.Id(), serial);
            return true;
        }
    log_.Line("conn %u: opens container 0x%08X", c.Id(), serial);
    // The container gump goes before its contents, and ContainerContents is sent only when at
    // least one item lies inside.
    c.Send(OpenContainer(serial, item->graphic == kGraphicBackpack ? kGumpBackpack : kGumpBag), log_);
    std::vector<ContainedItem> contents;
    for (const PlacedItem* i : c.items.Contents(serial))
        contents.push_back({i->serial, i->graphic, i->amount, i->x, i->y, serial, i->hue});
    if (!contents.empty()) c.Send(ContainerContents(contents), log_);
    return true;
}

bool Shard::OnHelpRequest(Connection& c, PacketReader& r) {
    uint32_t serial = r.Get32();
    // One byte between the serial and the language is skipped unread.
    r.Get8();
    const uint8_t* language = r.GetBytes(3);
    if (r.Failed()) return false;
    char code[4] = {};
    // Printable ASCII bytes are kept and all others become '?'; code[3] stays zero from the
    // initializer, so the log gets exactly three characters.
    for (int i = 0; i < 3; ++i) code[i] = language[i] >= 0x20 && language[i] < 0x7F ? static_cast<char>(language[i]) : '?';
    log_.Line("conn %u: decoded 0xB6 serial=0x%08X lang=%s", c.Id(), serial, code);
    std::string text;
    uint16_t graphic = 0;
    if (!Describe(c, serial, text, graphic)) return true;
    c.Send(HelpText(serial, text), log_);
    return true;
}

bool Shard::OnAttack(Connection& c, PacketReader& r) {
    uint32_t serial = r.Get32();
    if (r.Failed()) return false;
    log_.Line("conn %u: decoded 0x05 serial=0x%08X", c.Id(), serial);
    return true;
}

bool Shard::OnTargetResponse(Connection& c, PacketReader& r) {
    uint8_t type = r.Get8();
    uint32_t cursor = r.Get32();
    uint8_t flags = r.Get8();
    uint32_t serial = r.Get32();
    uint16_t x = r.Get16(), y = r.Get16();
    int z = static_cast<int16_t>(r.Get16());
    uint16_t graphic = r.Get16();
    if (r.Failed()) return false;
    log_.Line("conn %u: decoded 0x6C type=%u cursor=0x%08X flags=%u serial=0x%08X x=%u y=%u z=%d graphic=0x%04X",
              c.Id(), type, cursor, flags, serial, x, y, z, graphic);
    return true;
}

// Sends a trade bag in the player, one in the mobile and twelve coins at 60,60 inside the mobile's
// bag, then the offer naming both bags. Nothing is sent without a played character or a known
// mobile.
void Shard::OfferTrade(Connection& c, uint32_t mobile) {
    const Character* ch = PlayedCharacter(c);
    const ScenarioMobile* m = scenario_.FindMobile(mobile);
    if (!ch || !m) return;
    // Trade containers are items of their own: bit 30 set, numbered after the mobile.
    const uint32_t mine = 0x7E000000u | (mobile & 0x3FFFFFu) << 2, theirs = mine | 1, coins = mine | 2;
    c.Send(AddToContainer({mine, kTradeBag, 1, 0, 0, ch->serial, 0}), log_);
    c.Send(AddToContainer({theirs, kTradeBag, 1, 0, 0, mobile, 0}), log_);
    c.Send(AddToContainer({coins, kTradeCoins, 12, 60, 60, theirs, 0}), log_);
    log_.Line("conn %u: trade offered by 0x%08X: containers 0x%08X and 0x%08X", c.Id(), mobile, mine, theirs);
    c.Send(SecureTradeOffer(mobile, mine, theirs, m->name), log_);
}

bool Shard::OnSecureTrade(Connection& c, PacketReader& r) {
    uint8_t action = r.Get8();
    uint32_t container = r.Get32();
    uint32_t value = r.Get32();
    if (r.Failed()) return false;
    // The trade answer is only logged; no container or coin changes.
    log_.Line("conn %u: decoded 0x6F action=%u container=0x%08X value=%u", c.Id(), action, container, value);
    return true;
}

}  // namespace shard
