// What the shard offers: its shard list, starting cities, bodies and starting clothes.
#pragma once

#include "Accounts.h"

#include <cstdint>
#include <vector>

namespace shard {

struct ShardEntry {
    uint16_t index;
    const char* name;  // at most 15 characters are shown
    uint8_t percentFull;
    int8_t timeZone;
    bool full;         // selecting it answers with the relay address 0
};

struct StartingCity {
    const char* name;
    const char* area;
    int x, y, z;
};

// Two shards, the second one full.
const std::vector<ShardEntry>& ShardList();
const ShardEntry* FindShard(uint16_t index);
const std::vector<StartingCity>& StartingCities();

// Geometry of map 0, sent as the server area of the login confirmation.
constexpr uint16_t kMapWidth = 6144, kMapHeight = 4096;

constexpr uint16_t kBodyMale = 400, kBodyFemale = 401;

// Layers and graphics of the worn items a new character starts with.
enum : uint8_t {
    kLayerShoes = 3, kLayerPants = 4, kLayerShirt = 5, kLayerHair = 11, kLayerBeard = 16, kLayerBackpack = 21,
};
enum : uint16_t {
    kGraphicShoes = 0x170F, kGraphicPants = 0x152E, kGraphicShirt = 0x1517, kGraphicBackpack = 0x0E75,
};

struct WornItem {
    uint32_t serial;
    uint16_t graphic;
    uint8_t layer;
    uint16_t hue;
};

// The items a character wears, backpack included; serials derive from the character's.
std::vector<WornItem> WornItems(const Character& c);

// Rules of the character creation request.
struct CreationRules {
    static constexpr int kMinStat = 10, kMaxStat = 60, kMaxStatTotal = 80;
    static constexpr int kSkillCount = 50, kMaxSkillValue = 50, kMaxSkillTotal = 100;
    static constexpr int kMaxHue = 2999;          // the request carries hue + 1
    static constexpr int kMaxStyleGraphic = 0x3FFF;
};

// Whether a character name is acceptable: 2..29 characters, ASCII letters and single
// inner spaces.
bool IsValidCharacterName(std::string_view name);

}  // namespace shard
