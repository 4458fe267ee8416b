// Realistic faults for reader tests: cut files, index records past the content, absurd
// sizes and counts, missing files. Each fault is listed in the manifest.
#include "ByteWriter.h"
#include "DataSet.h"
#include "World.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace datagen {

namespace {

// Writes little-endian, and writes nothing when the four bytes would run past the end, so a file
// that is too short is left as it is.
void Put32(std::vector<uint8_t>& b, size_t pos, uint32_t v) {
    if (pos + 4 > b.size()) return;
    for (int i = 0; i < 4; ++i) b[pos + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Reads little-endian and returns 0 when out of range, so callers then work from offset 0.
uint32_t Get32(const std::vector<uint8_t>& b, size_t pos) {
    if (pos + 4 > b.size()) return 0;
    return b[pos] | (b[pos + 1] << 8) | (b[pos + 2] << 16) | (static_cast<uint32_t>(b[pos + 3]) << 24);
}

std::string Hex(uint32_t v) {
    char s[16];
    std::snprintf(s, sizeof s, "0x%X", v);
    return s;
}

void Truncate(DataSet& set) {
    // name, new size (negative: bytes cut from the end)
    const std::pair<const char*, long> cuts[] = {
        {"map0.mul", -100},      // last block cut short
        {"statics0.mul", -3},    // last statics entry partial
        {"tiledata.mul", -1000}, // inside the last item group
        {"hues.mul", 50000},     // inside group 56
        {"art.mul", -1},         // half, below
        {"gumpart.mul", -1},
        {"anim.mul", -1},
        {"verdata.mul", 4 + 20 + 7},  // inside the second entry of the table
        {"animdata.mul", -30},
        {"fonts.mul", -500},
        {"multi.mul", -5},
    };
    std::string list;
    for (const auto& c : cuts) {
        auto it = set.files.find(c.first);
        if (it == set.files.end()) continue;
        long size = static_cast<long>(it->second.size());
        // -1 keeps half the file, any other negative cuts that many bytes from the end, and a
        // non-negative value is an absolute size capped at the current size; a 1000-byte file with
        // -100 keeps 900, and a 30000-byte hues.mul with 50000 keeps all 30000.
        long keep = c.second == -1 ? size / 2 : c.second < 0 ? size + c.second : std::min(c.second, size);
        it->second.resize(static_cast<size_t>(std::max(0L, keep)));
        list += std::string(list.empty() ? "" : " ") + c.first + ":" + std::to_string(keep);
    }
    set.Set("damaged", "truncated");
    set.Set("damaged_truncated", list);
}

// Index records are 12 bytes: the first word is the content offset and the second the length.
// pastStart sets the offset 4096 bytes beyond the content; otherwise the offset is 16 bytes before
// the end with length 65536, so for a 100000-byte file the record claims bytes 99984 to 165520.
// Pairs whose files are absent, or whose record lies beyond the index, are skipped.
void BadIndex(DataSet& set) {
    std::string list;
    auto bad = [&](const char* index, const char* content, uint32_t record, bool pastStart) {
        auto idx = set.files.find(index);
        auto mul = set.files.find(content);
        if (idx == set.files.end() || mul == set.files.end()) return;
        uint32_t size = static_cast<uint32_t>(mul->second.size());
        size_t pos = record * 12;
        if (pos + 12 > idx->second.size()) return;
        if (pastStart) {
            Put32(idx->second, pos, size + 4096);  // starts beyond the content
        } else {
            Put32(idx->second, pos, size - 16);      // starts inside, runs past the end
            Put32(idx->second, pos + 4, 65536);
        }
        list += std::string(list.empty() ? "" : " ") + index + ":" + Hex(record) +
                (pastStart ? ":offset" : ":length");
    };
    bad("artidx.mul", "art.mul", kLandGrass, true);
    bad("artidx.mul", "art.mul", 0x4000 + kItemWallSouth, false);
    bad("gumpidx.mul", "gumpart.mul", 2050, true);
    bad("gumpidx.mul", "gumpart.mul", 60, false);
    // Static blocks are numbered (x >> 3) * kMapBlocksPerColumn + (y >> 3); cell 110,110 gives 13
    // * kMapBlocksPerColumn + 13.
    bad("staidx0.mul", "statics0.mul", (110 >> 3) * kMapBlocksPerColumn + (110 >> 3), true);
    bad("texidx.mul", "texmaps.mul", 1, false);
    bad("anim.idx", "anim.mul", 35000, true);
    bad("multi.idx", "multi.mul", 0, false);
    bad("soundidx.mul", "sound.mul", 0x12, true);
    bad("skills.idx", "skills.mul", 0, false);
    // A missing skill record (no offset): the skills after it keep their numbers.
    if (auto idx = set.files.find("skills.idx"); idx != set.files.end() && idx->second.size() >= 6 * 12) {
        Put32(idx->second, 5 * 12, 0xFFFFFFFFu);
        list += " skills.idx:" + Hex(5) + ":missing";
    }
    set.Set("damaged", "badindex");
    set.Set("damaged_badindex", list);
}

void Absurd(DataSet& set) {
    std::string list;
    auto note = [&](const std::string& s) { list += (list.empty() ? "" : " ") + s; };
    if (auto it = set.files.find("verdata.mul"); it != set.files.end()) {
        Put32(it->second, 0, 0x7FFFFFFF);
        note("verdata.mul:count=0x7FFFFFFF");
    }
    if (auto it = set.files.find("gumpidx.mul"); it != set.files.end()) {
        // The third word of the record holds two 16-bit sizes, here 60000 each.
        Put32(it->second, 2000 * 12 + 8, 0xEA60EA60);  // 60000 x 60000 pixels
        note("gumpidx.mul:2000:extra=0xEA60EA60");
    }
    auto idx = set.files.find("artidx.mul");
    auto art = set.files.find("art.mul");
    if (idx != set.files.end() && art != set.files.end()) {
        // The item's offset comes from its index record; bytes 4-5 and 6-7 of the static art
        // record are then set to 0xFFFF.
        uint32_t off = Get32(idx->second, (0x4000 + kItemWallEast) * 12);
        if (off + 8 <= art->second.size()) {
            art->second[off + 4] = art->second[off + 5] = 0xFF;  // width 65535
            art->second[off + 6] = art->second[off + 7] = 0xFF;  // height 65535
            note("art.mul:0x4065:size=65535x65535");
        }
    }
    if (auto it = set.files.find("staidx0.mul"); it != set.files.end()) {
        // Cell 120,130 falls in block 15 * kMapBlocksPerColumn + 16; only its length word is
        // overwritten.
        size_t rec = (120 >> 3) * kMapBlocksPerColumn + (130 >> 3);
        Put32(it->second, rec * 12 + 4, 0x7FFFFFF0);
        note("staidx0.mul:" + std::to_string(rec) + ":length=0x7FFFFFF0");
        // The first static of the lamp's block gets an item id beyond the item range.
        size_t lamp = (126 >> 3) * kMapBlocksPerColumn + (130 >> 3);
        uint32_t off = Get32(it->second, lamp * 12);
        auto st = set.files.find("statics0.mul");
        if (st != set.files.end() && off + 2 <= st->second.size()) {
            // Bytes 0x01 then 0x40 make the little-endian id 0x4001.
            st->second[off] = 0x01;
            st->second[off + 1] = 0x40;
            note("statics0.mul:block " + std::to_string(lamp) + ":first id=0x4001");
        }
    }
    auto aidx = set.files.find("anim.idx");
    auto amul = set.files.find("anim.mul");
    if (aidx != set.files.end() && amul != set.files.end()) {
        uint32_t off = Get32(aidx->second, 35000 * 12);
        // The frame count follows the record's 512-byte palette of 256 16-bit colours.
        Put32(amul->second, off + 512, 0x10000000);
        note("anim.mul:35000:frames=0x10000000");
    }
    if (auto it = set.files.find("lightidx.mul"); it != set.files.end()) {
        Put32(it->second, 1 * 12 + 8, 0xEA60EA60);
        note("lightidx.mul:1:size=60000x60000");
    }
    if (auto it = set.files.find("unifont.mul"); it != set.files.end()) {
        // The table holds one 4-byte offset per character code, so 'A' sits at 'A' * 4.
        Put32(it->second, 'A' * 4, 0x7FFFFFF0);
        note("unifont.mul:'A':offset=0x7FFFFFF0");
    }
    if (auto it = set.files.find("multi.idx"); it != set.files.end()) {
        // The length word of record 0 becomes 0xFFFFFFF4, which read as a signed 32-bit value is
        // -12.
        Put32(it->second, 4, 0xFFFFFFF4);
        note("multi.idx:0:length=-12");
    }
    set.Set("damaged", "absurd");
    set.Set("damaged_absurd", list);
}

void Missing(DataSet& set) {
    const char* names[] = {"hues.mul", "tiledata.mul", "verdata.mul", "animdata.mul", "animinfo.mul",
                           "light.mul", "lightidx.mul", "unifont2.mul", "fonts.mul", "langcode.iff",
                           "texmaps.mul"};
    std::string list;
    for (const char* n : names)
        if (set.files.erase(n)) list += std::string(list.empty() ? "" : " ") + n;
    set.Set("damaged", "missing");
    set.Set("damaged_removed", list);
}

}  // namespace

void ApplyDamage(DataSet& set, Damage damage) {
    // For every fault except None, WriteDamagedOptions runs first; each fault function then sets
    // "damaged" to its own name and records its changes under its own key.
    if (damage != Damage::None) WriteDamagedOptions(set);
    switch (damage) {
    case Damage::None: break;
    case Damage::Truncated: Truncate(set); break;
    case Damage::BadIndex: BadIndex(set); break;
    case Damage::Absurd: Absurd(set); break;
    case Damage::Missing: Missing(set); break;
    }
}

}  // namespace datagen
