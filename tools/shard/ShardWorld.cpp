// The shard's fixed offer: shard list, starting cities and starting clothes.
#include "ShardWorld.h"

namespace shard {

const std::vector<ShardEntry>& ShardList() {
    static const std::vector<ShardEntry> list = {
        {1, "Test Shard", 0, 0, false},
        {2, "Full Shard", 100, 0, true},
    };
    return list;
}

const ShardEntry* FindShard(uint16_t index) {
    for (const ShardEntry& e : ShardList())
        if (e.index == index) return &e;
    return nullptr;
}

const std::vector<StartingCity>& StartingCities() {
    // Both on open ground of the synthetic world: the start square and the east road.
    static const std::vector<StartingCity> cities = {
        {"Eldmarch", "Market Cross", 128, 132, 0},
        {"Eastgate", "East Road", 136, 128, 0},
    };
    return cities;
}

std::vector<WornItem> WornItems(const Character& c) {
    // Item serials: bit 30 set, then the character's serial and a per-item number.
    auto serial = [&](uint32_t k) { return 0x40000000u | (c.serial & 0x03FFFFFFu) << 4 | k; };
    std::vector<WornItem> items;
    items.push_back({serial(1), kGraphicBackpack, kLayerBackpack, 0});
    if (c.hairStyle) items.push_back({serial(2), c.hairStyle, kLayerHair, c.hairHue});
    if (c.beardStyle) items.push_back({serial(3), c.beardStyle, kLayerBeard, c.beardHue});
    items.push_back({serial(4), kGraphicShirt, kLayerShirt, c.shirtHue});
    items.push_back({serial(5), kGraphicPants, kLayerPants, c.pantsHue});
    items.push_back({serial(6), kGraphicShoes, kLayerShoes, 0});
    return items;
}

bool IsValidCharacterName(std::string_view name) {
    if (name.size() < 2 || name.size() > kMaxNameLength) return false;
    if (name.front() == ' ' || name.back() == ' ') return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (c == ' ' && name[i - 1] == ' ') return false;
        if (!letter && c != ' ') return false;
    }
    return true;
}

}  // namespace shard
