// Writes "tiledata.mul": 512 land groups of 32 records, then 512 item groups.
#include "ByteWriter.h"
#include "DataSet.h"
#include "World.h"

#include <cstdio>

namespace datagen {

void WriteTileData(DataSet& set) {
    ByteWriter w;
    // The land part covers ids 0 to 0x3FFF with a zero 4-byte header before every 32 records,
    // giving 512 groups. Each record is 26 bytes (flags, texture, 20-byte name), and ids with no
    // tile are written as zeros.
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
        // An item record is 37 bytes (4+1+1+4+2+2+2+1+20). Absent ids are written as 37 zero
        // bytes, so every id keeps its fixed position in the file.
        if (!t) {
            w.Zeros(37);
            continue;
        }
        w.U32(t->flags);
        w.U8(t->weight);
        w.U8(t->quality);
        // This 4-byte field is 1 for stackable items and 0 otherwise.
        w.U32((t->flags & kFlagStackable) ? 1 : 0);
        w.U16(t->anim);
        w.U16(0);
        w.U16(t->lightWorn);
        w.U8(t->height);
        w.Text(t->name, 20);
    }
    set.Add("tiledata.mul", std::move(w.Bytes()));
    // The ids a server needs to dress and equip mobiles and to place items.
    char line[96];
    for (const ItemTile& t : ItemTiles()) {
        // Cursor and blank looks get no key. Each other item gets a key of "item_" followed by
        // four upper-case hex digits.
        if (t.look == Look::Cursor || t.look == Look::Blank) continue;
        std::snprintf(line, sizeof line, "%s flags 0x%08X layer/light %d anim %d", t.name, t.flags, t.quality, t.anim);
        char key[24];
        std::snprintf(key, sizeof key, "item_0x%04X", t.id);
        set.Set(key, line);
    }
    for (const LandTile& t : LandTiles()) {
        std::snprintf(line, sizeof line, "%s flags 0x%08X texture %d", t.name, t.flags, t.texture);
        char key[24];
        std::snprintf(key, sizeof key, "land_0x%04X", t.id);
        set.Set(key, line);
    }
}

}  // namespace datagen
