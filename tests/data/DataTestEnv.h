// Fixtures of the data tests: the scratch install of the core tests, plus writers of index
// and content files that are independent of the readers under test.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "../core/CoreTestEnv.h"

namespace zntest {

using Bytes = std::vector<uint8_t>;

inline void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
inline void put16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void putBE32(Bytes& b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}
inline void putBE16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
inline void writeBytes(const std::string& path, const Bytes& b) {
    writeFile(path, std::string(b.begin(), b.end()));
}

// An index/content pair built record by record; an empty optional record is absent.
struct IndexedFiles {
    Bytes index, content;
    void add(const Bytes& record, int32_t extra) {
        put32(index, uint32_t(content.size()));
        put32(index, uint32_t(record.size()));
        put32(index, uint32_t(extra));
        content.insert(content.end(), record.begin(), record.end());
    }
    void addAbsent() {
        put32(index, 0xFFFFFFFFu);
        put32(index, 0);
        put32(index, 0);
    }
    void addRaw(int32_t offset, int32_t length, int32_t extra) {
        put32(index, uint32_t(offset));
        put32(index, uint32_t(length));
        put32(index, uint32_t(extra));
    }
};

// Deterministic filler: record `n` of file `f`, `size` bytes.
inline Bytes pattern(int f, int n, size_t size) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = uint8_t(f * 31 + n * 7 + i * 13);
    return b;
}

}  // namespace zntest

namespace zntest {

// Empty files for every entry of the data file table, so a maximum install initialises.
inline void writeEmptyDataFiles(const std::string& folder) {
    static const char* names[] = {"map0.mul",   "staidx0.mul",  "statics0.mul", "artidx.mul", "art.mul",
                                  "anim.idx",   "anim.mul",     "soundidx.mul", "sound.mul",  "texidx.mul",
                                  "texmaps.mul", "gumpidx.mul", "gumpart.mul",  "multi.idx",  "multi.mul",
                                  "skills.idx", "skills.mul"};
    for (const char* n : names) writeFile(folder + n, "");
}

// A tile-data image with every record zero except those set through the setters.
struct TileDataImage {
    static constexpr size_t kItemSection = 512 * (4 + 32 * 26);
    Bytes bytes = Bytes(kItemSection + 512 * (4 + 32 * 37), 0);
    size_t landAt(int id) const { return size_t(id / 32) * (4 + 32 * 26) + 4 + size_t(id % 32) * 26; }
    size_t itemAt(int id) const { return kItemSection + size_t(id / 32) * (4 + 32 * 37) + 4 + size_t(id % 32) * 37; }
    void set32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
    }
    void set16(size_t at, uint16_t v) {
        bytes[at] = uint8_t(v);
        bytes[at + 1] = uint8_t(v >> 8);
    }
    void land(int id, uint32_t flags, uint16_t texture, const std::string& name) {
        size_t at = landAt(id);
        set32(at, flags);
        set16(at + 4, texture);
        std::copy(name.begin(), name.end(), bytes.begin() + long(at + 6));
    }
    void item(int id, uint32_t flags, uint8_t height, const std::string& name, uint8_t quality = 0,
              uint16_t lightId = 0, uint8_t weight = 0) {
        size_t at = itemAt(id);
        set32(at, flags);
        bytes[at + 4] = weight;
        bytes[at + 5] = quality;
        set16(at + 14, lightId);
        bytes[at + 16] = height;
        std::copy(name.begin(), name.end(), bytes.begin() + long(at + 17));
    }
};

}  // namespace zntest
