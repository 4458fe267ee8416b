// Little-endian byte buffer used by every writer of the synthetic data set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace datagen {

class ByteWriter {
public:
    void U8(uint32_t v) { m_bytes.push_back(static_cast<uint8_t>(v)); }
    void U16(uint32_t v) { U8(v); U8(v >> 8); }
    void U32(uint32_t v) { U16(v); U16(v >> 16); }
    void I8(int v) { U8(static_cast<uint32_t>(v)); }
    void I16(int v) { U16(static_cast<uint32_t>(v)); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    // Text padded with zero bytes (or cut) to exactly width bytes.
    void Text(std::string_view s, size_t width);
    // Raw bytes with no terminator.
    void Raw(std::string_view s) { m_bytes.insert(m_bytes.end(), s.begin(), s.end()); }
    void Raw(const std::vector<uint8_t>& b) { m_bytes.insert(m_bytes.end(), b.begin(), b.end()); }
    void Zeros(size_t n) { m_bytes.resize(m_bytes.size() + n, 0); }
    // Overwrites a 32-bit value already written at pos (lengths known only later).
    void PatchU32(size_t pos, uint32_t v);
    void PatchU16(size_t pos, uint32_t v);

    size_t Size() const { return m_bytes.size(); }
    std::vector<uint8_t>& Bytes() { return m_bytes; }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// An index/content pair: record n of the index is {offset, length, extra}; absent
// records keep all three fields at -1, as the shipped files do.
class IndexedWriter {
public:
    explicit IndexedWriter(size_t recordCount);
    void Put(size_t record, const std::vector<uint8_t>& data, uint32_t extra = 0);
    std::vector<uint8_t>& Index() { return m_index.Bytes(); }
    std::vector<uint8_t>& Content() { return m_content.Bytes(); }

private:
    ByteWriter m_index;
    ByteWriter m_content;
};

}  // namespace datagen
