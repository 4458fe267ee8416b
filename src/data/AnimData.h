// The animation-data table: per item tile id, the frame offsets and timing of an animated
// graphic, loaded from "animdata.mul" and patched by the version file.
#pragma once
#include <cstddef>
#include <cstdint>

struct AnimDataEntry {
    int8_t frames[64];
    uint8_t frameCounter;
    uint8_t frameCount;  // at most 64
    uint8_t interval;
    uint8_t startPhase;
};

namespace AnimData {

inline constexpr int kEntries = 16384;
inline constexpr int kEntrySize = 68;
inline constexpr int kGroupHeader = 4;
inline constexpr int kGroupEntries = 8;
inline constexpr int kMaxFrames = 64;

// Resets every entry (interval 8, everything else 0) and reads the entries in file order
// until the bytes run out. Returns the number of entries read.
int Load(const uint8_t* data, size_t size);
// Loads "animdata.mul" through the file manager; a missing file leaves the reset table.
void LoadFile();
// Replaces entries 8 × group to 8 × group + 7 from a version-file patch (group header, then
// 8 entries). False, changing nothing, when the group or the data is out of range.
bool ApplyPatch(int group, const uint8_t* data, size_t size);

const AnimDataEntry& Get(int tileId);  // tile ids outside the table give an empty entry
// The entry whose frame counter the animation pass advances; null outside the table.
AnimDataEntry* GetMutable(int tileId);
// The frame offset for a frame counter; an entry with no frames gives 0.
int FrameOffset(const AnimDataEntry& entry, int frame);

}  // namespace AnimData
