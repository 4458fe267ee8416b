// Writes the map, the statics with their index and the map-block check table.
#include "ByteWriter.h"
#include "DataSet.h"
#include "Md5.h"
#include "World.h"

#include <string>

namespace datagen {

void WriteMap(DataSet& set) {
    const World& world = TheWorld();
    ByteWriter map;
    std::string check =
        "# Map-block check table of map0.mul: one line per block, \"<block> <md5>\", where <block>\n"
        "# is the block number (column-major, bx * 512 + by) and <md5> the MD5 digest of the\n"
        "# block's 196 bytes in lower-case hex. Every block of the file is listed.\n";
    // Blocks are written column by column, so block bx, by has the number bx * kMapBlocksPerColumn
    // + by. Each block is a 4-byte number followed by 64 cells of 3 bytes (land id and height),
    // 196 bytes in all.
    for (int bx = 0; bx < kFileColumns; ++bx) {
        for (int by = 0; by < kMapBlocksPerColumn; ++by) {
            size_t start = map.Size();
            map.U32(static_cast<uint32_t>(bx * kMapBlocksPerColumn + by));
            for (int c = 0; c < 64; ++c) {
                // Cell c of a block lies at x offset c & 7 and y offset c >> 3. For example, c =
                // 10 is 2 across and 1 down.
                Cell cell = world.At(bx * 8 + (c & 7), by * 8 + (c >> 3));
                map.U16(cell.land);
                map.I8(cell.z);
            }
            // The digest is taken as soon as the block is complete and covers all 196 bytes from
            // start, including the block-number header.
            check += std::to_string(bx * kMapBlocksPerColumn + by) + ' ' +
                     Md5Hex(map.Bytes().data() + start, 196) + '\n';
        }
    }

    std::vector<std::vector<uint8_t>> blocks(kFileBlocks);
    for (const StaticEntry& s : world.statics) {
        // Statics use the same block numbering as the map. Each entry is 7 bytes: id, x and y
        // within the block, z and hue. Within a block, entries keep the order of world.statics.
        int block = (s.x >> 3) * kMapBlocksPerColumn + (s.y >> 3);
        std::vector<uint8_t>& b = blocks[block];
        ByteWriter e;
        e.U16(s.id);
        e.U8(s.x & 7);
        e.U8(s.y & 7);
        e.I8(s.z);
        e.U16(s.hue);
        b.insert(b.end(), e.Bytes().begin(), e.Bytes().end());
    }
    IndexedWriter statics(kFileBlocks);
    // Only blocks that hold at least one static are given to the index writer.
    for (int n = 0; n < kFileBlocks; ++n)
        if (!blocks[n].empty()) statics.Put(n, blocks[n]);

    set.Add("map0.mul", std::move(map.Bytes()));
    set.Add("staidx0.mul", std::move(statics.Index()));
    set.Add("statics0.mul", std::move(statics.Content()));
    set.AddText("mapcheck.txt", check);
    set.Set("map_file_columns", std::to_string(kWorldSize));
    set.Set("map_file_rows", std::to_string(kMapHeightCells));
    set.Set("map_world_size", std::to_string(kWorldSize) + " " + std::to_string(kWorldSize));
    set.Set("map_number", "0");
    set.Set("map_check_table", "mapcheck.txt");
    set.Set("door_items", "closed 0x06A5, open 0x06A6 (the house doorway holds the open one as a static)");
    set.Set("start_position", std::to_string(kStartX) + " " + std::to_string(kStartY) + " " +
                                  std::to_string(kStartZ));
    for (const Landmark& m : Landmarks())
        set.Set(std::string("landmark_") + m.name,
                std::to_string(m.x) + " " + std::to_string(m.y) + " " + std::to_string(m.z));
}

}  // namespace datagen
