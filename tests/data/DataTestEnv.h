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
