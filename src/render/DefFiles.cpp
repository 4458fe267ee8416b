// Remapping files: line syntax "key {a, b, ...} value [# comment]".
#include "render/DefFiles.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "core/FileManager.h"
#include "core/ZNReport.h"
#include "render/ArtDecode.h"

namespace {

// One map per DefFile value, indexed by the enum's underlying number: LoadDefFiles fills them,
// FreeDefFiles empties them, GetDefMap hands them out.
DefMap gMaps[size_t(DefFile::Count)];

// File names in DefFile order, so entry i is the file read into gMaps[i] and the name DefFileName
// returns for the same value.
const char* const kNames[size_t(DefFile::Count)] = {"sound.def", "music.def", "anim1.def", "anim2.def", "anim3.def",
                                                    "anim4.def", "art.def",   "body.def",  "corpse.def"};

// The cast to unsigned char keeps isspace defined for bytes above 127.
const char* SkipBlanks(const char* p) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// A "%hd" number: optional sign and digits, kept as its low 16 bits.
bool ReadShort(const char*& p, uint16_t* out) {
    p = SkipBlanks(p);
    char* end = nullptr;
    // strtol also skips leading blanks and accepts a sign; values outside 16 bits are cut, so "-1"
    // becomes 0xFFFF and "70000" becomes 4464.
    long v = std::strtol(p, &end, 10);
    // No digits consumed: the line is rejected and p is left where it was.
    if (end == p) return false;
    p = end;
    *out = uint16_t(v);
    return true;
}

}  // namespace

bool ParseDefLine(const char* line, uint16_t* key, DefEntry* entry) {
    const char* p = SkipBlanks(line);
    if (*p == 0 || *p == '#') return false;
    if (!ReadShort(p, key)) return false;
    // Any text between the key and the first '{' is skipped unchecked, so "12 x {3} 4" still
    // parses with key 12.
    const char* open = std::strchr(p, '{');
    if (!open) return false;
    p = open + 1;
    // Cleared first so an entry reused by the caller never keeps alternatives from an earlier
    // line.
    entry->alternatives.clear();
    p = SkipBlanks(p);
    // "{}" gives an empty list, which DefLookup treats the same as no entry.
    if (*p != '}') {
        for (;;) {
            uint16_t v = 0;
            if (!ReadShort(p, &v)) return false;
            entry->alternatives.push_back(v);
            p = SkipBlanks(p);
            if (*p == ',') {
                ++p;
                continue;
            }
            if (*p == '}') break;
            // Anything else after a number, end of line included, makes the whole line malformed.
            return false;
        }
    }
    ++p;  // past "}"
    p = SkipBlanks(p);
    const char* digits = p;
    if (*digits == '-') ++digits;
    // A digit must follow the optional minus: this rejects "+5" and a missing value, which strtol
    // would read as 5 and as 0.
    if (!std::isdigit(static_cast<unsigned char>(*digits))) return false;
    char* end = nullptr;
    entry->value = int32_t(std::strtol(p, &end, 10));
    p = SkipBlanks(end);
    // Only blanks or a '#' comment may follow the value.
    return *p == 0 || *p == '#';
}

int ParseDefText(const std::string& text, DefMap& map) {
    // Lines are read as the file reader reads them: at most 254 characters at a time.
    int added = 0;
    size_t pos = 0;
    char line[255];
    while (pos < text.size()) {
        size_t n = 0;
        // A line longer than 254 characters is cut: e.g. a 300-character line is parsed as its
        // first 254 characters and then the remaining 46 plus newline as a line of its own.
        while (pos < text.size() && n < sizeof line - 1) {
            char c = text[pos++];
            line[n++] = c;
            if (c == '\n') break;
        }
        line[n] = 0;
        uint16_t key = 0;
        DefEntry entry;
        if (ParseDefLine(line, &key, &entry)) {
            // A later line with the same key replaces the earlier entry, yet both count in the
            // returned total.
            map[key] = std::move(entry);
            ++added;
        }
    }
    return added;
}

void LoadDefFiles() {
    for (size_t i = 0; i < size_t(DefFile::Count); ++i) {
        std::vector<uint8_t> bytes;
        // The open only checks that the file exists, so a missing file is reported by name before
        // the load.
        FILE* f = FileManager::open(kNames[i], "rb");
        if (!f) ZNReport::fatal("LoadDefFiles: cannot open '%s'.\n", kNames[i]);
        FileManager::close(f);
        FileManager::load(kNames[i], bytes);
        // Clearing first makes a second load replace the map rather than merge into it.
        gMaps[i].clear();
        ParseDefText(std::string(bytes.begin(), bytes.end()), gMaps[i]);
    }
}

void FreeDefFiles() {
    for (DefMap& m : gMaps) m.clear();
}

// A value outside the enum falls back to index 0 instead of reading past the arrays.
DefMap& GetDefMap(DefFile file) { return gMaps[size_t(file) < size_t(DefFile::Count) ? size_t(file) : 0]; }
const char* DefFileName(DefFile file) { return kNames[size_t(file) < size_t(DefFile::Count) ? size_t(file) : 0]; }

int DefLookup(const DefMap& map, int number, unsigned seed) {
    // Numbers that cannot be 16-bit keys come back unchanged.
    if (number < 0 || number > 0xFFFF) return number;
    auto it = map.find(uint16_t(number));
    if (it == map.end() || it->second.alternatives.empty()) return number;
    // A fresh engine per call makes the pick depend only on the seed: seed 0 starts the engine at
    // 1, whose first draw is 48271, so a two-entry list always gives index 1.
    std::minstd_rand gen(seed);
    return it->second.alternatives[gen() % it->second.alternatives.size()];
}

uint16_t RemapItemGraphic(uint16_t graphic, uint16_t* hue) {
    // Set first so every return without a remap leaves the hue at 0.
    if (hue) *hue = 0;
    const DefMap& map = GetDefMap(DefFile::Art);
    auto it = map.find(uint16_t(Art::kItemBase + graphic));
    if (it == map.end()) return graphic;
    // Seed 0 gives the same alternative on every call for a given entry.
    const int art = DefLookup(map, Art::kItemBase + graphic, 0);
    // A remapping to a land tile (or to nothing) keeps the item's own graphic.
    if (art < Art::kItemBase) return graphic;
    // The entry's value is taken as the hue only when the remap is used.
    if (hue) *hue = uint16_t(it->second.value);
    return uint16_t(art - Art::kItemBase);
}
