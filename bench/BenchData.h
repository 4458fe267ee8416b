// Byte writers and the in-memory map of the benchmarks: little-endian records, and a map file
// with its statics that the data cache serves from memory.
#pragma once
#include <cstdint>
#include <ctime>
#include <utility>
#include <vector>

#include "data/CDHDCache.h"
#include "data/DataFiles.h"

namespace bench {

using Bytes = std::vector<uint8_t>;

// Thread CPU time: a ratio stays meaningful on a loaded machine.
inline double ThreadSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

inline void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
inline void Put16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

// A map of `columns` block columns with flat and sloped land (land ids 3 and 10, heights
// 0..3) and `staticsPerBlock` statics in every block, installed as the data cache's files.
// Returns the files' bytes for benchmarks that copy raw blocks as their reference.
struct MapFiles {
    Bytes map, staIdx, statics;
};

inline MapFiles InstallMapFiles(int columns, int staticsPerBlock) {
    Bytes map, staIdx, statics;
    for (int bx = 0; bx < columns; ++bx) {
        for (int by = 0; by < 512; ++by) {
            Put32(map, 0);
            for (int c = 0; c < 64; ++c) {
                int x = bx * 8 + c % 8, y = by * 8 + c / 8;
                Put16(map, uint16_t((x * 7 + y * 3) % 5 == 0 ? 3 : 10));
                map.push_back(uint8_t((x / 3 + y / 5) % 4));
            }
            Put32(staIdx, uint32_t(statics.size()));
            Put32(staIdx, uint32_t(7 * staticsPerBlock));
            Put32(staIdx, 0);
            for (int s = 0; s < staticsPerBlock; ++s) {
                Put16(statics, uint16_t(0x100 + s));
                statics.push_back(uint8_t(s));
                statics.push_back(uint8_t(7 - s));
                statics.push_back(uint8_t(s * 3));
                Put16(statics, 0);
            }
        }
    }
    std::vector<Bytes> files(DataFile::Count);
    files[DataFile::Map] = map;
    files[DataFile::StaIdx] = staIdx;
    files[DataFile::Statics] = statics;
    CDHDCache::Options o;
    CDHDCache::setOptions(o);
    CDHDCache::InitInMemory(files, {});
    return {std::move(map), std::move(staIdx), std::move(statics)};
}

}  // namespace bench
