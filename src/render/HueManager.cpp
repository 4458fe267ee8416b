// Hue table loading and clean-up, nearest-hue search, configured colours and the lookup
// tables built once at start-up.
#include "render/HueManager.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/Config.h"
#include "core/FileManager.h"
#include "core/ZNReport.h"
#include "data/ByteReader.h"
#include "data/CDHDCache.h"
#include "render/Pixel.h"

namespace {

// Holds all hue state in one object: the table is indexed from 0 by table index, the notoriety
// slots start with built-in hues that startup may replace, and blend and darken are filled once by
// BuildTables.
struct HueState {
    HueEntry table[Hue::kEntries];
    // Slot 0 also serves any notoriety outside 0-6 in NotorietyHue, and startup never replaces it.
    uint16_t notoriety[Hue::kNotorietySlots] = {0, 89, 63, 946, 946, 144, 34};
    uint16_t blend[8][32][32];
    uint8_t darken[32][32];
    bool tablesBuilt = false;
};

HueState& S() {
    // Allocated on first use and never deleted, so calls made while the program exits still reach
    // valid state.
    static HueState* s = new HueState();
    return *s;
}

// An entry with a representative colour must never show black; its zero ramp colours become 1.
void CleanRepresentative(HueEntry& e) {
    // Entries whose two representative colours are both zero are left alone here, so their zero
    // ramp colours remain until CleanRamp.
    if (e.tableStart == 0 && e.tableEnd == 0) return;
    for (uint16_t& c : e.ramp)
        if (c == 0) c = 1;
}

// No ramp colour may be the transparent 0 or leave the 15-bit range.
void CleanRamp(HueEntry& e) {
    for (uint16_t& c : e.ramp)
        if (c == 0 || (c & 0x8000)) c = 1;
}

// One entry takes 88 bytes (kEntrySize): 32 ramp words, two representative words and 20 name
// bytes; name[20] adds the terminator the file lacks.
void ReadEntry(ByteReader& r, HueEntry& e) {
    for (uint16_t& c : e.ramp) c = r.Get16LE();
    e.tableStart = r.Get16LE();
    e.tableEnd = r.Get16LE();
    r.GetBytes(e.name, 20);
    e.name[20] = 0;
}

void BuildTables() {
    HueState& s = S();
    // Worked example with d = 16 and v = 20: m = 320 >> 5 = 10, blend[2] = 31 (36 capped),
    // blend[4] = 18 + 10 = 28, blend[5] = 9 + 10 = 19, blend[6] = 0, blend[7] = 4, darken = 20 *
    // 16 / 32 = 10.
    for (int d = 0; d < 32; ++d) {
        for (int v = 0; v < 32; ++v) {
            int m = (d * v) >> 5;
            s.blend[1][d][v] = uint16_t(m);
            s.blend[2][d][v] = uint16_t(std::min(d + v, 31));
            s.blend[3][d][v] = uint16_t(std::min(d + v + m, 31));
            s.blend[4][d][v] = uint16_t(std::min(((d + v) >> 1) + m, 31));
            s.blend[5][d][v] = uint16_t(std::min(((d + v) >> 2) + m, 31));
            s.blend[6][d][v] = uint16_t(std::max(d - v, 0));
            s.blend[7][d][v] = uint16_t(std::max(v - d, 0));
            // Mode 0 keeps v unchanged; BlendTable returns null for mode 0, so this plane is never
            // handed out.
            s.blend[0][d][v] = uint16_t(v);
            s.darken[d][v] = uint8_t(v * (32 - d) / 32);
        }
    }
    s.tablesBuilt = true;
}

void EnsureTables() {
    // Load, startup, BlendTable, DarkenLevel and DarkeningTable all call this, so the tables exist
    // before any of them reads.
    if (!S().tablesBuilt) BuildTables();
}

// Forwards each hue patch block from the cache; the bool result of ApplyPatch is dropped.
void PatchSink(int block, const uint8_t* data, size_t length) { HueManager::ApplyPatch(block, data, length); }

}  // namespace

int HueManager::Load(const uint8_t* data, size_t size) {
    EnsureTables();
    HueState& s = S();
    // Clearing first means entries past the end of a short image stay zero until CleanRamp below
    // raises them.
    std::memset(s.table, 0, sizeof s.table);
    ByteReader r(data, size);
    int read = 0;
    for (int i = 0; i < Hue::kEntries; ++i) {
        // Each group of 8 entries starts with a 4-byte header, which is skipped, so a group takes
        // 4 + 8 * 88 = 708 bytes.
        if (i % 8 == 0) r.Skip(4);
        HueEntry e{};
        ReadEntry(r, e);
        // When the reader reports failure, the partial entry is not stored and this entry and
        // every later one stay zero.
        if (!r.ok()) break;
        CleanRepresentative(e);
        s.table[i] = e;
        ++read;
    }
    // This runs over all 3000 entries, including unread ones, so no ramp colour remains 0 or has
    // bit 15 set.
    for (HueEntry& e : s.table) CleanRamp(e);
    return read;
}

bool HueManager::ApplyPatch(int group, const uint8_t* data, size_t size) {
    // A patch shorter than one full 708-byte group is refused; any extra bytes are ignored.
    if (group < 0 || group >= Hue::kGroups || size < size_t(Hue::kGroupSize)) {
        ZNReport::warning("HueManager::ApplyPatch: hue group %d (%zu bytes) out of range. ignored.\n", group, size);
        return false;
    }
    ByteReader r(data, size);
    r.Skip(4);
    for (int i = 0; i < 8; ++i) {
        HueEntry e{};
        ReadEntry(r, e);
        CleanRepresentative(e);
        CleanRamp(e);
        // Group g fills table indices 8g to 8g + 7; for example, group 2 fills 16-23.
        S().table[group * 8 + i] = e;
    }
    return true;
}

void HueManager::startup() {
    ZNReport::message("HueManager::startup: begin.\n");
    EnsureTables();
    std::vector<uint8_t> file;
    // If the file is missing, Load runs on an empty image; the cleared table then gets ramps of 1
    // from CleanRamp.
    if (FileManager::load("hues.mul", file) <= 0) {
        // The message names the source folder only; its file quotes stay empty as they always were.
        ZNReport::error("File:%s, Function:HueManager::CHueManager(): cannot open file ''. in-game colours may no be "
                        "correct.\n",
                        "client/src/shared/base/hue");
        file.clear();
    }
    Load(file.data(), file.size());

    // Configured highlight hues are hue numbers (negative when written as "-n"); a value of 0
    // keeps the built-in slot.
    const int configured[Hue::kNotorietySlots] = {0,
                                                  Config::HighlightColorInnocent,
                                                  Config::HighlightColorFriend,
                                                  Config::HighlightColorCanAttack,
                                                  Config::HighlightColorCriminal,
                                                  Config::HighlightColorEnemy,
                                                  Config::HighlightColorMurderer};
    for (int i = 1; i < Hue::kNotorietySlots; ++i) {
        int v = configured[i];
        // A value such as -946 is stored as 946 after sign removal, truncated to 16 bits.
        if (v != 0) S().notoriety[i] = uint16_t(v < 0 ? -v : v);
    }
    // The patch receiver is registered last, so patches land on the loaded table; shutdown
    // unregisters it.
    CDHDCache::SetHuePatchSink(PatchSink);
}

void HueManager::shutdown() { CDHDCache::SetHuePatchSink(nullptr); }

const HueEntry& HueManager::Entry(int index) { return S().table[index >= 0 && index < Hue::kEntries ? index : 0]; }
HueEntry& HueManager::MutableEntry(int index) { return S().table[index >= 0 && index < Hue::kEntries ? index : 0]; }
const uint16_t* HueManager::Ramp(int index) { return Entry(index).ramp; }

uint16_t HueColour(int h, int level) {
    // Hue numbers are 1-based: h = 1 reads table[0]. The level is masked, so level 33 reads level
    // 1.
    if (h < 1 || h > Hue::kEntries) return 0;
    return S().table[h - 1].ramp[level & 31];
}

int NearestHue(uint16_t colour) {
    const int r = Pix::Red(colour), g = Pix::Green(colour), b = Pix::Blue(colour);
    int best = 0, bound = 320000;
    // Only table indices 1-1000 are searched. The largest possible distance is 3 * 31 * 31 = 2883,
    // so any entry with a representative colour beats the starting bound, and ties keep the lower
    // index.
    for (int i = 1; i <= 1000; ++i) {
        const HueEntry& e = S().table[i];
        if (e.tableStart == 0 && e.tableEnd == 0) continue;
        int dr = r - Pix::Red(e.tableEnd), dg = g - Pix::Green(e.tableEnd), db = b - Pix::Blue(e.tableEnd);
        int dist = dr * dr + dg * dg + db * db;
        if (dist < bound) {
            bound = dist;
            best = i;
        }
    }
    return best;
}

int ParseColour(const std::string& text) { return ParseColourValue(text); }

uint16_t NormaliseHue(uint16_t hue) {
    // Examples: 0x8000 has no number and returns 0x8000; 0x4BB8 has number 3000 and returns
    // 0x4001; 0x8005 is returned unchanged.
    int h = hue & Hue::kNumberMask;
    if (h == 0) return uint16_t(hue & Hue::kPartial);
    if (h >= Hue::kEntries) return uint16_t((hue & 0xC000) | 1);
    return hue;
}

uint16_t NotorietyHue(int notoriety) {
    return S().notoriety[notoriety >= 0 && notoriety < Hue::kNotorietySlots ? notoriety : 0];
}
void SetNotorietyHue(int slot, uint16_t hue) {
    if (slot >= 0 && slot < Hue::kNotorietySlots) S().notoriety[slot] = hue;
}

const uint16_t (*BlendTable(int mode))[32] {
    EnsureTables();
    // Examples: mode 0x1A masks to 10, which has bit 3 set, so it gives mode 1; mode 16 masks to 0
    // and gives null.
    mode &= 15;
    if (mode == 0) return nullptr;
    if (mode & 8) mode = 1;
    return S().blend[mode];
}

uint8_t DarkenLevel(int k, int v) {
    EnsureTables();
    // Both indices are masked to 0-31; for example, k = 8 and v = 31 give 31 * 24 / 32 = 23.
    return S().darken[k & 31][v & 31];
}
const uint8_t (*DarkeningTable())[32] {
    EnsureTables();
    return S().darken;
}
