// Little-endian byte buffer and index/content pair writer.
#include "ByteWriter.h"

namespace datagen {

void ByteWriter::Text(std::string_view s, size_t width) {
    for (size_t i = 0; i < width; ++i) U8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

void ByteWriter::PatchU32(size_t pos, uint32_t v) {
    // Writes the low byte first. Bytes pos to pos + 3 must already exist, since m_bytes is indexed
    // rather than grown.
    for (int i = 0; i < 4; ++i) m_bytes[pos + i] = static_cast<uint8_t>(v >> (8 * i));
}

void ByteWriter::PatchU16(size_t pos, uint32_t v) {
    m_bytes[pos] = static_cast<uint8_t>(v);
    m_bytes[pos + 1] = static_cast<uint8_t>(v >> 8);
}

IndexedWriter::IndexedWriter(size_t recordCount) {
    // Each record is three 32-bit fields of -1, 12 bytes of 0xFF.
    for (size_t i = 0; i < recordCount * 3; ++i) m_index.I32(-1);
}

void IndexedWriter::Put(size_t record, const std::vector<uint8_t>& data, uint32_t extra) {
    // The offset is the content size before appending, so content follows the order of Put calls.
    // record must be below the constructor's count.
    size_t pos = record * 12;
    m_index.PatchU32(pos, static_cast<uint32_t>(m_content.Size()));
    m_index.PatchU32(pos + 4, static_cast<uint32_t>(data.size()));
    m_index.PatchU32(pos + 8, extra);
    m_content.Raw(data);
}

}  // namespace datagen
