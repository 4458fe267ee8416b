// Writes "animdata.mul": groups of a 4-byte header and 8 entries of 68 bytes, one entry per
// item id, up to the group of the last animated tile (the reader stops at the file's end).
#include "ByteWriter.h"
#include "DataSet.h"
#include "Shared.h"
#include "World.h"

namespace datagen {

std::vector<uint8_t> AnimDataGroup(int group, int interval) {
    ByteWriter w;
    w.U32(0);
    for (int id = group * 8; id < group * 8 + 8; ++id) {
        const ItemTile* t = FindItem(static_cast<uint16_t>(id));
        bool animated = t && (t->flags & kFlagAnimated) && id == kItemFire;
        for (int f = 0; f < 64; ++f) w.I8(animated && f < kFireFrames ? f : 0);
        w.U8(0);                              // initial frame counter
        w.U8(animated ? kFireFrames : 0);     // frame count
        w.U8(animated ? interval : 0);        // interval
        w.U8(0);                              // start phase
    }
    return std::move(w.Bytes());
}

void WriteAnimData(DataSet& set) {
    ByteWriter w;
    for (int g = 0; g <= kItemFire / 8; ++g) w.Raw(AnimDataGroup(g, kFireInterval));
    set.Add("animdata.mul", std::move(w.Bytes()));
}

}  // namespace datagen
