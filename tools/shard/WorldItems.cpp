// Item places and the pick-up, drop and equip rules.
#include "WorldItems.h"

#include "ShardWorld.h"

#include <cstdlib>

namespace shard {

namespace {
// Container value that Drop takes to mean the ground rather than a container serial.
constexpr uint32_t kGround = 0xFFFFFFFF;
// An x or y of this value in a container drop means no place was given, and Drop puts the item at
// kDefaultX or kDefaultY instead.
constexpr uint16_t kNoPlace = 0xFFFF;
// A drop without a place in the container lands here.
constexpr int kDefaultX = 50, kDefaultY = 50;
// Reach of a pick-up (and of a container on the ground), and of a drop on the ground.
constexpr int kPickUpRange = 2, kDropRange = 3;
// Highest layer Equip accepts, so valid layers run from 1 to 25, with the backpack layer excluded.
constexpr uint8_t kMaxLayer = 25;

// Square reach: both axis distances must be within range, with no diagonal penalty. For example,
// (10,10) against (12,8) at range 2 is near, but (13,10) is not.
bool Near(int ax, int ay, int bx, int by, int range) {
    return std::abs(ax - bx) <= range && std::abs(ay - by) <= range;
}
}  // namespace

// Rebuilds the whole item list from scratch: it forgets any held item and records the player. It
// then adds the player's worn items, the scenario's worn and carried items, the ground items, and
// each scenario mobile's equipment, in that order.
void WorldItems::Load(const Character& ch, const Scenario& world) {
    items_.clear();
    held_ = 0;
    player_ = ch.serial;
    // A worn item always has amount 1, position 0 and no container; only its layer and wearer
    // matter.
    auto worn = [&](uint32_t serial, uint16_t graphic, uint8_t layer, uint16_t hue, uint32_t mobile) {
        items_.push_back({PlacedItem::Worn, serial, graphic, 1, hue, 0, 0, 0, 0, layer, mobile});
    };
    for (const WornItem& w : WornItems(ch)) worn(w.serial, w.graphic, w.layer, w.hue, ch.serial);
    // The first of the character's worn items is taken as the backpack. PickUp refuses it, and
    // Drop redirects drops on the player into it.
    backpack_ = WornItems(ch).front().serial;
    for (const ScenarioWorn& w : world.worn) worn(OwnedItemSerial(ch.serial, w.number), w.graphic, w.layer, w.hue, ch.serial);
    for (const ScenarioCarried& c : world.carried)
        items_.push_back({PlacedItem::Contained, OwnedItemSerial(ch.serial, c.number), c.graphic, c.amount, c.hue, c.x,
                          c.y, 0, c.container ? OwnedItemSerial(ch.serial, c.container) : backpack_, 0, 0});
    for (const ScenarioGroundItem& g : world.ground)
        items_.push_back({PlacedItem::Ground, g.serial, g.graphic, g.amount, g.hue, g.x, g.y, g.z, 0, 0, 0});
    for (const ScenarioMobile& m : world.mobiles)
        for (const ScenarioEquipment& e : m.equipment) worn(e.serial, e.graphic, e.layer, e.hue, m.serial);
}

// Linear search that returns the first match. The pointer points into items_, so it is invalid
// after Load or after Apply erases a merged item.
PlacedItem* WorldItems::Find(uint32_t serial) {
    for (PlacedItem& i : items_)
        if (i.serial == serial) return &i;
    return nullptr;
}

// Returns only direct children, in items_ order; items in a bag inside the container are not
// included.
std::vector<const PlacedItem*> WorldItems::Contents(uint32_t container) const {
    std::vector<const PlacedItem*> out;
    for (const PlacedItem& i : items_)
        if (i.where == PlacedItem::Contained && i.container == container) out.push_back(&i);
    return out;
}

// Only the two graphics that Label names backpack and bag count as containers; Drop places items
// inside these and stacks or sets items beside anything else.
bool WorldItems::IsContainerGraphic(uint16_t graphic) { return graphic == 0x0E75 || graphic == 0x0E76; }

// Builds the shown name from the graphic table, falling back to "item". For example, amount 120 of
// 0x0EED gives "120 gold coins"; amount 1 or 0 gives the singular with no count.
std::string WorldItems::Label(const PlacedItem& item) {
    struct Name {
        uint16_t graphic;
        const char* one;
        const char* many;
    };
    static constexpr Name kNames[] = {
        {0x0EED, "gold coin", "gold coins"}, {0x0E75, "backpack", "backpacks"}, {0x0E76, "bag", "bags"},
        {0x0F61, "sword", "swords"},         {0x1517, "shirt", "shirts"},       {0x152E, "pants", "pants"},
        {0x170F, "shoes", "shoes"},          {0x1F03, "robe", "robes"},         {0x203B, "hair", "hair"},
    };
    const char* one = "item";
    const char* many = "items";
    for (const Name& n : kNames)
        if (n.graphic == item.graphic) one = n.one, many = n.many;
    if (item.amount > 1) return std::to_string(item.amount) + " " + many;
    return one;
}

// Climbs from the item through its containers until it reaches a ground item, whose cell it
// returns. It stops with false at a worn item or at a container serial that no item has. Each
// parent lookup keeps the last match.
bool WorldItems::GroundCell(const PlacedItem& item, int& x, int& y) const {
    const PlacedItem* at = &item;
    // Containers nest a few levels at most; the bound guards against a loop all the same.
    for (size_t depth = 0; depth <= items_.size(); ++depth) {
        if (at->where == PlacedItem::Ground) {
            x = at->x, y = at->y;
            return true;
        }
        if (at->where == PlacedItem::Worn) return false;
        const PlacedItem* parent = nullptr;
        for (const PlacedItem& i : items_)
            if (i.serial == at->container) parent = &i;
        if (!parent) return false;
        at = parent;
    }
    return false;
}

bool WorldItems::Inside(uint32_t serial, uint32_t container) const {
    // Whether container is serial itself or lies somewhere inside it.
    uint32_t at = container;
    // A chain can be at most items_.size() links long, so a longer walk means the chain loops back
    // on itself.
    for (size_t depth = 0; depth <= items_.size(); ++depth) {
        if (at == serial) return true;
        const PlacedItem* p = nullptr;
        for (const PlacedItem& i : items_)
            if (i.serial == at) p = &i;
        // Reaching a ground or worn item, or an unknown serial, ends the chain without meeting
        // serial. For example, with bag A in backpack B, Inside(B, A) climbs from A to B and
        // returns true.
        if (!p || p->where != PlacedItem::Contained) return false;
        at = p->container;
    }
    return false;
}

// Checks run in this order: already holding, unknown item or backpack, worn by another mobile, too
// far away, inside something another mobile wears. The first failing check gives the reason.
uint8_t WorldItems::PickUp(uint32_t serial, int px, int py) {
    if (held_) return kAlreadyHolding;
    const PlacedItem* item = Find(serial);
    if (!item || serial == backpack_) return kCannotPickUp;
    if (item->where == PlacedItem::Worn && item->mobile != player_) return kNotYours;
    int x = 0, y = 0;
    // Anything on the ground, or in a container on the ground, must be within 2 cells. For
    // example, a player at (100,100) cannot take an item at (103,100).
    if (GroundCell(*item, x, y) && !Near(x, y, px, py, kPickUpRange)) return kTooFarAway;
    // Climbs to the outermost container. Items in the player's own backpack end at a worn item of
    // the player and pass.
    if (!GroundCell(*item, x, y) && item->where == PlacedItem::Contained) {
        // In a container that a mobile wears: not the player's.
        const PlacedItem* top = item;
        while (top && top->where == PlacedItem::Contained) top = Find(top->container);
        if (top && top->where == PlacedItem::Worn && top->mobile != player_) return kNotYours;
    }
    // Only held_ changes; the item keeps its place in items_ until a Drop or Equip move is
    // applied.
    held_ = serial;
    return 0xFF;
}

// Only computes the move and leaves items_ untouched, so the caller must pass an accepted result
// to Apply.
ItemMove WorldItems::Drop(uint32_t serial, int x, int y, int z, uint32_t container, int px, int py) {
    // Starts as a refusal with kCannotPickUp; each accepted branch clears refused before
    // returning.
    ItemMove m{true, kCannotPickUp, {}, 0, serial};
    const PlacedItem* item = Find(serial);
    bool held = held_ != 0 && held_ == serial;
    // Cleared before any check, so the hand is empty after a refused drop too.
    held_ = 0;
    if (!held || !item) return m;
    m.to = *item;
    if (container == kGround) {
        // The reach is measured from the player to the target cell and uses the wider drop range
        // of 3; z is taken as given.
        if (!Near(x, y, px, py, kDropRange)) {
            m.reason = kTooFarAway;
            return m;
        }
        m.to.where = PlacedItem::Ground;
        m.to.x = x, m.to.y = y, m.to.z = z;
        m.refused = false;
        return m;
    }
    // Dropping onto the player's own serial goes into the backpack.
    if (container == player_) container = backpack_;
    const PlacedItem* target = Find(container);
    // Refuses an unknown target, and also refuses putting an item into itself or into any
    // container nested inside it.
    if (!target || Inside(serial, container)) return m;
    int gx = 0, gy = 0;
    // A target on the ground, or in a container on the ground, must be within the pick-up range of
    // 2.
    if (GroundCell(*target, gx, gy) && !Near(gx, gy, px, py, kPickUpRange)) {
        m.reason = kTooFarAway;
        return m;
    }
    if (target->where == PlacedItem::Worn && target->mobile != player_) {
        m.reason = kNotYours;
        return m;
    }
    if (IsContainerGraphic(target->graphic)) {
        m.to.where = PlacedItem::Contained;
        m.to.container = target->serial;
        // kNoPlace is compared with the given x and y, so a drop without a place lands at (50,
        // 50).
        m.to.x = x == kNoPlace ? kDefaultX : x;
        m.to.y = y == kNoPlace ? kDefaultY : y;
        m.to.z = 0;
    } else if (target->where == PlacedItem::Worn) {
        // A worn item that is not a container, such as a shirt, takes no drop, and the move is
        // refused with kCannotPickUp.
        return m;
    } else if (target->graphic == item->graphic && target->hue == item->hue &&
               target->amount + item->amount <= 0xFFFF) {
        m.mergedInto = target->serial;
        // The move describes the target stack; the dropped item is removed when Apply sees
        // mergedInto.
        m.to = *target;
        m.to.amount = static_cast<uint16_t>(target->amount + item->amount);
    } else {
        // Beside the other item: the same cell, or the same container.
        m.to.where = target->where;
        m.to.x = target->x, m.to.y = target->y, m.to.z = target->z;
        m.to.container = target->container;
    }
    m.refused = false;
    return m;
}

// The same held-item handling as Drop. An item may be equipped only on the player, on a layer from
// 1 to kMaxLayer other than the backpack layer, and only when no other item of the player already
// uses that layer.
ItemMove WorldItems::Equip(uint32_t serial, uint8_t layer, uint32_t mobile) {
    ItemMove m{true, kCannotPickUp, {}, 0, serial};
    const PlacedItem* item = Find(serial);
    bool held = held_ != 0 && held_ == serial;
    held_ = 0;
    if (!held || !item) return m;
    if (mobile != player_) {
        m.reason = kNotYours;
        return m;
    }
    if (layer == 0 || layer > kMaxLayer || layer == kLayerBackpack) return m;
    for (const PlacedItem& i : items_)
        if (i.where == PlacedItem::Worn && i.mobile == mobile && i.layer == layer && i.serial != serial) return m;
    m.to = *item;
    m.to.where = PlacedItem::Worn;
    m.to.layer = layer;
    m.to.mobile = mobile;
    m.refused = false;
    return m;
}

// In a merge, the dropped item is erased first and then the stack entry is overwritten. In other
// moves, to.serial equals the moved item, so that item itself is replaced in place.
void WorldItems::Apply(const ItemMove& move) {
    if (move.refused) return;
    if (move.mergedInto) {
        for (auto it = items_.begin(); it != items_.end(); ++it)
            if (it->serial == move.moved) {
                items_.erase(it);
                break;
            }
    }
    for (PlacedItem& i : items_)
        if (i.serial == move.to.serial) i = move.to;
}

}  // namespace shard
