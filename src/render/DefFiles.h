// The nine ".def" remapping files: maps from a 16-bit number to a list of alternatives and
// one further number, read once at start-up, and the lookup that picks an alternative.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct DefEntry {
    std::vector<uint16_t> alternatives;
    int32_t value = 0;
};
using DefMap = std::unordered_map<uint16_t, DefEntry>;

enum class DefFile : uint8_t { Sound, Music, Anim1, Anim2, Anim3, Anim4, Art, Body, Corpse, Count };

// Reads the nine files through the file manager in their fixed order; a file that cannot
// be opened ends the program.
void LoadDefFiles();
void FreeDefFiles();
DefMap& GetDefMap(DefFile file);
const char* DefFileName(DefFile file);

// Parses the text of one file into a map; malformed lines are dropped. Returns the entries
// added.
int ParseDefText(const std::string& text, DefMap& map);
// One line; false when it is a comment, empty or malformed.
bool ParseDefLine(const char* line, uint16_t* key, DefEntry* entry);

// The number itself when the map has no entry for it (or an empty list), else the
// alternative picked by a generator seeded with `seed`.
int DefLookup(const DefMap& map, int number, unsigned seed);
// An item graphic through "art.def" (entry 0x4000 + graphic): the graphic it is drawn with,
// and in `hue` (when given) the hue the entry names, 0 when the graphic is not remapped.
uint16_t RemapItemGraphic(uint16_t graphic, uint16_t* hue);
