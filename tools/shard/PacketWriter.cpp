// The server packet writer.
#include "PacketWriter.h"

#include "PacketTable.h"

#include <cassert>

namespace shard {

// A variable id gets two zero bytes after the id as room for the length that Finish fills in.
PacketWriter::PacketWriter(uint8_t id) : variable_(PacketLength(id) == kVariableLength) {
    bytes_.push_back(id);
    if (variable_) bytes_.insert(bytes_.end(), 2, 0);
}

PacketWriter& PacketWriter::Put8(uint8_t v) {
    bytes_.push_back(v);
    return *this;
}

PacketWriter& PacketWriter::Put16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
    bytes_.push_back(static_cast<uint8_t>(v));
    return *this;
}

PacketWriter& PacketWriter::Put32(uint32_t v) {
    Put16(static_cast<uint16_t>(v >> 16));
    return Put16(static_cast<uint16_t>(v));
}

// Writes at most width-1 characters, then pads with zeros to exactly width bytes, so the field
// always ends in a zero: "abcdefg" at width 5 becomes abcd and one zero.
PacketWriter& PacketWriter::PutText(std::string_view text, size_t width) {
    if (width == 0) return *this;
    size_t n = text.size() < width - 1 ? text.size() : width - 1;
    bytes_.insert(bytes_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    bytes_.insert(bytes_.end(), width - n, 0);
    return *this;
}

PacketWriter& PacketWriter::PutTerminated(std::string_view text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    bytes_.push_back(0);
    return *this;
}

PacketWriter& PacketWriter::PutZeros(size_t n) {
    bytes_.insert(bytes_.end(), n, 0);
    return *this;
}

// For a variable packet, writes the total size, id and length bytes included, big-endian at bytes
// 1-2: an id, two length bytes and five more bytes make 8, stored as 00 08. Moving the bytes out
// leaves the writer spent.
Bytes PacketWriter::Finish() {
    if (variable_) {
        bytes_[1] = static_cast<uint8_t>(bytes_.size() >> 8);
        bytes_[2] = static_cast<uint8_t>(bytes_.size());
    } else {
        // Every fixed packet is written field by field to its full table length.
        assert(bytes_.size() == PacketLength(bytes_[0]));
    }
    return std::move(bytes_);
}

}  // namespace shard
