// Loading and patching of the animation-data table. Frame counts above 64 are stored as 64
// both on load and on patch, so a frame counter taken modulo the count stays inside the
// 64 offsets; a count of 0 means no frames and never divides.
#include "data/AnimData.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/FileManager.h"
#include "core/ZNReport.h"
#include "data/ByteReader.h"

namespace {
// The table indexed by tile id. Load and ApplyPatch write it, Get and GetMutable hand out its
// entries, and kEmpty is what Get returns for ids outside it.
AnimDataEntry table[AnimData::kEntries];
const AnimDataEntry kEmpty{};

// An entry is 64 frame offsets plus four single bytes, 68 bytes in all (kEntrySize). The fields
// are read into a temporary, so a short read leaves the table entry as it was and returns false.
bool ReadEntry(ByteReader& in, AnimDataEntry& e) {
    AnimDataEntry tmp;
    in.GetBytes(tmp.frames, sizeof tmp.frames);
    tmp.frameCounter = in.Get8();
    tmp.frameCount = in.Get8();
    tmp.interval = in.Get8();
    tmp.startPhase = in.Get8();
    if (!in.ok()) return false;
    // Clamping here means FrameOffset's modulo can never index past frames[63].
    if (tmp.frameCount > AnimData::kMaxFrames) tmp.frameCount = AnimData::kMaxFrames;
    e = tmp;
    return true;
}
}  // namespace

namespace AnimData {

int Load(const uint8_t* data, size_t size) {
    for (auto& e : table) {
        e = AnimDataEntry{};
        e.interval = 8;
    }
    ByteReader in(data, size);
    int n = 0;
    for (; n < kEntries; ++n) {
        // A 4-byte group header comes before entries 0, 8, 16 and so on. For example, 4 + 3 × 68 =
        // 208 bytes reads entries 0 to 2, then fails on entry 3 and returns 3.
        if (n % kGroupEntries == 0 && !in.Skip(kGroupHeader)) break;
        if (!ReadEntry(in, table[n])) break;
    }
    return n;
}

void LoadFile() {
    std::vector<uint8_t> bytes;
    int n = FileManager::load("animdata.mul", bytes);
    // The byte count handed on is the smaller of the load's result and the vector size. A zero or
    // negative result gives size 0, which leaves the table reset.
    Load(bytes.data(), n > 0 ? std::min(size_t(n), bytes.size()) : 0);
}

const AnimDataEntry& Get(int tileId) {
    return tileId >= 0 && tileId < kEntries ? table[tileId] : kEmpty;
}

AnimDataEntry* GetMutable(int tileId) { return tileId >= 0 && tileId < kEntries ? &table[tileId] : nullptr; }

// The counter wraps through the frames. With a frameCount of 5, frame 12 gives frames[2]. The
// offsets are signed bytes, so the result may be negative.
int FrameOffset(const AnimDataEntry& entry, int frame) {
    if (entry.frameCount == 0 || frame < 0) return 0;
    return entry.frames[frame % entry.frameCount];
}

bool ApplyPatch(int group, const uint8_t* data, size_t size) {
    // The highest group is (16384 − 8) / 8 = 2047, which covers entries 16376 to 16383.
    if (group < 0 || group > (kEntries - kGroupEntries) / kGroupEntries) {
        ZNReport::warning("AnimData::ApplyPatch: group %d outside the table. ignored.\n", group);
        return false;
    }
    // At least 4 + 8 × 68 = 548 bytes are required, so none of the eight ReadEntry calls below can
    // run short.
    if (size < size_t(kGroupHeader + kGroupEntries * kEntrySize)) {
        ZNReport::warning("AnimData::ApplyPatch: group %d has %zu bytes. ignored.\n", group, size);
        return false;
    }
    ByteReader in(data, size);
    in.Skip(kGroupHeader);
    for (int i = 0; i < kGroupEntries; ++i) ReadEntry(in, table[group * kGroupEntries + i]);
    return true;
}

}  // namespace AnimData
