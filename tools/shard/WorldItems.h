// The items of one player's world as they move: on the ground, in containers, worn by the
// player or by a scenario mobile; and the rules for picking them up, dropping and equipping.
#pragma once

#include "Accounts.h"
#include "Scenario.h"

#include <cstdint>
#include <string>
#include <vector>

namespace shard {

// Reasons of a refused pick-up (0x27).
enum : uint8_t {
    kCannotPickUp = 0, kTooFarAway = 1, kOutOfSight = 2, kNotYours = 3, kAlreadyHolding = 4,
};

struct PlacedItem {
    enum Where { Ground, Contained, Worn } where;
    uint32_t serial;
    uint16_t graphic;
    uint16_t amount;
    uint16_t hue;
    int x, y, z;         // Ground: the cell; Contained: the place in the container (z 0)
    uint32_t container;  // Contained: the container's serial
    uint8_t layer;       // Worn
    uint32_t mobile;     // Worn: the wearer
};

// Where an item goes on a drop or an equip; refused when reason is set.
struct ItemMove {
    bool refused;
    uint8_t reason;
    PlacedItem to;            // the item at its new place, or the stack it joined
    uint32_t mergedInto = 0;  // that stack's serial (the item itself is gone), 0 when none
    uint32_t moved = 0;       // the item dropped or equipped
};

class WorldItems {
public:
    // Everything the entry sends: the player's worn and carried items, the ground items
    // and the scenario mobiles' equipment.
    void Load(const Character& ch, const Scenario& world);

    PlacedItem* Find(uint32_t serial);
    const std::vector<PlacedItem>& All() const { return items_; }
    // Items directly in a container, in their order.
    std::vector<const PlacedItem*> Contents(uint32_t container) const;
    static bool IsContainerGraphic(uint16_t graphic);
    // The name shown for an item: "gold coin", "120 gold coins", "bag"...
    static std::string Label(const PlacedItem& item);

    uint32_t Held() const { return held_; }
    // Picks an item up for the player standing at (px, py): 0xFF when taken, else a reason.
    uint8_t PickUp(uint32_t serial, int px, int py);
    // A drop of the held item: on the ground (container 0xFFFFFFFF) at x, y, z; into a
    // container at x, y; onto another item (its place, or its stack); onto the player
    // (into the backpack). The held item is let go whatever the outcome.
    ItemMove Drop(uint32_t serial, int x, int y, int z, uint32_t container, int px, int py);
    ItemMove Equip(uint32_t serial, uint8_t layer, uint32_t mobile);
    // Applies an accepted move.
    void Apply(const ItemMove& move);

private:
    // The cell an item is at, through its containers; false when it is worn or carried by
    // the player (always in reach) or by a mobile.
    bool GroundCell(const PlacedItem& item, int& x, int& y) const;
    bool Inside(uint32_t serial, uint32_t container) const;

    uint32_t player_ = 0, backpack_ = 0;
    uint32_t held_ = 0;
    std::vector<PlacedItem> items_;
};

}  // namespace shard
