// Writes land and static art ("artidx.mul"/"art.mul") and the texture maps.
#include "ArtLooks.h"
#include "ByteWriter.h"
#include "DataSet.h"

namespace datagen {

namespace {
// Land tiles are stored under their own ids and items under 0x4000 plus their id, so every record
// number used here has to fall below this count.
constexpr int kArtRecords = 0x8000;
constexpr int kCensorRecord = 24871;
constexpr int kTextureRecords = 0x1000;
}  // namespace

void WriteArt(DataSet& set) {
    IndexedWriter art(kArtRecords);
    for (const LandTile& t : LandTiles()) art.Put(t.id, EncodeLand(DrawLandLook(t.look)));
    for (const ItemTile& t : ItemTiles()) {
        // The patched sign exists only in the version patch file.
        if (t.id == kItemPatched) continue;
        // variant is the tile's position in its run of ids sharing a look; for example kItemFire +
        // 2 draws variant 2. Explosions and fireballs each have two runs, and ids at or above the
        // second base count from it.
        int variant = t.look == Look::Fire ? t.id - kItemFire
                      : t.look == Look::Explosion ? t.id - (t.id >= kItemMobileExplosion ? kItemMobileExplosion : kItemExplosion)
                      : t.look == Look::Fireball ? t.id - (t.id >= kItemSpark ? kItemSpark : kItemFireball)
                      : t.look == Look::Coins ? t.id - kItemCoins : 0;
        art.Put(0x4000 + t.id, EncodeStatic(DrawItemLook(t, variant)));
    }
    Canvas censor(20, 30);
    censor.Fill(0, 0, 20, 30, Grey(14));
    art.Put(kCensorRecord, EncodeStatic(censor));
    set.Add("artidx.mul", std::move(art.Index()));
    set.Add("art.mul", std::move(art.Content()));
    set.Set("cursor_art", "0x2053-0x2079 (hot-spot marks 0x03E0 in top row and left column)");
}

void WriteTextures(DataSet& set) {
    IndexedWriter tex(kTextureRecords);
    for (const LandTile& t : LandTiles()) {
        // Tiles with no texture number, or with kTextureMissing, get no texture record.
        if (!t.texture || t.texture == kTextureMissing) continue;
        // Rock textures are drawn at 128 pixels (64 << 1) and pass 1 as the record's extra value;
        // every other texture is 64 pixels with 0.
        int extra = t.look == Look::Rock ? 1 : 0;
        tex.Put(t.texture, EncodeTexture(DrawTextureLook(t.look, 64 << extra)), extra);
    }
    set.Add("texidx.mul", std::move(tex.Index()));
    set.Add("texmaps.mul", std::move(tex.Content()));
}

}  // namespace datagen
