// Writes "animdata.mul": groups of a 4-byte header and 8 entries of 68 bytes, one entry per
// item id, up to the group of the last animated tile (the reader stops at the file's end).
#include "ByteWriter.h"
#include "DataSet.h"
#include "Shared.h"
#include "World.h"

#include <algorithm>

namespace datagen {

std::vector<uint8_t> AnimDataGroup(int group, int fireInterval) {
    ByteWriter w;
    w.U32(0);
    for (int id = group * 8; id < group * 8 + 8; ++id) {
        const AnimatedTile* a = nullptr;
        for (const AnimatedTile& t : AnimatedTiles())
            if (t.base == id) a = &t;
        int frames = a ? a->frames : 0;
        for (int f = 0; f < 64; ++f) w.I8(f < frames ? f : 0);
        w.U8(0);       // initial frame counter
        w.U8(frames);  // frame count
        w.U8(a ? (id == kItemFire ? fireInterval : a->interval) : 0);
        w.U8(0);       // start phase
    }
    return std::move(w.Bytes());
}

void WriteAnimData(DataSet& set) {
    int last = 0;
    for (const AnimatedTile& t : AnimatedTiles()) last = std::max(last, static_cast<int>(t.base));
    ByteWriter w;
    for (int g = 0; g <= last / 8; ++g) w.Raw(AnimDataGroup(g, kFireInterval));
    set.Add("animdata.mul", std::move(w.Bytes()));
    set.Set("effects", "explosion 14001 (9 frames), explosion 14027 (6 frames), fireball 0x36D4 (4 frames), all with "
                       "animation data; spark 0x3728 (4 frames by its quality byte, no animation data)");
}

}  // namespace datagen
