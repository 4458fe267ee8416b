// The hue table of "hues.mul" with its clean-up rules, hue numbers and their flags, the
// notoriety highlight hues, configured colours, the effect blend tables and the darkening table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct HueEntry {
    uint16_t ramp[32];    // 5-5-5 colour per grey level, 0 darkest
    uint16_t tableStart;  // representative colours
    uint16_t tableEnd;
    char name[21];
};

namespace Hue {
inline constexpr int kEntries = 3000;
inline constexpr int kGroups = 375;
inline constexpr int kEntrySize = 88;
inline constexpr int kGroupSize = 4 + 8 * kEntrySize;
inline constexpr uint16_t kPartial = 0x8000;   // only grey pixels are recoloured
inline constexpr uint16_t kDarken = 0x4000;    // animation frames: darkening blend
inline constexpr uint16_t kNumberMask = 0x3FFF;
inline constexpr uint16_t kGreyView = 995;     // ghosts and hidden objects
inline constexpr uint16_t kTargetIndex = 53;   // table index of the targeting highlight
inline constexpr uint16_t kAttackTarget = 53;  // the mobile attacked (0xAA)
inline constexpr uint16_t kMarkedTarget = 368; // the mobile attacked when it is also marked
inline constexpr uint16_t kMarked = 8;         // mobiles of the marked set (0xC4)
inline constexpr int kHiddenAbove = 60000;     // a normalised item hue above this is not drawn
inline constexpr int kNotorietySlots = 7;
}  // namespace Hue

class HueManager {
public:
    // Loads and cleans "hues.mul" through the file manager, builds the blend and darkening
    // tables, takes the notoriety highlight hues from the configuration and registers the
    // receiver of the version file's hue patches.
    static void startup();
    static void shutdown();

    // Fills the table from an image of "hues.mul" and applies both clean-up rules; a short
    // image fills what it holds. Returns the number of entries read.
    static int Load(const uint8_t* data, size_t size);
    // Replaces the 8 entries of group `group` from a patch (group header, then 8 entries).
    static bool ApplyPatch(int group, const uint8_t* data, size_t size);

    static const HueEntry& Entry(int index);  // index outside 0-2999 gives entry 0
    static HueEntry& MutableEntry(int index);   // for tests and the patch path
    // The 32-entry ramp of table index `index`, entry 0 for an index outside the table.
    static const uint16_t* Ramp(int index);
};

// The ramp colour of hue number h (entry h - 1) at grey level 0-31; 0 for h outside 1-3000.
uint16_t HueColour(int h, int level);
// The entry (1-1000) whose table end is nearest the colour; 0 when none qualifies.
int NearestHue(uint16_t colour);
// "#RRGGBB" or decimal 0xRRGGBB to a 5-5-5 colour; a text starting with "-" gives its negative
// value, which stands for a hue number.
int ParseColour(const std::string& text);
// An item's stored hue as it is drawn: no number keeps only the partial flag; a number of
// 3000 or more becomes 1 with both flags.
uint16_t NormaliseHue(uint16_t hue);

// The notoriety highlight hue for notoriety 0-6 (others use slot 0).
uint16_t NotorietyHue(int notoriety);
void SetNotorietyHue(int slot, uint16_t hue);

// Effect blend table of a render mode (low 4 bits; bit 3 set means mode 1); null for mode 0.
const uint16_t (*BlendTable(int mode))[32];
// D[k][v] = v * (32 - k) / 32.
uint8_t DarkenLevel(int k, int v);
const uint8_t (*DarkeningTable())[32];
