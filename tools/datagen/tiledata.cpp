// Writes "tiledata.mul": 512 land groups of 32 records, then 512 item groups.
#include "ByteWriter.h"
#include "DataSet.h"
#include "World.h"

namespace datagen {

void WriteTileData(DataSet& set) {
    ByteWriter w;
    for (int id = 0; id < 0x4000; ++id) {
        if (id % 32 == 0) w.U32(0);
        const LandTile* t = FindLand(static_cast<uint16_t>(id));
        w.U32(t ? t->flags : 0);
        w.U16(t ? t->texture : 0);
        w.Text(t ? t->name : "", 20);
    }
    for (int id = 0; id < 0x4000; ++id) {
        if (id % 32 == 0) w.U32(0);
        const ItemTile* t = FindItem(static_cast<uint16_t>(id));
        if (!t) {
            w.Zeros(37);
            continue;
        }
        w.U32(t->flags);
        w.U8(t->weight);
        w.U8(t->quality);
        w.U32((t->flags & kFlagStackable) ? 1 : 0);
        w.U16(t->anim);
        w.U16(0);
        w.U16(t->lightWorn);
        w.U8(t->height);
        w.Text(t->name, 20);
    }
    set.Add("tiledata.mul", std::move(w.Bytes()));
}

}  // namespace datagen
