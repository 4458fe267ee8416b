// Writes the multis ("multi.idx"/"multi.mul"): a small house, a single-piece multi and a fence.
#include "ByteWriter.h"
#include "DataSet.h"
#include "World.h"

namespace datagen {

namespace {

// Each component is 12 bytes: item id, signed 16-bit x, y and z offsets, and 32-bit flags. The
// sign below is the only entry written with flags 0.
void Entry(ByteWriter& w, uint16_t id, int x, int y, int z, uint32_t flags = 1) {
    w.U16(id);
    w.I16(x);
    w.I16(y);
    w.I16(z);
    w.U32(flags);
}

}  // namespace

void WriteMultis(DataSet& set) {
    IndexedWriter multis(0x2000);
    ByteWriter house;
    Entry(house, kItemFloor, 0, 0, 0);  // the multi object itself
    // Over the 5x5 offsets from -2 to 2, every cell except the centre gets a floor, because the
    // centre is the multi entry itself. Rows -2 and 2 get south walls, with the door at (0, 2).
    // The side columns of the middle rows get east walls, and all 25 cells get a roof at z 20.
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x) {
            if (x || y) Entry(house, kItemFloor, x, y, 0);
            if (y == -2 || y == 2) Entry(house, x == 0 && y == 2 ? kItemDoor : kItemWallSouth, x, y, 0);
            else if (x == -2 || x == 2) Entry(house, kItemWallEast, x, y, 0);
            Entry(house, kItemRoof, x, y, 20);
        }
    Entry(house, kItemSign, 0, 3, 0, 0);  // placement preview only
    multis.Put(0, house.Bytes());
    ByteWriter single;
    Entry(single, kItemBag, 0, 0, 0);
    multis.Put(1, single.Bytes());
    ByteWriter fence;
    Entry(fence, kItemWallPost, 0, 0, 0);
    // The fence is a post at offset 0 followed by nine wall pieces at x 1 to 9.
    for (int x = 1; x <= 9; ++x) Entry(fence, kItemWallSouth, x, 0, 0);
    multis.Put(2, fence.Bytes());
    set.Add("multi.idx", std::move(multis.Index()));
    set.Add("multi.mul", std::move(multis.Content()));
    set.Set("multis", "0 house 5x5 (radius 3 with the hidden sign, shown radius 2), 1 single bag, 2 fence radius 9");
}

}  // namespace datagen
