// The server's side of the stream, written for tests independently of the client's code:
// a packet builder and the compressor of the server stream, from its own copy of the code
// table. A test shard can take this file as it stands; it shares nothing with the
// client's reader, framer or decoder.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace serverside {

// Builds one packet; a variable packet gets its length field from Bytes().
class Packet {
public:
    Packet(uint8_t id, bool variable) : variable_(variable) {
        bytes_.push_back(id);
        if (variable) bytes_.resize(3, 0);
    }
    Packet& U8(uint8_t v) {
        bytes_.push_back(v);
        return *this;
    }
    Packet& U16(uint16_t v) { return U8(uint8_t(v >> 8)).U8(uint8_t(v)); }
    Packet& U32(uint32_t v) { return U16(uint16_t(v >> 16)).U16(uint16_t(v)); }
    Packet& Text(const std::string& s, size_t width) {
        for (size_t i = 0; i < width; ++i) U8(i < s.size() ? uint8_t(s[i]) : 0);
        return *this;
    }
    Packet& Fill(size_t n, uint8_t v = 0) {
        bytes_.insert(bytes_.end(), n, v);
        return *this;
    }
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out = bytes_;
        if (variable_) {
            out[1] = uint8_t(out.size() >> 8);
            out[2] = uint8_t(out.size());
        }
        return out;
    }

private:
    bool variable_;
    std::vector<uint8_t> bytes_;
};

// Appends the compressed form of one packet: the code of each byte, the end-of-packet
// code, and zero bits up to the next byte.
void CompressPacket(const std::vector<uint8_t>& packet, std::vector<uint8_t>& out);
std::vector<uint8_t> Compress(const std::vector<uint8_t>& packet);

// Bit-by-bit reference decoder over the same table: decodes from the first bit, skipping
// the padding after each end-of-packet code, and stops at the end of the input or at a code
// that the end cuts off. Returns the bit position where it stopped.
size_t ReferenceDecode(const std::vector<uint8_t>& in, std::vector<uint8_t>& out);

struct CodeEntry {
    int length;
    unsigned value;
};
extern const CodeEntry kCodeTable[257];

}  // namespace serverside
