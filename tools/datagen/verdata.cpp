// Writes "verdata.mul", the version patch file, with one entry of each kind the client honours.
#include "ArtLooks.h"
#include "ByteWriter.h"
#include "DataSet.h"
#include "Shared.h"

namespace datagen {

namespace {

struct Patch {
    int file, block;
    std::vector<uint8_t> data;
    uint32_t extra;
};

}  // namespace

void WriteVerdata(DataSet& set) {
    std::vector<Patch> patches;
    const ItemTile& sign = *FindItem(kItemPatched);
    // Two entries for the same art record: the later (blue sign) is the one served.
    patches.push_back({4, 0x4000 + kItemPatched, EncodeStatic(DrawItemLook(sign, 0)), 0});
    patches.push_back({4, 0x4000 + kItemPatched, EncodeStatic(DrawItemLook(sign, 1)), 0});
    // An empty entry hides a gump record that the gump files do hold.
    patches.push_back({12, kHiddenGump, {}, 0});
    ByteWriter hues;
    hues.U32(0);
    for (int e = kPatchedHueGroup * 8; e < kPatchedHueGroup * 8 + 8; ++e) WriteHueEntry(hues, e, "Patched");
    patches.push_back({32, kPatchedHueGroup, std::move(hues.Bytes()), 0});
    patches.push_back({31, kItemFire / 8, AnimDataGroup(kItemFire / 8, kPatchedFireInterval), 0});
    // A whole font, here the same as the one in "fonts.mul".
    patches.push_back({33, kPatchedFont, BitmapFontBody(kPatchedFont), 0});
    // An id the client does not know is skipped.
    patches.push_back({40, 0, {1, 2, 3, 4}, 0});

    ByteWriter w;
    w.U32(static_cast<uint32_t>(patches.size()));
    uint32_t offset = 4 + 20 * static_cast<uint32_t>(patches.size());
    for (const Patch& p : patches) {
        w.I32(p.file);
        w.I32(p.block);
        w.U32(offset);
        w.U32(static_cast<uint32_t>(p.data.size()));
        w.U32(p.extra);
        offset += static_cast<uint32_t>(p.data.size());
    }
    for (const Patch& p : patches) w.Raw(p.data);
    set.Add("verdata.mul", std::move(w.Bytes()));
    set.Set("verdata_patches",
            "art 0x4000+0x0BD3 (twice, later wins), gump 9999 hidden (length 0), hue group 374 "
            "(names \"Patched N\"), animdata group of 0x19AB (interval 2), font 9 (same glyphs), unknown id 40");
}

}  // namespace datagen
